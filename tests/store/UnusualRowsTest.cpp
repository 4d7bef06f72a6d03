// Rows as other programs leave them in a register file: text that is not
// UTF-8, dates far outside the calendar, keys that do not single out a row.
// Each can be shown, changed and deleted without harm to any other row.

#include "StoreTestSupport.h"
#include "store/Errors.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <limits>

using namespace storetest;
using store::DataSetState;

namespace {

const char *const kUpdateConflict =
    "Row cannot be located for updating. Some values may have been changed since it was last read";

// 张三 as GBK bytes, the way an older Chinese program stores it.
const char *const kGbkName = "D5C5C8FD";

class FileForeignText : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = makeRegister(dir, {QStringLiteral("A")});
        RawDb(path).exec(QStringLiteral("INSERT INTO Contact (姓名, 住址) VALUES (CAST(x'%1' AS TEXT), CAST(x'%1' AS TEXT))")
                             .arg(QLatin1String(kGbkName)));
        s = std::make_unique<Store>(path);
        s->openWith(QStringLiteral("select * from Contact"));
        s->rs.last();
    }

    QString storedHex(const char *column)
    {
        return RawDb(path)
            .scalar(QStringLiteral("SELECT typeof(%1) || ':' || hex(%1) FROM Contact WHERE ID = 2").arg(QString::fromUtf8(column)))
            .toString();
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Store> s;
};

// The optimistic check compares what is stored, not its (lossy) decoding.
TEST_F(FileForeignText, ARowWithItCanBeSavedAndKeepsItsBytes)
{
    s->rs.edit();
    s->rs.fieldByName(QStringLiteral("QQ")).setValue(QStringLiteral("12345"));
    EXPECT_EQ(str(errorOf([&] { s->rs.post(); })), "");
    EXPECT_EQ(s->rs.state(), DataSetState::Browse);
    EXPECT_EQ(str(storedHex("姓名")), std::string("text:") + kGbkName);
    EXPECT_EQ(str(RawDb(path).scalar(QStringLiteral("SELECT QQ FROM Contact WHERE ID = 2")).toString()), "12345");
    // Saving again works from the row as it was read back.
    s->rs.edit();
    s->rs.fieldByName(QStringLiteral("住址")).setValue(QStringLiteral("北京"));
    s->rs.post();
    EXPECT_EQ(str(storedHex("住址")), "text:" + QStringLiteral("北京").toUtf8().toHex().toUpper().toStdString());
    EXPECT_EQ(str(storedHex("姓名")), std::string("text:") + kGbkName);
}

TEST_F(FileForeignText, ARowWithItCanBeDeleted)
{
    EXPECT_EQ(str(errorOf([&] { s->rs.remove(); })), "");
    EXPECT_EQ(s->rs.recordCount(), 1);
    EXPECT_EQ(RawDb(path).scalar(QStringLiteral("SELECT count(*) FROM Contact")).toInt(), 1);
}

// Another program changing such text is still noticed.
TEST_F(FileForeignText, AChangeByAnotherProgramIsStillAConflict)
{
    RawDb(path).exec(QStringLiteral("UPDATE Contact SET 姓名 = CAST(x'D5C5C8FE' AS TEXT) WHERE ID = 2"));
    s->rs.edit();
    s->rs.fieldByName(QStringLiteral("QQ")).setValue(QStringLiteral("1"));
    EXPECT_EQ(str(errorOf([&] { s->rs.post(); })), kUpdateConflict);
    EXPECT_EQ(str(storedHex("姓名")), "text:D5C5C8FE");
}

// A primary key that allows NULL (SQLite accepts it for any key but an
// INTEGER PRIMARY KEY) can hold the same NULL twice; such a key does not
// single out a row, and no write through it may change more than one.
TEST(FileNonUniqueKey, NeitherSaveNorDeleteChangesSeveralRows)
{
    QTemporaryDir dir;
    const QString path = freshDatabase(dir, QStringLiteral("keys.db"));
    RawDb(path, true).exec(QStringLiteral("CREATE TABLE T (k TEXT PRIMARY KEY, v TEXT);"
                                          "INSERT INTO T VALUES (NULL, 'same'), (NULL, 'same'), ('x', 'other');"));
    const QString before = QStringLiteral("<null>/same,<null>/same,x/other");
    auto stored = [&] {
        return RawDb(path).column(QStringLiteral("SELECT coalesce(k, '<null>') || '/' || v FROM T ORDER BY rowid")).join(QLatin1Char(','));
    };
    Store s(path);
    s.openWith(QStringLiteral("select * from T"));

    s.rs.edit();
    s.rs.fieldByName(QStringLiteral("v")).setValue(QStringLiteral("changed"));
    EXPECT_EQ(str(errorOf([&] { s.rs.post(); })),
              "Key column information is insufficient or incorrect. Too many rows were affected by update");
    EXPECT_EQ(s.rs.state(), DataSetState::Edit);
    EXPECT_EQ(stored(), before);
    s.rs.cancel();

    EXPECT_EQ(str(errorOf([&] { s.rs.remove(); })),
              "Key column information is insufficient or incorrect. Too many rows were affected by delete");
    EXPECT_EQ(s.rs.recordCount(), 3);
    EXPECT_EQ(stored(), before);

    // A row whose key is unique is written as usual, inside no open transaction.
    s.rs.last();
    s.rs.edit();
    s.rs.fieldByName(QStringLiteral("v")).setValue(QStringLiteral("changed"));
    s.rs.post();
    EXPECT_EQ(stored(), QStringLiteral("<null>/same,<null>/same,x/changed"));
    EXPECT_EQ(RawDb(path).tryExec(QStringLiteral("BEGIN IMMEDIATE; COMMIT;")), 0) << "a write lock was left behind";
}

// A date column holds a Julian day number; one outside the years 1 to 9999,
// or no number at all, is shown as the number it is.
TEST(FileDates, NumbersOutsideTheCalendarAreShownAsTheyAre)
{
    QTemporaryDir dir;
    const QString path = freshDatabase(dir, QStringLiteral("dates.db"));
    RawDb(path, true).exec(QStringLiteral("CREATE TABLE D (k INTEGER PRIMARY KEY, d DATETIME);"
                                          "INSERT INTO D VALUES (1, 2451545.0), (2, 1e300), (3, -1e300), (4, 9e999),"
                                          " (5, -9e999), (6, 1721425.0), (7, 5373484.5);"));
    Store s(path);
    s.openWith(QStringLiteral("select * from D order by k"));
    store::Field &d = s.rs.fieldByName(QStringLiteral("d"));
    EXPECT_EQ(d.value().toDateTime().toUTC(), QDateTime(QDate(2000, 1, 1), QTime(12, 0), Qt::UTC));
    const double outside[] = {1e300, -1e300, std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 1721425.0, 5373484.5};
    for (double expected : outside) {
        s.rs.next();
        SCOPED_TRACE(expected);
        EXPECT_NE(d.value().typeId(), QMetaType::QDateTime);
        EXPECT_EQ(d.value().toDouble(), expected);
        EXPECT_FALSE(d.displayText().isEmpty());
    }
}

} // namespace
