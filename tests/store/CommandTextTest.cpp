// The command text a statement becomes: lines joined with CR LF, then the
// parameter scan that turns ":name" outside quotes into "?".

#include "StoreTestSupport.h"
#include "store/CommandText.h"

#include <gtest/gtest.h>

using storetest::str;

namespace {

// One scan case: label names the test instance, sql is scanned, expected is the text with each
// parameter turned into ?, and names lists the parameter names in order of appearance.
struct ScanCase {
    const char *label;
    const char *sql;
    const char *expected;
    QStringList names;
};

// Lets googletest print a failing case by its label instead of its raw bytes.
void PrintTo(const ScanCase &c, std::ostream *os) { *os << c.label; }

class ParameterScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ParameterScan, MarksParametersOutsideQuotes)
{
    const ScanCase &c = GetParam();
    QStringList names;
    // The rewritten text is returned while the names are collected through the pointer.
    const QString text = store::scanParameters(QString::fromUtf8(c.sql), &names);
    EXPECT_EQ(str(text), c.expected);
    // Per the cases, a name ends at end of text, space, CR, LF, parenthesis, comma or semicolon,
    // so "p+1" is one name and all of it leaves the text; a quoted name loses its quotes; a
    // doubled colon becomes one colon and starts no name.
    EXPECT_EQ(names, c.names);
}

// clang-format off
const ScanCase kScanCases[] = {
    {"NoColon", "select * from Contact", "select * from Contact", {}},
    {"EmptyText", "", "", {}},
    {"EndOfText", "where a = :p", "where a = ?", {"p"}},
    {"EndsAtSpace", "where a = :p and b = 1", "where a = ? and b = 1", {"p"}},
    {"EndsAtCR", "where a = :p\rand", "where a = ?\rand", {"p"}},
    {"EndsAtLF", "where a = :p\nand", "where a = ?\nand", {"p"}},
    {"EndsAtCRLF", "where a = :p\r\n", "where a = ?\r\n", {"p"}},
    {"EndsAtParen", "where a in (:p)", "where a in (?)", {"p"}},
    {"EndsAtComma", "values (:a,:b)", "values (?,?)", {"a", "b"}},
    {"EndsAtSemicolon", "where a = :p;", "where a = ?;", {"p"}},
    {"OtherPunctuationIsPartOfName", "where a=:p+1", "where a=?", {"p+1"}},
    {"DoubleColonIsOneColon", "select '12' || 'x' from t where a::b", "select '12' || 'x' from t where a:b", {}},
    {"DoubleColonBeforeParameter", "a::b = :c", "a:b = ?", {"c"}},
    {"ApostropheQuotesColon", "where 姓名 like '%%a:b%%'", "where 姓名 like '%%a:b%%'", {}},
    {"DoubleQuoteQuotesColon", "where \"a:b\" = 1", "where \"a:b\" = 1", {}},
    {"BackquoteQuotesColon", "where `a:b` = 1", "where `a:b` = 1", {}},
    {"DoubleColonInQuotesUntouched", "where a = 'x::y'", "where a = 'x::y'", {}},
    {"ParameterAfterQuotedColon", "where a = 'x:y' and b = :p", "where a = 'x:y' and b = ?", {"p"}},
    {"QuotedNameWithApostrophes", "where a = :'my name' and b", "where a = ? and b", {"my name"}},
    {"QuotedNameWithDoubleQuotes", "where a = :\"x y\"", "where a = ?", {"x y"}},
    {"QuotedNameWithBackquotes", "where a = :`p,q`)", "where a = ?)", {"p,q"}},
    {"ChineseText", "select * from Contact where 姓名 = :名字 and 性别 = '男:女'",
     "select * from Contact where 姓名 = ? and 性别 = '男:女'", {"名字"}},
    {"ChineseQuotedPattern", "select * from Contact where 住址 like '%%北京:朝阳%%'",
     "select * from Contact where 住址 like '%%北京:朝阳%%'", {}},
    {"TwoParametersOnTwoLines", "select * from t where a = :a\r\nand b = :b\r\n",
     "select * from t where a = ?\r\nand b = ?\r\n", {"a", "b"}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, ParameterScan, ::testing::ValuesIn(kScanCases),
                         [](const ::testing::TestParamInfo<ScanCase> &info) { return std::string(info.param.label); });

TEST(ParameterScan, NamesAreOptional)
{
    // Without a names list the text is rewritten the same way.
    EXPECT_EQ(str(store::scanParameters(QStringLiteral("a = :p"))), "a = ?");
}

// A NUL (which a pasted value can hold) does not end the text: what follows
// it is scanned like the rest, and protected colons after it come back single.
TEST(ParameterScan, ANulIsAnOrdinaryCharacter)
{
    const QChar nul(0);
    QStringList names;
    // The NUL inside the quoted literal is kept, and the name runs across the second NUL up to the
    // parenthesis, so "p", NUL, "q" is a single name.
    EXPECT_EQ(store::scanParameters(QStringLiteral("where a = 'x") + nul + QStringLiteral("y' and b::c = :p") + nul
                                        + QStringLiteral("q)"),
                                    &names),
              QStringLiteral("where a = 'x") + nul + QStringLiteral("y' and b:c = ?)"));
    EXPECT_EQ(names, QStringList{QStringLiteral("p") + nul + QStringLiteral("q")});

    const QString value = QStringLiteral("北京") + nul + QStringLiteral("::朝阳:");
    names.clear();
    // protectColons must let every colon survive the scan, so protecting and then scanning gives
    // the value back unchanged and finds no names.
    EXPECT_EQ(store::scanParameters(store::protectColons(value), &names), value);
    EXPECT_TRUE(names.isEmpty());
}

TEST(StatementLines, EachLineEndsWithCRLF)
{
    // An empty list gives empty text, with no line end.
    EXPECT_EQ(str(store::joinStatementLines({})), "");
    EXPECT_EQ(str(store::joinStatementLines({QStringLiteral("select * from Contact")})), "select * from Contact\r\n");
    // Every line, the last included, gets CR LF, so two lines give two line ends.
    EXPECT_EQ(str(store::joinStatementLines({QStringLiteral("select *"), QStringLiteral("from Contact")})),
              "select *\r\nfrom Contact\r\n");
    // An empty line still gets its own line end.
    EXPECT_EQ(str(store::joinStatementLines({QString(), QStringLiteral("x")})), "\r\nx\r\n");
}

} // namespace
