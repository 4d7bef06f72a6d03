// Reading record sets that ADO saved as XML: every fixture opens with its
// columns, types, rows, nulls and pending changes as ADO shows them; files
// that are not such a record set give a clear error.

#include "StoreTestSupport.h"
#include "XmlTestSupport.h"

#include "store/Errors.h"
#include "store/xml/RecordSetFile.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <limits>

using namespace xmltest;
using store::xml::FileResult;

namespace {

// gtest shows std::string values in full in failure messages; these overloads turn the Qt text
// under test into that form.
std::string str(const QString &s) { return s.toStdString(); }
// Joining with newlines makes a mismatch in a compared list show one column or row per line in
// gtest's diff.
std::string str(const QStringList &l) { return l.join(QLatin1Char('\n')).toStdString(); }

// Used as a statement with a trailing semicolon. GTEST_SKIP returns from the test body, so nothing
// after it runs when fixturesDir() is empty. The message is built by string-literal concatenation,
// so SHARED_FIXTURES_DIR must be defined as a string literal at build time.
#define SKIP_WITHOUT_FIXTURES()                                                                    \
    if (fixturesDir().isEmpty())                                                                   \
    GTEST_SKIP() << "ADO XML fixtures not found in " SHARED_FIXTURES_DIR "/ado-xml (SHARED_FIXTURES_DIR)"

// One ADO-saved fixture file and the text its columns and rows must read as, compared against
// columnsText and rowsText.
struct FixtureCase {
    const char *file;
    // Each entry is a column name, then its field type (with size or precision where the type has
    // one), as columnsText renders it.
    QStringList columns;
    QStringList rows; // shown rows in order, then the deleted ones
    QStringList focus = {}; // columns shown in `rows`; empty: all
};

const QString kKoreanSuffix = QStringLiteral("_한글_<&'>'");

// Each row line gives the row's state, then name=value pairs: text is in single quotes, NULL is
// bare, binary is 0x-hex, and dates use ISO form with milliseconds. After "| was" come the
// original values from before the pending change. Time-only columns show on 1899-12-30, the zero
// day of OLE dates. Fixed-length WChar values keep their padding to 12 characters. The blob values
// of long-binary-wrapped-hex are checked byte by byte in WrappedHexIsDecodedAcrossItsLineBreaks,
// so here only ID is shown.
const FixtureCase kFixtures[] = {
    {"pending-changes-korean-text.xml",
     {"ID Integer", "VALUE_FIELD WideString(120)"},
     {"Modified ID=1 VALUE_FIELD='한글' | was VALUE_FIELD=''",
      "Unmodified ID=3 VALUE_FIELD='Joe's <xml> & data'",
      "New ID=4 VALUE_FIELD='tail-value'",
      "Deleted ID=2 VALUE_FIELD='plain ascii'"}},
    {"inserted-rows-forcenull-and-empty.xml",
     {"ID Integer", "MAYBE_TEXT WideString(40)", "MAYBE_INT Integer"},
     {"New ID=1 MAYBE_TEXT=NULL MAYBE_INT=NULL",
      "New ID=2 MAYBE_TEXT='' MAYBE_INT=0"}},
    {"generated-column-name.xml",
     {"ID Integer", "Field Space 1 VarWChar WideString(80)", "F2_Integer Integer"},
     {"Modified ID=1 Field Space 1 VarWChar='r1_p1_한글_<&'>' F2_Integer=100 | was Field Space 1 VarWChar='r1_p0_한글_<&'>'",
      "Unmodified ID=3 Field Space 1 VarWChar='r3_p0_한글_<&'>' F2_Integer=300",
      "Unmodified ID=4 Field Space 1 VarWChar='r4_p0_한글_<&'>' F2_Integer=400",
      "Unmodified ID=5 Field Space 1 VarWChar='r5_p0_한글_<&'>' F2_Integer=500",
      "Unmodified ID=6 Field Space 1 VarWChar='r6_p0_한글_<&'>' F2_Integer=600",
      "New ID=7 Field Space 1 VarWChar='r7_p2_한글_<&'>' F2_Integer=NULL",
      "Deleted ID=2 Field Space 1 VarWChar='r2_p0_한글_<&'>' F2_Integer=200"}},
    {"timestamp-fractional-seconds.xml",
     {"ID Integer", "TS DateTime"},
     {"Modified ID=1 TS=2026-01-02T03:04:05.987 | was TS=2026-01-02T03:04:05.123",
      "Unmodified ID=3 TS=NULL",
      "New ID=4 TS=2026-04-05T06:07:08.250",
      "Deleted ID=2 TS=2026-02-03T04:05:06.500"}},
    {"raw-tab-cr-lf-in-values.xml",
     {"ID Integer", "TXT_VAR WideString(160)", "TXT_WIDE WideString(220)", "TXT_LONG Memo"},
     {"Modified ID=1 TXT_VAR='row=1|phase=1|\"dq\"|'sq'|<&>|tab\\tcr\\rlf\\nend' | was TXT_VAR='row=1|phase=0|\"dq\"|'sq'|<&>|tab\\tcr\\rlf\\nend'",
      "Unmodified ID=3 TXT_VAR=NULL",
      "New ID=4 TXT_VAR='row=4|phase=2|\"dq\"|'sq'|<&>|tab\\tcr\\rlf\\nend'",
      "Deleted ID=2 TXT_VAR='row=2|phase=0|\"dq\"|'sq'|<&>|tab\\tcr\\rlf\\nend'"},
     {"ID", "TXT_VAR"}},
    {"long-binary-wrapped-hex.xml",
     {"ID Integer", "VALUE_FIELD Blob"},
     {"Unmodified ID=1", "Unmodified ID=2", "Unmodified ID=3", "Unmodified ID=4", "Unmodified ID=5", "Unmodified ID=6"},
     {"ID"}},
    {"all-types-pending-changes.xml",
     {"ID Integer", "ALL_01_TinyInt SmallInt", "ALL_02_UnsignedTinyInt Word", "ALL_03_SmallInt SmallInt",
      "ALL_04_UnsignedSmallInt Word", "ALL_05_Integer Integer", "ALL_06_UnsignedInt LargeInt", "ALL_07_BigInt LargeInt",
      "ALL_08_UnsignedBigInt LargeInt", "ALL_09_Single Float", "ALL_10_Double Float", "ALL_11_Currency Bcd(19,4)",
      "ALL_12_Boolean Boolean", "ALL_13_Date DateTime", "ALL_14_DBDate DateTime", "ALL_15_DBTime DateTime",
      "ALL_16_DBTimeStamp DateTime", "ALL_17_FileTime DateTime", "ALL_18_GUID Guid(38)", "ALL_19_BSTR Memo",
      "ALL_20_Char WideString(12)", "ALL_21_WChar WideString(12)", "ALL_22_VarChar WideString(120)",
      "ALL_23_VarWChar WideString(120)", "ALL_24_LongVarChar Memo", "ALL_25_LongVarWChar Memo", "ALL_26_Binary Blob",
      "ALL_27_VarBinary Blob", "ALL_28_LongVarBinary Blob", "ALL_29_Numeric Bcd(18,4)", "ALL_30_Decimal Bcd(18,4)"},
     {"Modified ID=1 ALL_01_TinyInt=2 ALL_04_UnsignedSmallInt=100 ALL_07_BigInt=101 ALL_08_UnsignedBigInt=100 ALL_09_Single=NULL ALL_10_Double=NULL ALL_11_Currency=1001.1234 ALL_12_Boolean=false ALL_13_Date=2001-03-03T02:03:07.000 ALL_14_DBDate=2001-02-02T00:00:00.000 ALL_15_DBTime=1899-12-30T02:03:07.000 ALL_17_FileTime=2001-03-03T02:03:07.000 ALL_18_GUID='{00000000-0000-0000-0000-000000001000}' ALL_21_WChar='r1p1        ' ALL_26_Binary=0x0100dead00000000 ALL_27_VarBinary=0x0101dead ALL_29_Numeric=1001.1234 ALL_30_Decimal=1000.1234 | was ALL_01_TinyInt=1 ALL_07_BigInt=100 ALL_09_Single=1.125 ALL_11_Currency=1000.1234 ALL_13_Date=2001-02-02T01:03:00.000 ALL_15_DBTime=1899-12-30T01:03:00.000 ALL_17_FileTime=2001-02-02T01:03:00.000 ALL_21_WChar=NULL ALL_27_VarBinary=0x0100dead ALL_29_Numeric=1000.1234",
      "Unmodified ID=3 ALL_01_TinyInt=3 ALL_04_UnsignedSmallInt=300 ALL_07_BigInt=300 ALL_08_UnsignedBigInt=NULL ALL_09_Single=3.125 ALL_10_Double=3.125 ALL_11_Currency=3000.1234 ALL_12_Boolean=false ALL_13_Date=2003-04-04T03:09:00.000 ALL_14_DBDate=2003-04-04T00:00:00.000 ALL_15_DBTime=1899-12-30T03:09:00.000 ALL_17_FileTime=2003-04-04T03:09:00.000 ALL_18_GUID='{00000000-0000-0000-0000-000000003000}' ALL_21_WChar='r3p0        ' ALL_26_Binary=0x0300dead00000000 ALL_27_VarBinary=0x0300dead ALL_29_Numeric=3000.1234 ALL_30_Decimal=NULL",
      "Unmodified ID=4 ALL_01_TinyInt=4 ALL_04_UnsignedSmallInt=400 ALL_07_BigInt=NULL ALL_08_UnsignedBigInt=400 ALL_09_Single=4.125 ALL_10_Double=4.125 ALL_11_Currency=4000.1234 ALL_12_Boolean=true ALL_13_Date=2004-05-05T04:12:00.000 ALL_14_DBDate=2004-05-05T00:00:00.000 ALL_15_DBTime=1899-12-30T04:12:00.000 ALL_17_FileTime=2004-05-05T04:12:00.000 ALL_18_GUID=NULL ALL_21_WChar='r4p0        ' ALL_26_Binary=0x0400dead00000000 ALL_27_VarBinary=0x0400dead ALL_29_Numeric=NULL ALL_30_Decimal=4000.1234",
      "New ID=5 ALL_01_TinyInt=7 ALL_04_UnsignedSmallInt=NULL ALL_07_BigInt=502 ALL_08_UnsignedBigInt=502 ALL_09_Single=5.3249998 ALL_10_Double=5.325 ALL_11_Currency=5002.1234 ALL_12_Boolean=false ALL_13_Date=2005-08-08T07:15:14.000 ALL_14_DBDate=2005-08-08T00:00:00.000 ALL_15_DBTime=NULL ALL_17_FileTime=2005-08-08T07:15:14.000 ALL_18_GUID='{00000000-0000-0000-0000-000000005002}' ALL_21_WChar='r5p2        ' ALL_26_Binary=NULL ALL_27_VarBinary=0x0502dead ALL_29_Numeric=5002.1234 ALL_30_Decimal=5002.1234",
      "Deleted ID=2 ALL_01_TinyInt=2 ALL_04_UnsignedSmallInt=200 ALL_07_BigInt=200 ALL_08_UnsignedBigInt=200 ALL_09_Single=NULL ALL_10_Double=2.125 ALL_11_Currency=2000.1234 ALL_12_Boolean=true ALL_13_Date=2002-03-03T02:06:00.000 ALL_14_DBDate=2002-03-03T00:00:00.000 ALL_15_DBTime=1899-12-30T02:06:00.000 ALL_17_FileTime=2002-03-03T02:06:00.000 ALL_18_GUID='{00000000-0000-0000-0000-000000002000}' ALL_21_WChar='r2p0        ' ALL_26_Binary=0x0200dead00000000 ALL_27_VarBinary=0x0200dead ALL_29_Numeric=2000.1234 ALL_30_Decimal=2000.1234"},
     {"ID", "ALL_01_TinyInt", "ALL_04_UnsignedSmallInt", "ALL_07_BigInt", "ALL_08_UnsignedBigInt", "ALL_09_Single",
      "ALL_10_Double", "ALL_11_Currency", "ALL_12_Boolean", "ALL_13_Date", "ALL_14_DBDate", "ALL_15_DBTime",
      "ALL_17_FileTime", "ALL_18_GUID", "ALL_21_WChar", "ALL_26_Binary", "ALL_27_VarBinary", "ALL_29_Numeric",
      "ALL_30_Decimal"}},
};

// Parameterized over kFixtures, so each fixture file is its own test case.
class XmlFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(XmlFixture, OpensWithColumnsRowsAndPendingChanges)
{
    // Every case needs the shared fixture folder; without it the case is skipped rather than
    // failed.
    SKIP_WITHOUT_FIXTURES();
    const FixtureCase &c = GetParam();
    // readFile reports problems by throwing store::Error. Catching it here turns the exception
    // into a failure that shows the reader's own message.
    std::unique_ptr<FileResult> result;
    try {
        result = readFile(fixturesDir() + QLatin1Char('/') + QLatin1String(c.file));
    } catch (const store::Error &e) {
        FAIL() << str(e.message());
    }
    // FAIL() returns from the test body, so result can only be empty here if readFile returned
    // nothing; the assertion stops the dereferences below in that case.
    ASSERT_TRUE(result);
    EXPECT_EQ(str(columnsText(*result)), str(c.columns));
    // A case that lists no rows checks its columns only.
    if (!c.rows.isEmpty()) {
        // An empty focus list makes rowsText show every column.
        EXPECT_EQ(str(rowsText(*result, c.focus)), str(c.rows));
    }
    // Shown rows are those not deleted, and they can all be edited in memory.
    EXPECT_TRUE(result->canUpdate());
    // The reader marks NULL as an invalid QVariant, never as an empty valid one. So '' and 0 stay
    // distinct from NULL, as in inserted-rows-forcenull-and-empty.
    for (int row = 0; row < result->rowCount(); ++row)
        for (int column = 0; column < int(result->columns().size()); ++column)
            EXPECT_EQ(result->isNull(row, column), !result->value(row, column).isValid());
}

// gtest allows only letters, digits and underscores in parameter names, so fixtureTestName turns
// the file name into one.
INSTANTIATE_TEST_SUITE_P(AdoFiles, XmlFixture, ::testing::ValuesIn(kFixtures),
                         [](const auto &info) { return fixtureTestName(info.param.file); });

} // namespace

namespace {

// ADO wraps long hex values over several lines; the reader must join the pieces before decoding
// them.
TEST(XmlFixtureValues, WrappedHexIsDecodedAcrossItsLineBreaks)
{
    SKIP_WITHOUT_FIXTURES();
    // Row k holds ID k+1, and column 1 is VALUE_FIELD.
    const auto result = readFile(fixturesDir() + QStringLiteral("/long-binary-wrapped-hex.xml"));
    ASSERT_EQ(result->rowCount(), 6);
    for (int k = 0; k < 5; ++k) {
        // Qt::Uninitialized is harmless here because the loop below writes all 96 bytes.
        QByteArray expected(96, Qt::Uninitialized);
        for (int i = 0; i < 96; ++i)
            expected[i] = char((37 * k + 19 * i) % 256);
        // Byte i of row k is (37k + 19i) mod 256; for row 1 (ID 2), byte 1 is 37 + 19 = 56.
        // Comparing hex text gives a readable diff.
        EXPECT_EQ(result->value(k, 1).toByteArray().toHex(), expected.toHex()) << "ID " << k + 1;
    }
    // The sixth row stores no value, so its blob must read as NULL and not as an empty array.
    EXPECT_TRUE(result->isNull(5, 1));
}

// A conforming XML reader turns raw TAB, CR and LF inside attribute values
// into spaces; ADO writes them raw and means them.
TEST(XmlFixtureValues, RawTabsAndLineBreaksInValuesAreKept)
{
    // Relies on the fixture's first row being the modified one, whose original values are phase=0.
    SKIP_WITHOUT_FIXTURES();
    const auto result = readFile(fixturesDir() + QStringLiteral("/raw-tab-cr-lf-in-values.xml"));
    ASSERT_GE(result->rowCount(), 1);
    // originalValue gives the row's value from before its pending change, which is where phase=0
    // lives.
    auto original = [&](int column) { return result->originalValue(0, column); };
    // Real tab, CR and LF characters, as ADO wrote them raw into the file.
    const QString var = QStringLiteral("row=1|phase=0|\"dq\"|'sq'|<&>|tab\tcr\rlf\nend");
    const QString wide = var + QStringLiteral("|wide=한글_값_€");
    QString memo;
    // The memo value is 18 parts, each ending in CR LF, so its line breaks must also survive
    // across many lines.
    for (int part = 1; part <= 18; ++part)
        memo += wide + QStringLiteral("|part=%1\r\n").arg(part);
    // Columns 1, 2 and 3 are TXT_VAR, TXT_WIDE and TXT_LONG. valueText escapes control characters,
    // so a mismatch shows them.
    EXPECT_EQ(valueText(original(1)), valueText(var));
    EXPECT_EQ(valueText(original(2)), valueText(wide));
    EXPECT_EQ(valueText(original(3)), valueText(memo));
}

// ---- files that are not a record set this program shows ---------------------------

const QByteArray kHead = "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'\r\n"
                         "\txmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\r\n"
                         "\txmlns:rs='urn:schemas-microsoft-com:rowset'\r\n"
                         "\txmlns:z='#RowsetSchema'>\r\n";
// Three columns: ID (int, not null), NAME (string of at most 40) and PHOTO (long bin.hex). Cases
// below edit this text with replace(), so they depend on its exact substrings, such as
// "dt:type='int' dt:maxLength='4'" and "name='ID' rs:number='1'".
const QByteArray kSchema = "<s:Schema id='RowsetSchema'>\r\n"
                           "\t<s:ElementType name='row' content='eltOnly' rs:updatable='true'>\r\n"
                           "\t\t<s:AttributeType name='ID' rs:number='1'>\r\n"
                           "\t\t\t<s:datatype dt:type='int' dt:maxLength='4' rs:fixedlength='true' rs:maybenull='false'/>\r\n"
                           "\t\t</s:AttributeType>\r\n"
                           "\t\t<s:AttributeType name='NAME' rs:number='2' rs:nullable='true'>\r\n"
                           "\t\t\t<s:datatype dt:type='string' dt:maxLength='40'/>\r\n"
                           "\t\t</s:AttributeType>\r\n"
                           "\t\t<s:AttributeType name='PHOTO' rs:number='3' rs:nullable='true'>\r\n"
                           "\t\t\t<s:datatype dt:type='bin.hex' dt:maxLength='1000' rs:long='true'/>\r\n"
                           "\t\t</s:AttributeType>\r\n"
                           "\t\t<s:extends type='rs:rowbase'/>\r\n"
                           "\t</s:ElementType>\r\n"
                           "</s:Schema>\r\n";
// Callers pass row lines that already end in CR LF, so the closing tags start on lines of their
// own.
QByteArray document(const QByteArray &data)
{
    return kHead + kSchema + "<rs:data>\r\n" + data + "</rs:data>\r\n</xml>";
}

// One malformed input and the part of the error text it must produce.
struct BadCase {
    const char *name;
    // Fed to readError as they stand, with no file involved.
    QByteArray bytes;
    const char *message; // a part of the error's text
};

// "(line N)" in a message names the line where the reader stopped. TruncatedInRow keeps 30 bytes
// after the schema: the 11 of "<rs:data>\r\n" and 19 of the row, so the file ends right after
// "NAME". TruncatedAfterRows chops the last 8 bytes, "\r\n</xml>". SchemaNamespaceVariant changes
// the schema prefix's namespace name, so its schema is not recognised. DeepNesting puts 300
// unclosed <a> elements under the root. TooManyColumns declares 4097 columns, one more than the
// stated limit.
const BadCase kBadFiles[] = {
    {"Empty", "", "The file is empty or is not XML (line 1)"},
    {"WhiteSpaceOnly", "  \r\n ", "The file is empty or is not XML"},
    {"Picture", QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11), "The file is not XML (line 1)"},
    {"PlainText", "Name,Phone\r\n张三,123\r\n", "The file is not XML (line 1)"},
    {"OtherXml", "<?xml version='1.0'?>\n<html><body/></html>",
     "The file is XML but not a saved record set: its document element is <html>, not <xml> (line 2)"},
    {"NoSchema", kHead + "<rs:data/></xml>", "not a saved record set: its rows come before their schema"},
    {"NoRows", kHead + kSchema + "</xml>", "The file is XML but not a saved record set: it has no rows section"},
    {"SchemaNamespaceVariant",
     QByteArray(kHead).replace("A2A3-00AA00C14882", "A2A3-00C04FB6D5AA") + kSchema + "<rs:data/></xml>",
     "its rows come before their schema"},
    {"NoColumns",
     kHead + "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'/></s:Schema><rs:data/></xml>",
     "its schema describes no columns"},
    {"TruncatedInRow", document("\t<z:row ID='1' NAME='ab").left(kHead.size() + kSchema.size() + 30),
     "The file ends before the record set is complete"},
    {"TruncatedAfterRows", document("\t<z:row ID='1'/>\r\n").chopped(8), "The file ends before the record set is complete"},
    {"MismatchedTags", document("\t<rs:insert><z:row ID='1'/></rs:update>\r\n"),
     "The file is not XML: </rs:update> does not close the open element"},
    {"TwoRoots", document("") + "<xml/>", "there is more after the document's end"},
    {"UndeclaredPrefix", document("\t<q:row ID='1'/>\r\n"), "the namespace prefix \"q\" is not declared"},
    {"DuplicateAttribute", document("\t<z:row ID='1' ID='2'/>\r\n"), "the attribute ID appears twice"},
    {"LessThanInValue", document("\t<z:row NAME='a<b'/>\r\n"), "\"<\" inside an attribute value"},
    {"UnquotedValue", document("\t<z:row ID=1/>\r\n"), "an attribute value must be quoted"},
    {"BadCharacterReference", document("\t<z:row NAME='&#xD800;'/>\r\n"), "&#xD800; is no character"},
    {"DocumentType",
     "<!DOCTYPE xml [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n" + kHead + kSchema
         + "<rs:data><z:row NAME='&b;'/></rs:data></xml>",
     "The file has a document type declaration, which a saved record set never has"},
    {"UndefinedEntity", document("\t<z:row NAME='&lol9;'/>\r\n"), "The file uses the entity &lol9;, which is not defined"},
    {"NestedRows", document("\t<z:row ID='1'><Orders ID='2'/></z:row>\r\n"), "hierarchical record set"},
    {"NestedRowType",
     kHead
         + "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>"
           "<s:AttributeType name='ID'/><s:ElementType name='Orders' content='eltOnly'/></s:ElementType></s:Schema>"
           "<rs:data/></xml>",
     "hierarchical record set"},
    {"NotHex", document("\t<z:row ID='1' PHOTO='0g'/>\r\n"), "The value of the column PHOTO is not hexadecimal"},
    {"OddHex", document("\t<z:row ID='1' PHOTO='abc'/>\r\n"), "The value of the column PHOTO has an odd number of hex digits"},
    {"NotUtf8", document("\t<z:row ID='1' NAME='\xC0\xAF'/>\r\n"), "The file's text is not valid UTF-8"},
    {"UnknownEncoding", "<?xml version='1.0' encoding='x-no-such'?>" + document(""), "The file's encoding x-no-such is not supported"},
    {"TooManyColumns",
     kHead + "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>"
         + QByteArray("<s:AttributeType name='c'/>").repeated(4097) + "</s:ElementType></s:Schema><rs:data/></xml>",
     "The file describes more columns than a record set can have (4096)"},
    {"DeepNesting", kHead + QByteArray(300 * 3, 'x').replace("xxx", "<a>"), "nested too deeply"},
};

// Parameterized over kBadFiles and named by BadCase::name.
class XmlBadFile : public ::testing::TestWithParam<BadCase> {};

TEST_P(XmlBadFile, GivesAClearError)
{
    // readError gives the error text of reading these bytes, or an empty string when they read
    // cleanly (see EveryCutOfAFileIsAnError).
    const QString message = readError(GetParam().bytes);
    // Only a part of the message must match, so cases can leave out line numbers or wording that
    // does not matter to them.
    EXPECT_TRUE(message.contains(QString::fromUtf8(GetParam().message))) << str(message);
}

INSTANTIATE_TEST_SUITE_P(Files, XmlBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto &info) { return std::string(info.param.name); });

// This ADO fixture nests child rows. The reader must refuse it as a whole and not show a flattened
// part of it.
TEST(XmlBadFiles, TheHierarchicalFixtureIsRefused)
{
    SKIP_WITHOUT_FIXTURES();
    // Stays empty when nothing is thrown, and then the startsWith check fails.
    QString message;
    try {
        readFile(fixturesDir() + QStringLiteral("/hierarchical-sqlserver-unicode.xml"));
    } catch (const store::Error &e) {
        message = e.message();
    }
    EXPECT_TRUE(message.startsWith(QStringLiteral("The file holds a hierarchical record set"))) << str(message);
}

// A single-precision column holds what a float holds, as in ADO, however many
// digits the file gives; written back, it reads as the same values (found by
// the fuzz target: read at double precision, written at single, read again
// as a different number).
TEST(XmlValues, ASingleColumnHoldsFloatValuesThroughAWriteAndARead)
{
    // Changing the type to r4 makes ID a single-precision column, and the four values are stored
    // in it.
    const QByteArray bytes = QByteArray(document("\t<z:row ID='12345678.90'/>\r\n\t<z:row ID='-0.01'/>\r\n"
                                                 "\t<z:row ID='1e39'/>\r\n\t<z:row ID='0.5'/>\r\n"))
                                 .replace("dt:type='int'", "dt:type='r4'");
    const auto first = readBytes(bytes);
    ASSERT_EQ(first->rowCount(), 4);
    // 12345678.90 becomes the nearest float, 12345679. 1e39 is above the largest float and so
    // becomes infinity. 0.5 is exact.
    const double expected[] = {12345679.0, -0.0099999998, std::numeric_limits<double>::infinity(), 0.5};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(first->value(row, 0).toDouble(), expected[row]) << "row " << row;
    // written() saves the record set again; reading that output must give the same values, not new
    // ones.
    const auto again = readBytes(written(*first));
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(again->value(row, 0).toDouble(), expected[row]) << "row " << row;
}

// A numeric column holds its declared decimals, and a currency column four;
// more in the file are rounded away at once, as they would be when written
// back (found by the fuzz target, like the single-precision case above).
TEST(XmlValues, ADecimalColumnHoldsItsScaleThroughAWriteAndARead)
{
    // A schema datatype for ID, a value in the file and the value the column must hold.
    struct Case {
        const char *datatype;
        const char *value;
        double expected;
    };
    // Each datatype replaces ID's int type in kSchema. With scale 0, 12345678.90 rounds to
    // 12345679 and -0.01 to 0. With scale 2, -0.005001 rounds to -0.01. With scale 3, 1.23456
    // rounds to 1.235. Currency keeps four decimals, so 10.123456 becomes 10.1235.
    const Case cases[] = {
        {"dt:type='number' rs:dbtype='numeric' dt:maxLength='19' rs:precision='10' rs:scale='0'", "12345678.90", 12345679},
        {"dt:type='number' rs:dbtype='numeric' dt:maxLength='19' rs:precision='10' rs:scale='0'", "-0.01", 0},
        {"dt:type='number' rs:dbtype='numeric' dt:maxLength='19' rs:precision='10' rs:scale='2'", "-0.005001", -0.01},
        {"dt:type='number' rs:dbtype='decimal' dt:maxLength='19' rs:precision='10' rs:scale='3'", "1.23456", 1.235},
        {"dt:type='number' rs:dbtype='currency' dt:maxLength='8' rs:precision='19'", "10.123456", 10.1235},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const QByteArray bytes = QByteArray(document("\t<z:row ID='" + QByteArray(c.value) + "'/>\r\n"))
                                     .replace("dt:type='int' dt:maxLength='4'", c.datatype);
        const auto first = readBytes(bytes);
        ASSERT_EQ(first->rowCount(), 1);
        // The rounding happens while reading, not only on writing.
        EXPECT_EQ(first->value(0, 0).toDouble(), c.expected);
        // Reading back what was written must give the same rounded number.
        EXPECT_EQ(readBytes(written(*first))->value(0, 0).toDouble(), c.expected);
    }
}

// The document mixes an update with its original, a character reference and a comment inside the
// rows section, so cuts fall inside each kind of construct.
TEST(XmlBadFiles, EveryCutOfAFileIsAnError)
{
    const QByteArray whole = document("\t<rs:update>\r\n\t\t<rs:original>\r\n\t\t\t<z:row ID='1' NAME='a&#x26;b'/>\r\n"
                                      "\t\t</rs:original>\r\n\t\t<z:row NAME='c'/>\r\n\t</rs:update>\r\n"
                                      "\t<z:row ID='2' PHOTO='00ff'/>\r\n<!-- note -->\r\n");
    // The whole document must read cleanly first; otherwise every cut would fail for an unrelated
    // reason.
    ASSERT_EQ(readError(whole), QString());
    // n runs to size() - 1, so every cut loses at least the last byte.
    for (qsizetype n = 0; n < whole.size(); ++n)
        EXPECT_FALSE(readError(whole.left(n)).isEmpty()) << "cut after " << n << " bytes";
}

// Text is kept whole and so has a limit; binary values (photos) go to the
// spool piece by piece as they are read, whatever their length.
TEST(XmlBadFiles, ATextLongerThanTheLimitIsRefusedWhileLongPhotosAreRead)
{
    // Text values may be at most 1 << 20 = 1048576 bytes long.
    const store::xml::ReadLimits limits{1 << 20};
    // bytes and buffer are both locals of the lambda, so the buffer never outlives the bytes it
    // reads.
    auto read = [&](const QByteArray &row) {
        QByteArray bytes = document("\t" + row + "\r\n");
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return store::xml::readRecordSet(buffer, {}, limits);
    };
    // A value of exactly the limit is accepted.
    EXPECT_EQ(read("<z:row NAME='" + QByteArray(1 << 20, 'a') + "'/>")->value(0, 1).toString().size(), 1 << 20);
    EXPECT_EQ(str(storetest::errorOf([&] { read("<z:row NAME='" + QByteArray((1 << 20) + 1, 'a') + "'/>"); })),
              "A value in the file is too long (more than 1048576 bytes) (line 20)");

    // 3 MiB is three times the text limit, and the pattern keeps neighbouring bytes from repeating
    // with a short period.
    QByteArray photo(3 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < photo.size(); ++i)
        photo[i] = char(i * 7 + i / 4093);
    // Hex doubles the length, giving 6 MiB of digits.
    QByteArray hex = photo.toHex();
    // Offset 3 << 20 is in the middle of the hex digits, after the spot edited below, so that
    // spot's offset does not move.
    hex.insert(3 << 20, "\r\n\t\t"); // ADO's line breaks come inside the value
    // The references stand for the digits '6' and 'a'. They replace the two hex digits of byte (1
    // << 20) / 2, which must therefore read as 0x6a.
    hex.replace(1 << 20, 2, "&#x36;&#x61;"); // and what a reference stands for counts too
    QByteArray expected = photo;
    expected[(1 << 20) / 2] = char(0x6a);
    const auto result = read("<z:row ID='1' PHOTO='" + hex + "' NAME='after'/>");
    // Comparing the first 64 hex digits gives a readable message; the full check below uses == so
    // that a failure does not print megabytes.
    EXPECT_EQ(result->value(0, 2).toByteArray().toHex().left(64), expected.toHex().left(64));
    EXPECT_TRUE(result->value(0, 2).toByteArray() == expected);
    // The NAME attribute after the long photo must still be read.
    EXPECT_EQ(str(valueText(result->value(0, 1))), "'after'");
    // The one bad digit comes after 3 MiB of valid ones, so the check must run over the whole
    // value.
    EXPECT_EQ(str(storetest::errorOf([&] { read("<z:row PHOTO='" + QByteArray(3 << 20, 'a') + "x'/>"); })),
              "The value of the column PHOTO is not hexadecimal (line 20)");
    // One digit more than 3 << 20 leaves an odd count, which is only known at the end of the
    // value.
    EXPECT_EQ(str(storetest::errorOf([&] { read("<z:row PHOTO='" + QByteArray((3 << 20) + 1, 'a') + "'/>"); })),
              "The value of the column PHOTO has an odd number of hex digits (line 20)");
}

// The message must carry the path, non-ASCII characters included, and the system's reason.
TEST(XmlBadFiles, AMissingFileNamesTheFile)
{
    QString message;
    try {
        store::xml::readRecordSetFile(QStringLiteral("/nonexistent/备份.xml"));
    } catch (const store::Error &e) {
        message = e.message();
    }
    // "No such file or directory" is the system's error text for a missing path.
    EXPECT_EQ(str(message), "Cannot open the file /nonexistent/备份.xml: No such file or directory");
}

// ---- forms other writers use, which ADO reads too ---------------------------------

struct VariantCase {
    // Names the case in the test's name.
    const char *name;
    // The complete file contents, fed to readBytes.
    QByteArray bytes;
    // Expected columns, in the format of FixtureCase::columns.
    QStringList columns;
    // Expected rows, in the format of FixtureCase::rows.
    QStringList rows;
};

// Writes a byte-order mark, then each UTF-16 code unit in the chosen byte order; 'A' (0x41)
// becomes 41 00 little-endian and 00 41 big-endian.
QByteArray utf16(const QByteArray &utf8, bool bigEndian)
{
    const QString text = QString::fromUtf8(utf8);
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    // Iterating a QString gives code units, so a character outside the BMP would come out as its
    // two surrogate units.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        out.append(char(bigEndian ? u >> 8 : u & 0xFF));
        out.append(char(bigEndian ? u & 0xFF : u >> 8));
    }
    return out;
}

// NAME ends in character references for tab and LF, which must come out as those characters.
// PHOTO's mixed-case hex must decode. Row 2 gives only ID, so its other columns must read as NULL.
const QByteArray kPlainRows = "\t<z:row ID='1' NAME='张三&#x9;&#xa;' PHOTO='0a0B'/>\r\n\t<z:row ID='2'/>\r\n";
const QStringList kPlainColumns{"ID Integer", "NAME WideString(40)", "PHOTO Blob"};
const QStringList kPlainResult{"Unmodified ID=1 NAME='张三\\t\\n' PHOTO=0x0a0b", "Unmodified ID=2 NAME=NULL PHOTO=NULL"};

// Most cases encode the same rows differently and must give kPlainResult. OtherPrefixes swaps
// "rs:" for a \x01 placeholder first, so the "s:" replacement does not also rewrite it, and it
// puts rows in the default namespace. MinimalSchema reads a column with no datatype as Memo and
// ignores attribute C, which the schema lacks. ReferencedColumns takes top-level types in the
// order the row type references them, shown by rs:name; the unreferenced one is no column.
// LooseValues keeps the unreadable time 'oops' as text. UpdateWithoutOriginal reads each
// half-written update as an unmodified row.
const VariantCase kVariants[] = {
    {"Utf16LittleEndian", utf16(document(kPlainRows), false), kPlainColumns, kPlainResult},
    {"Utf16BigEndian", utf16(document(kPlainRows), true), kPlainColumns, kPlainResult},
    {"Utf8WithMark", "\xEF\xBB\xBF" + document(kPlainRows), kPlainColumns, kPlainResult},
    {"Declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + document(kPlainRows),
     kPlainColumns, kPlainResult},
    {"Latin1Declared", "<?xml version='1.0' encoding='ISO-8859-1'?>" + document("\t<z:row ID='1' NAME='caf\xE9'/>\r\n"),
     kPlainColumns, {"Unmodified ID=1 NAME='café' PHOTO=NULL"}},
    {"LineFeedsDoubleQuotesComments",
     QByteArray(document(kPlainRows)).replace("\r\n", "\n").replace('\'', '"').replace("<rs:data>", "<!-- rows --><rs:data>"),
     kPlainColumns, kPlainResult},
    {"OtherPrefixes",
     "<xml xmlns:x='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:t='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
     "xmlns:r='urn:schemas-microsoft-com:rowset' xmlns='#RowsetSchema'>"
         + QByteArray(kSchema).replace("rs:", "\x01").replace("s:", "x:").replace("dt:", "t:").replace("\x01", "r:")
         + "<r:data>" + QByteArray(kPlainRows).replace("z:row", "row") + "</r:data></xml>",
     kPlainColumns, kPlainResult},
    {"EmptyData", kHead + kSchema + "<rs:data/></xml>", kPlainColumns, {}},
    {"MinimalSchema",
     kHead + "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>"
             "<s:AttributeType name='A'/><s:AttributeType name='B' dt:type='i2'/><s:Extends type='rs:rowbase'/>"
             "</s:ElementType></s:Schema><rs:data><z:row A='x' B='-7' C='ignored'/></rs:data></xml>",
     {"A Memo", "B SmallInt"}, {"Unmodified A='x' B=-7"}},
    {"ReferencedColumns",
     kHead + "<s:Schema id='RowsetSchema'><s:AttributeType name='s2' rs:name='second'><s:datatype dt:type='int'/>"
             "</s:AttributeType><s:AttributeType name='s1' rs:name='first'><s:datatype dt:type='string' dt:maxLength='5'/>"
             "</s:AttributeType><s:AttributeType name='unused'/><s:ElementType name='row' content='eltOnly'>"
             "<s:attribute type='s1'/><s:attribute type='s2'/></s:ElementType></s:Schema>"
             "<rs:data><z:row s1='one' s2='2'/></rs:data></xml>",
     {"first WideString(5)", "second Integer"}, {"Unmodified first='one' second=2"}},
    {"CaseOfNamesAndValues",
     document("\t<z:row id='1' Name='n'/>\r\n").replace("dt:type='int'", "dt:type='I4'"),
     kPlainColumns, {"Unmodified ID=1 NAME='n' PHOTO=NULL"}},
    {"LooseValues",
     kHead + "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>"
             "<s:AttributeType name='N'><s:datatype dt:type='number' rs:dbtype='numeric' rs:scale='2'/></s:AttributeType>"
             "<s:AttributeType name='B'><s:datatype dt:type='boolean'/></s:AttributeType>"
             "<s:AttributeType name='D'><s:datatype dt:type='dateTime'/></s:AttributeType>"
             "<s:AttributeType name='T'><s:datatype dt:type='time'/></s:AttributeType>"
             "<s:AttributeType name='U'><s:datatype dt:type='ui8'/></s:AttributeType>"
             "</s:ElementType></s:Schema><rs:data>"
             "<z:row N='-.50' B='-1' D='2001-02-03T04:05:06.7Z' T='23:59:58' U='18446744073709551615'/>"
             "<z:row N='1E+3' B='0' D='2001-02-03' T='oops'/>"
             "</rs:data></xml>",
     {"N Bcd(18,2)", "B Boolean", "D DateTime", "T DateTime", "U LargeInt"},
     {"Unmodified N=-0.5 B=true D=2001-02-03T04:05:06.700 T=1899-12-30T23:59:58.000 U=18446744073709551615",
      "Unmodified N=1000 B=false D=2001-02-03T00:00:00.000 T='oops' U=NULL"}},
    {"UpdateWithoutOriginal",
     document("\t<rs:update><z:row ID='1' NAME='only'/></rs:update>\r\n"
              "\t<rs:update><rs:original><z:row ID='2' NAME='kept'/></rs:original></rs:update>\r\n"),
     kPlainColumns, {"Unmodified ID=1 NAME='only' PHOTO=NULL", "Unmodified ID=2 NAME='kept' PHOTO=NULL"}},
    {"HiddenColumn",
     QByteArray(document("\t<z:row ID='1' NAME='n'/>\r\n")).replace("name='ID' rs:number='1'", "name='ID' rs:number='1' rs:hidden='true'"),
     {"ID Integer hidden", "NAME WideString(40)", "PHOTO Blob"}, {"Unmodified ID=1 NAME='n' PHOTO=NULL"}},
};

// Parameterized over kVariants and named by VariantCase::name.
class XmlVariant : public ::testing::TestWithParam<VariantCase> {};

TEST_P(XmlVariant, IsReadAsAdoReadsIt)
{
    std::unique_ptr<FileResult> result;
    try {
        // readBytes throws store::Error on a file it refuses; the catch reports that message as
        // the failure.
        result = readBytes(GetParam().bytes);
    } catch (const store::Error &e) {
        FAIL() << str(e.message());
    }
    // Column names, types and the hidden marker must match as well as the values.
    EXPECT_EQ(str(columnsText(*result)), str(GetParam().columns));
    // rowsText with no focus shows every column, so each value of each row is compared.
    EXPECT_EQ(str(rowsText(*result)), str(GetParam().rows));
}

// Case names come straight from VariantCase::name, which already holds only letters.
INSTANTIATE_TEST_SUITE_P(Files, XmlVariant, ::testing::ValuesIn(kVariants),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
