// Each row of a result is kept packed, every cell behind a header that gives
// its kind and length. These cases sit on the edges of that packing: nulls
// against empty values, lengths where the header needs another byte (or
// would need one byte less, once a Chinese text is packed), values
// far larger than the blocks rows are packed into, texts of several bytes a
// character (and bytes that are no UTF-8), the widest integers, and a row of
// nulls only. Each value is followed by a text cell and another row, so
// that a wrong length shows as a damaged neighbour.

#include "StoreTestSupport.h"

#include "store/sqlite/SqliteConnection.h"

#include <gtest/gtest.h>

using namespace storetest;

namespace {

struct Case {
    const char *name;
    const char *declared; // the value column's declared type
    QString literal;      // the value as SQL
    QVariant expected;    // null QVariant: the value is null
    // Whether the row, read back from its packed form, is still found for an
    // update; bytes that are no UTF-8 do not come back as the same text.
    bool found = true;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

QString repeated(const char *piece, int times) { return QString::fromUtf8(piece).repeated(times); }

class RowEncoding : public ::testing::TestWithParam<Case> {};

TEST_P(RowEncoding, ValueAndItsNeighboursReadBackUnchanged)
{
    const Case &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("t.db"));
    {
        RawDb db(path, true);
        db.exec(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, v %1, w TEXT)").arg(QLatin1String(c.declared)));
        db.exec(QStringLiteral("INSERT INTO T (v, w) VALUES (%1, 'after')").arg(c.literal));
        db.exec(QStringLiteral("INSERT INTO T (v, w) VALUES (NULL, 'next row')"));
    }
    store::sqlite::SqliteConnection connection(path);
    connection.open();
    // Without the key every value is held by the result; with it a blob is
    // read by key when asked for, and the row can be written back (last, as
    // that changes the table).
    for (const char *sql : {"select v, w from T", "select * from T"}) {
        SCOPED_TRACE(sql);
        const std::unique_ptr<store::ProviderResult> result = connection.execute(QString::fromUtf8(sql));
        ASSERT_TRUE(result);
        ASSERT_EQ(result->rowCount(), 2);
        const int v = int(result->columns().size()) - 2, w = v + 1;
        EXPECT_EQ(result->isNull(0, v), c.expected.isNull());
        EXPECT_EQ(result->value(0, v), c.expected);
        EXPECT_EQ(result->value(0, w), QVariant(QStringLiteral("after")));
        EXPECT_TRUE(result->isNull(1, v));
        EXPECT_EQ(result->value(1, w), QVariant(QStringLiteral("next row")));
        if (result->canUpdate() && c.found) {
            EXPECT_NO_THROW(result->updateRow(0, {{w, QVariant(QStringLiteral("changed"))}}));
            EXPECT_EQ(result->value(0, v), c.expected);
            EXPECT_EQ(result->value(0, w), QVariant(QStringLiteral("changed")));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowEncoding,
    ::testing::Values(
        Case{"NullText", "VARCHAR(50)", QStringLiteral("NULL"), QVariant()},
        Case{"EmptyText", "VARCHAR(50)", QStringLiteral("''"), QVariant(QString(""))},
        Case{"TextOf15Bytes", "TEXT", QStringLiteral("'123456789012345'"), QVariant(QStringLiteral("123456789012345"))},
        Case{"TextOf16Bytes", "TEXT", QStringLiteral("'1234567890123456'"), QVariant(QStringLiteral("1234567890123456"))},
        Case{"ChineseText", "VARCHAR(50)", QStringLiteral("'张伟'"), QVariant(QStringLiteral("张伟"))},
        // Shorter in UTF-16 than its UTF-8 header allowed for: the header
        // keeps the byte count of the UTF-8 one (one byte more than needed).
        Case{"ChineseTextWhoseHeaderShrinksByOneByte", "VARCHAR(50)", QStringLiteral("'%1'").arg(repeated("会员", 3)),
             QVariant(repeated("会员", 3))},
        Case{"ChineseTextWhoseHeaderShrinksFromThreeBytes", "MEMO", QStringLiteral("'%1'").arg(repeated("会员", 350)),
             QVariant(repeated("会员", 350))},
        Case{"TextWithACharacterBeyondSixteenBits", "VARCHAR(50)", QStringLiteral("'𠀀会员'"),
             QVariant(QStringLiteral("𠀀会员"))},
        Case{"TextThatIsNoValidUtf8", "VARCHAR(50)", QStringLiteral("CAST(x'E4BDBDBDBD' AS TEXT)"),
             QVariant(QString::fromUtf8("\xE4\xBD\xBD\xBD\xBD")), false},
        Case{"ChineseLedTextLongerInUtf16", "VARCHAR(50)", QStringLiteral("'张abcdefgh'"),
             QVariant(QStringLiteral("张abcdefgh"))},
        Case{"TextEndingInAHalfCharacter", "VARCHAR(50)", QStringLiteral("CAST(x'E4BDA0E4BD' AS TEXT)"),
             QVariant(QString::fromUtf8("\xE4\xBD\xA0\xE4\xBD")), false},
        Case{"TextWithAnEncodedSurrogate", "VARCHAR(50)", QStringLiteral("CAST(x'EDA080E4BDA0E4BDA0' AS TEXT)"),
             QVariant(QString::fromUtf8("\xED\xA0\x80\xE4\xBD\xA0\xE4\xBD\xA0")), false},
        Case{"TextLargerThanABlock", "MEMO", QStringLiteral("'%1'").arg(repeated("会员", 300000)),
             QVariant(repeated("会员", 300000))},
        Case{"NullBlob", "BLOB", QStringLiteral("NULL"), QVariant()},
        Case{"EmptyBlob", "BLOB", QStringLiteral("x''"), QVariant(QByteArray(""))},
        Case{"BlobLargerThanABlock", "BLOB", QStringLiteral("zeroblob(3000000)"), QVariant(QByteArray(3000000, '\0'))},
        Case{"SmallestInteger", "BIGINT", QStringLiteral("-9223372036854775808"),
             QVariant(qlonglong(std::numeric_limits<qint64>::min()))},
        Case{"LargestInteger", "BIGINT", QStringLiteral("9223372036854775807"),
             QVariant(qlonglong(std::numeric_limits<qint64>::max()))},
        Case{"MinusOne", "BIGINT", QStringLiteral("-1"), QVariant(qlonglong(-1))},
        Case{"Zero", "BIGINT", QStringLiteral("0"), QVariant(qlonglong(0))},
        Case{"Real", "DOUBLE", QStringLiteral("-1.5e300"), QVariant(-1.5e300)}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(RowEncodingNulls, ARowOfNullsOnlyBetweenTwoFullRows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("t.db"));
    {
        RawDb db(path, true);
        db.exec(QStringLiteral("CREATE TABLE T (a INTEGER, b TEXT, c BLOB, d DOUBLE)"));
        db.exec(QStringLiteral("INSERT INTO T VALUES (1, 'x', x'01', 1.5), (NULL, NULL, NULL, NULL), (2, 'y', x'02', 2.5)"));
    }
    store::sqlite::SqliteConnection connection(path);
    connection.open();
    const std::unique_ptr<store::ProviderResult> result = connection.execute(QStringLiteral("select * from T"));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->rowCount(), 3);
    for (int column = 0; column < 4; ++column) {
        EXPECT_TRUE(result->isNull(1, column)) << column;
        EXPECT_FALSE(result->value(1, column).isValid()) << column;
    }
    EXPECT_EQ(result->value(2, 0), QVariant(qlonglong(2)));
    EXPECT_EQ(result->value(2, 1), QVariant(QStringLiteral("y")));
    EXPECT_EQ(result->value(2, 2), QVariant(QByteArray("\x02")));
    EXPECT_EQ(result->value(2, 3), QVariant(2.5));
}

} // namespace
