// Writing record sets in ADO's XML format: what ADO would write for the same
// rows, values that read back exactly, pending changes of imported rows, and
// a backup of the register that imports and backs up again unchanged.

#include "StoreTestSupport.h"
#include "XmlTestSupport.h"

#include "store/Errors.h"
#include "store/xml/RecordSetFile.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace xmltest;
using store::xml::FileResult;

namespace {

std::string text(const QString &s) { return s.toStdString(); }
std::string text(const QStringList &l) { return l.join(QLatin1Char('\n')).toStdString(); }

// The first line where two files differ, "" when they are the same.
std::string firstDifference(const QByteArray &got, const QByteArray &want)
{
    const QList<QByteArray> a = got.split('\n'), b = want.split('\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QByteArray x = i < a.size() ? a[i] : "<end>", y = i < b.size() ? b[i] : "<end>";
        if (x != y)
            return "line " + std::to_string(i + 1) + ":\n  got  " + x.toStdString() + "\n  want " + y.toStdString();
    }
    return "";
}

// Where a file breaks ADO's rule for long start tags: once a line holds 105
// characters (not counting its TABs, nor the space that starts a continued
// tag) the next attribute starts a new line, and not before. "" when it keeps it.
std::string wrapFaults(const QByteArray &bytes)
{
    const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    static const QRegularExpression attribute(QStringLiteral("[^\\s=]+='[^']*'"));
    auto content = [](QString line) {
        while (line.startsWith(QLatin1Char('\t')))
            line.remove(0, 1);
        if (line.startsWith(QLatin1Char(' ')))
            line.remove(0, 1);
        return line;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = content(lines[i]);
        const bool continued = i + 1 < lines.size() && QRegularExpression(QStringLiteral("^\t+ ")).match(lines[i + 1]).hasMatch();
        if (continued && line.size() < 105)
            return "line " + std::to_string(i + 1) + " is broken too early: " + line.toStdString();
        if (line.count(QLatin1Char('\'')) % 2 != 0)
            continue; // a binary value goes on on the next line
        auto it = attribute.globalMatch(line);
        std::vector<qsizetype> ends;
        while (it.hasNext())
            ends.push_back(it.next().capturedEnd());
        for (size_t k = 0; k + 1 < ends.size(); ++k)
            if (ends[k] >= 105)
                return "line " + std::to_string(i + 1) + " should have been broken: " + line.toStdString();
    }
    return "";
}

#define SKIP_WITHOUT_FIXTURES()                                                                    \
    if (fixturesDir().isEmpty())                                                                   \
    GTEST_SKIP() << "ADO XML fixtures not found in " SHARED_FIXTURES_DIR "/ado-xml (SHARED_FIXTURES_DIR)"

// ---- files ADO wrote, written again ---------------------------------------------------

struct RewriteCase {
    const char *file;
    bool sameBytes; // false where this program escapes what ADO writes raw
};

const RewriteCase kRewrites[] = {
    {"pending-changes-korean-text.xml", true},    {"all-types-pending-changes.xml", true},
    {"inserted-rows-forcenull-and-empty.xml", true}, {"long-binary-wrapped-hex.xml", true},
    {"generated-column-name.xml", true},          {"timestamp-fractional-seconds.xml", true},
    {"raw-tab-cr-lf-in-values.xml", false},
};

class XmlRewrite : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(XmlRewrite, GivesWhatAdoWroteAndReadsBackTheSame)
{
    SKIP_WITHOUT_FIXTURES();
    const QString path = fixturesDir() + QLatin1Char('/') + QLatin1String(GetParam().file);
    const auto first = readFile(path);
    const QByteArray bytes = written(*first);
    if (GetParam().sameBytes) {
        EXPECT_EQ(firstDifference(bytes, fileBytes(path)), "");
    }
    const auto second = readBytes(bytes);
    EXPECT_EQ(text(columnsText(*second)), text(columnsText(*first)));
    EXPECT_EQ(text(rowsText(*second)), text(rowsText(*first)));
    EXPECT_EQ(firstDifference(written(*second), bytes), "");
}

INSTANTIATE_TEST_SUITE_P(AdoFiles, XmlRewrite, ::testing::ValuesIn(kRewrites),
                         [](const auto &info) { return fixtureTestName(info.param.file); });

// ---- values that must read back exactly ---------------------------------------------

const QByteArray kOneColumn = "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'\r\n"
                              "\txmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\r\n"
                              "\txmlns:rs='urn:schemas-microsoft-com:rowset'\r\n"
                              "\txmlns:z='#RowsetSchema'>\r\n"
                              "<s:Schema id='RowsetSchema'>\r\n"
                              "\t<s:ElementType name='row' content='eltOnly' rs:updatable='true'>\r\n"
                              "\t\t<s:AttributeType name='T' rs:number='1' rs:nullable='true' rs:write='true'>\r\n"
                              "\t\t\t<s:datatype dt:type='string' dt:maxLength='4294967295' rs:precision='0' rs:long='true'/>\r\n"
                              "\t\t</s:AttributeType>\r\n"
                              "\t\t<s:extends type='rs:rowbase'/>\r\n"
                              "\t</s:ElementType>\r\n"
                              "</s:Schema>\r\n"
                              "<rs:data>\r\n"
                              "</rs:data>\r\n"
                              "</xml>";

TEST(XmlWriter, TextReadsBackExactlyHereAndInAConformingXmlReader)
{
    const QStringList values{
        QStringLiteral("tab\there"),
        QStringLiteral("line one\r\nline two\rthree\nfour"),
        QStringLiteral("& < > ' \" &amp; ]]>"),
        QStringLiteral("  leading and trailing  "),
        QStringLiteral("北京市海淀区 张三 €"),
        QString::fromUcs4(U"outside the BMP: \U0001F600 \U00020BB7"),
        QStringLiteral("control \x01 \x1f") + QChar(0),
        QString(),
    };
    auto result = readBytes(kOneColumn);
    ASSERT_EQ(written(*result), kOneColumn) << "an empty record set is written as ADO writes it";
    for (const QString &v : values)
        result->insertRow({{0, v}});
    const QByteArray bytes = written(*result);

    const auto back = readBytes(bytes);
    ASSERT_EQ(back->rowCount(), int(values.size()));
    for (int i = 0; i < back->rowCount(); ++i)
        EXPECT_EQ(text(valueText(back->value(i, 0))), text(valueText(values[i]))) << "row " << i;

    // A conforming reader normalises raw white space in attribute values; the
    // file has none inside values, so it gets the same text. (It refuses the
    // control characters, which ADO too writes as they are: its copy of the
    // file goes without them.)
    const QByteArray conforming = QByteArray(bytes).replace("&#x1;", "").replace("&#x1f;", "").replace("&#x0;", "");
    QXmlStreamReader xml(conforming);
    QStringList seen;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("row"))
            seen << xml.attributes().value(QLatin1String("T")).toString();
    }
    ASSERT_FALSE(xml.hasError()) << text(xml.errorString());
    QStringList expected = values;
    expected[6] = QStringLiteral("control  ");
    EXPECT_EQ(text(seen), text(expected));

    EXPECT_EQ(wrapFaults(bytes), "");
    EXPECT_TRUE(bytes.startsWith("<xml xmlns:s='"));
    EXPECT_TRUE(bytes.endsWith("</xml>"));
    EXPECT_FALSE(bytes.contains('\t' + QByteArray("here")));
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n')) << "every line ends in CR LF";
}

// ---- rows of a register ------------------------------------------------------------

QByteArray photoBytes(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((seed * 31 + i * 7 + i / 251) & 0xFF);
    return bytes;
}

class Backup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = storetest::makeRegister(dir);
        storetest::RawDb db(path);
        db.insertContact(QStringLiteral("张三"), &photo);
        db.insertContact(QStringLiteral("李四"));
        const QByteArray empty("");
        db.insertContact(QStringLiteral("王五 & <Co>"), &empty);
        db.exec(QStringLiteral("UPDATE Contact SET 住址=?, QQ=? WHERE ID=1"),
                {QStringLiteral("北京市\r\n海淀区\t1号"), QStringLiteral("")});
        s = std::make_unique<storetest::Store>(path);
        s->openWith(QStringLiteral("select * from Contact"));
    }

    QByteArray backup()
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        store::xml::writeRecordSet(s->rs, buffer);
        return bytes;
    }

    // The values of every row of the record set, as text.
    QStringList shown()
    {
        QStringList rows;
        for (int r = 0; r < s->rs.displayRowCount(); ++r) {
            QStringList cells;
            for (int f = 0; f < s->rs.fieldCount(); ++f)
                cells << s->rs.field(f).name() + QLatin1Char('=') + valueText(s->rs.rowValue(r, s->rs.field(f)));
            rows << cells.join(QLatin1Char(' '));
        }
        return rows;
    }

    const QByteArray photo = photoBytes(20 * 1024, 1);
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<storetest::Store> s;
};

TEST_F(Backup, HoldsEveryColumnAndRowAndLeavesTheCurrentRecord)
{
    s->rs.next();
    const QStringList before = shown();
    const QByteArray bytes = backup();
    EXPECT_EQ(s->rs.currentRow(), 1);
    EXPECT_EQ(s->rs.state(), store::DataSetState::Browse);

    s->rs.openWith(readBytes(bytes));
    EXPECT_EQ(text(shown()), text(before));
    EXPECT_EQ(s->rs.fieldByName(QStringLiteral("照片")).kind(), store::FieldKind::Blob);
    EXPECT_EQ(s->rs.fieldByName(QStringLiteral("姓名")).size(), 50);
    EXPECT_TRUE(s->rs.fieldByName(QStringLiteral("ID")).isReadOnly()) << "the auto-increment key stays read-only";
    s->rs.first();
    EXPECT_EQ(s->rs.fieldByName(QStringLiteral("照片")).value().toByteArray(), photo);

    // Imported and backed up again: the same file.
    EXPECT_EQ(firstDifference(backup(), bytes), "");
    // Chinese names and values count a character each towards a line.
    EXPECT_EQ(wrapFaults(bytes), "");
}

TEST_F(Backup, AfterAQueryHoldsOnlyItsRows)
{
    s->openWith(QStringLiteral("select * from Contact where 姓名 like '%四%' or 姓名 like '%五%'"));
    const auto file = readBytes(backup());
    EXPECT_EQ(text(rowsText(*file, {QStringLiteral("姓名")})), "Unmodified 姓名='李四'\nUnmodified 姓名='王五 & <Co>'");
}

TEST_F(Backup, ImportedRowsAreEditedInMemoryAndBackedUpAsPendingChanges)
{
    const QString namesBefore = storetest::storedNames(path);
    s->rs.openWith(readBytes(backup()));
    store::Field &name = s->rs.fieldByName(QStringLiteral("姓名"));
    store::Field &qq = s->rs.fieldByName(QStringLiteral("QQ"));
    s->rs.first();
    s->rs.edit();
    name.setAsString(QStringLiteral("张三丰"));
    qq.clear();
    s->rs.post();
    s->rs.next();
    s->rs.remove(); // 李四
    s->rs.append();
    name.setAsString(QStringLiteral("临时"));
    s->rs.post();
    s->rs.remove(); // a row added since the import just goes
    s->rs.append();
    name.setAsString(QStringLiteral("赵六"));
    const QByteArray newPhoto = photoBytes(3000, 2);
    s->rs.fieldByName(QStringLiteral("照片")).setValue(newPhoto);
    s->rs.post();
    EXPECT_EQ(s->rs.recordCount(), 3);
    EXPECT_EQ(text(name.value().toString()), "赵六");

    const QByteArray bytes = backup();
    const auto file = readBytes(bytes);
    EXPECT_EQ(text(rowsText(*file, {QStringLiteral("姓名"), QStringLiteral("QQ")})),
              "Modified 姓名='张三丰' QQ=NULL | was 姓名='张三' QQ=''\n"
              "Unmodified 姓名='王五 & <Co>' QQ=NULL\n"
              "New 姓名='赵六' QQ=NULL\n"
              "Deleted 姓名='李四' QQ=NULL");
    EXPECT_TRUE(bytes.contains("rs:forcenull='QQ'/>"));
    EXPECT_EQ(file->value(2, 12).toByteArray(), newPhoto);
    EXPECT_EQ(file->value(0, 12).toByteArray(), photo) << "the photo of the edited row is kept";
    // Nothing done to imported rows reaches the register.
    EXPECT_EQ(text(storetest::storedNames(path)), text(namesBefore));
}

TEST_F(Backup, ReportsProgressAndStopsWhenTheProgressSaysSo)
{
    for (int i = 0; i < 200; ++i)
        storetest::RawDb(path).insertContact(QStringLiteral("成员%1").arg(i));
    s->openWith(QStringLiteral("select * from Contact"));
    std::vector<std::pair<qint64, qint64>> calls;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    store::xml::writeRecordSet(s->rs, buffer, [&](qint64 done, qint64 total) { calls.emplace_back(done, total); });
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front(), std::make_pair(qint64(0), qint64(203)));
    for (size_t i = 1; i < calls.size(); ++i) {
        EXPECT_GT(calls[i].first, calls[i - 1].first);
        EXPECT_LT(calls[i].first, 203);
    }

    const QByteArray whole = bytes;
    // A cancelled backup ends with the progress's error; the caller drops the file.
    const QString message = storetest::errorOf([&] {
        store::xml::writeRecordSet(s->rs, buffer, [](qint64 done, qint64) {
            if (done > 0)
                throw store::Abort();
        });
    });
    EXPECT_EQ(text(message), "Operation aborted");

    // Importing reports the bytes read so far against the file's size, so
    // that the dialog can show a share of the work.
    std::vector<std::pair<qint64, qint64>> read;
    QByteArray copy = whole;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    const auto result = store::xml::readRecordSet(in, [&](qint64 done, qint64 total) { read.emplace_back(done, total); });
    EXPECT_EQ(result->rowCount(), 203);
    ASSERT_FALSE(read.empty());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].second, copy.size());
        EXPECT_GT(read[i].first, i == 0 ? 0 : read[i - 1].first);
        EXPECT_LE(read[i].first, copy.size());
    }
}

TEST_F(Backup, OfAClosedRecordSetFails)
{
    s->rs.close();
    EXPECT_EQ(text(storetest::errorOf([&] { backup(); })), "ADOQuery1: Cannot perform this operation on a closed dataset");
}

} // namespace

namespace {

// Every field kind a register's columns can have, backed up and imported:
// same kinds and sizes, same values (a text column without a size comes
// back as a memo: the file gives it no size either).
TEST(FileBackup, KeepsEveryKindOfColumn)
{
    QTemporaryDir dir;
    const QString path = storetest::freshDatabase(dir, QStringLiteral("kinds.db"));
    storetest::RawDb db(path, true);
    db.exec(QStringLiteral(
        "CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, S SMALLINT, B BYTE, L BIGINT, F DOUBLE, "
        "M CURRENCY, N DECIMAL(10,3), Y YESNO, D DATETIME, G GUID, V VARCHAR(8), X TEXT, O MEMO, P LONGBINARY)"));
    db.exec(QStringLiteral("INSERT INTO T (S,B,L,F,M,N,Y,D,G,V,X,O,P) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {-32768, 255, QVariant(qlonglong(-9223372036854775807LL)), 0.1, 1234.5678, -0.5, 1,
             QStringLiteral("2024-02-29 23:59:58.123"), QStringLiteral("{01234567-89AB-CDEF-0123-456789ABCDEF}"),
             QStringLiteral("八个字符八个字符"), QStringLiteral("x\ty"), QStringLiteral("第一行\r\n第二行"),
             QByteArray("\x00\x80\xff", 3)});
    db.exec(QStringLiteral("INSERT INTO T (S) VALUES (NULL)"));
    storetest::Store s(path);
    s.openWith(QStringLiteral("select * from T"));

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    store::xml::writeRecordSet(s.rs, buffer);
    const auto file = readBytes(bytes);

    QStringList expectedColumns = columnsText(*s.rs.result());
    expectedColumns.replace(11, QStringLiteral("X Memo"));
    EXPECT_EQ(text(columnsText(*file)), text(expectedColumns));
    for (int row = 0; row < 2; ++row)
        for (int c = 0; c < int(file->columns().size()); ++c)
            EXPECT_EQ(text(valueText(file->value(row, c))), text(valueText(s.rs.result()->value(row, c))))
                << "row " << row << ", column " << text(file->columns()[size_t(c)].name);
    EXPECT_TRUE(bytes.contains("N='-.500'")) << "numeric values have no digit before the point when it is 0";
    EXPECT_TRUE(bytes.contains("D='2024-02-29T23:59:58.123000000'"));
    EXPECT_TRUE(bytes.contains("Y='True'"));
}

// The changes made to imported rows, as they are kept until written.
TEST(XmlImportedRows, KeepTheirOriginalValuesThroughEveryChange)
{
    const QByteArray document = QByteArray(kOneColumn).replace(
        "<rs:data>\r\n", "<rs:data>\r\n\t<z:row T='a'/>\r\n\t<z:row T='b'/>\r\n\t<z:row T='c'/>\r\n"
                         "\t<rs:insert>\r\n\t\t<z:row T='new in the file'/>\r\n\t</rs:insert>\r\n");
    auto result = readBytes(document);
    result->updateRow(0, {{0, QStringLiteral("a1")}});
    result->updateRow(0, {{0, QStringLiteral("a2")}}); // changed twice: still changed from 'a'
    result->updateRow(1, {{0, QStringLiteral("b1")}});
    result->deleteRow(1);                                 // changed, then deleted: deleted as read
    result->deleteRow(2);                                 // new in the file, then deleted: gone
    const int added = result->insertRow({{0, QStringLiteral("added")}});
    result->updateRow(added, {{0, QVariant()}});          // a new row stays new
    EXPECT_EQ(text(rowsText(*result)), "Modified T='a2' | was T='a'\nUnmodified T='c'\nNew T=NULL\nDeleted T='b'");

    const QByteArray bytes = written(*result);
    EXPECT_EQ(text(rowsText(*readBytes(bytes))), text(rowsText(*result)));
    EXPECT_TRUE(bytes.contains("<rs:insert>\r\n\t\t<z:row rs:forcenull='T'/>\r\n\t</rs:insert>"));
}

} // namespace
