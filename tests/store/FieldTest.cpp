// Fields: text typed into a field converted by its kind, with the exact
// messages of a refused text; read-only fields; names matched without regard
// to case; the characters a bound edit lets through.

#include "StoreTestSupport.h"
#include "store/Errors.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

using namespace storetest;
using store::DataSetState;

namespace {

// Sets the default locale for one test and puts the previous one back.
class LocaleScope {
public:
    // previous_ is built before this body runs, so it captures the default locale that was in
    // force before setDefault replaces it.
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    // Puts back the captured locale, so a nested scope restores its enclosing scope's locale and
    // not the system one.
    ~LocaleScope() { QLocale::setDefault(previous_); }

private:
    // A default-constructed QLocale is a copy of the current default locale.
    QLocale previous_;
};

// zh_CN, whose short date format gives the year/month/day form, such as 2024/3/5, used by the
// conversion table.
const QLocale kChina(QLocale::Chinese, QLocale::China);

// One row of every kind the conversions care about, open in edit state.
class FileKindsTable : public ::testing::Test {
protected:
    // Builds table K with one column per kind the conversions care about plus one row of known
    // values. The test then opens it, so every test here starts browsing that row under zh_CN.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("kinds.db"));
        RawDb db(path, true);
        db.exec(QStringLiteral(
            "CREATE TABLE K (k INTEGER PRIMARY KEY, i INTEGER, 年龄 INT, s SMALLINT, b TINYINT, f REAL, c CURRENCY,"
            " d DATETIME, t VARCHAR(4), m MEMO, w TEXT, y YESNO);"
            "INSERT INTO K VALUES (1, 11, 12, 13, 14, 1.25, 2.5, '2020-01-02 03:04:05', 'old', 'memo', 'wide', 1);"));
        // The store opens only after the table has been created and filled, so the record set's
        // fields come from the declared types of K.
        s = std::make_unique<Store>(path);
        s->openWith(QStringLiteral("select * from K"));
    }

    // Looks the field up by name on every call, so after the record set reopens it returns the new
    // result's field.
    store::Field &field(const QString &name) { return s->rs.fieldByName(name); }

    // Declared first, so it is set up before the store opens and torn down after the store and the
    // directory are gone.
    LocaleScope locale{kChina};
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Store> s;
};

// A text assigned to one column of K, with either the value it should store or the exact refusal
// message.
struct ConversionCase {
    const char *field;
    const char *text;
    // A null QVariant here means the text must leave the field null, e.g. an empty text for a
    // number or a date.
    QVariant expected; // the value stored, when the text is accepted
    // nullptr means the text is accepted.
    const char *error; // the message, when it is refused
};

void PrintTo(const ConversionCase &c, std::ostream *os) { *os << c.field << " <- '" << c.text << "'"; }

class FileConversion : public FileKindsTable, public ::testing::WithParamInterface<ConversionCase> {};

// Integer kinds are expected to read back as qlonglong, so n builds that type and not an int.
QVariant n(qlonglong v) { return QVariant(v); }
QVariant d(double v) { return QVariant(v); }
QVariant t(const char *v) { return QVariant(QString::fromUtf8(v)); }
// The hour, minute and second default to 0, so dt(2024, 3, 5) expects midnight.
QVariant dt(int y, int mo, int day, int h = 0, int mi = 0, int sec = 0)
{
    return QVariant(QDateTime(QDate(y, mo, day), QTime(h, mi, sec)));
}
// A default QVariant, which reports isNull, as expected when an empty text clears a numeric or
// date field.
const QVariant null;

// clang-format off
const ConversionCase kConversions[] = {
    // 32-bit integers
    {"i", "42", n(42), nullptr},
    {"i", "-7", n(-7), nullptr},
    {"i", "+8", n(8), nullptr},
    {"i", "2147483647", n(2147483647), nullptr},
    {"i", "", null, nullptr},
    {"i", "abc", {}, "'abc' is not a valid integer value for field 'i'"},
    {"i", "1-", {}, "'1-' is not a valid integer value for field 'i'"},
    {"i", "1.5", {}, "'1.5' is not a valid integer value for field 'i'"},
    {"i", "2147483648", {}, "'2147483648' is not a valid integer value for field 'i'"},
    {"年龄", "十八", {}, "'十八' is not a valid integer value for field '年龄'"},
    // 16-bit integers, signed and unsigned
    {"s", "32767", n(32767), nullptr},
    {"s", "-32768", n(-32768), nullptr},
    {"s", "", null, nullptr},
    {"s", "32768", {}, "32768 is not a valid value for field 's'. The allowed range is -32768 to 32767"},
    {"s", "-32769", {}, "-32769 is not a valid value for field 's'. The allowed range is -32768 to 32767"},
    {"s", "1000000", {}, "1000000 is not a valid value for field 's'. The allowed range is -32768 to 32767"},
    {"s", "x1", {}, "'x1' is not a valid integer value for field 's'"},
    {"b", "65535", n(65535), nullptr},
    {"b", "65536", {}, "65536 is not a valid value for field 'b'. The allowed range is 0 to 65535"},
    {"b", "-1", {}, "-1 is not a valid value for field 'b'. The allowed range is 0 to 65535"},
    // floating point and fixed-point decimals
    {"f", "1.5", d(1.5), nullptr},
    {"f", "-2.5e3", d(-2500), nullptr},
    {"f", "7", d(7), nullptr},
    {"f", "", null, nullptr},
    {"f", "1.2.3", {}, "'1.2.3' is not a valid floating point value for field 'f'"},
    {"f", "abc", {}, "'abc' is not a valid floating point value for field 'f'"},
    {"c", "12.34", d(12.34), nullptr},
    {"c", "", null, nullptr},
    {"c", "十二", {}, "'十二' is not a valid floating point value for field 'c'"},
    // date and time, in the short formats of the locale (zh_CN: 2024/3/5)
    {"d", "2024/3/5 10:20:30", dt(2024, 3, 5, 10, 20, 30), nullptr},
    {"d", "2024/3/5", dt(2024, 3, 5), nullptr},
    {"d", "", null, nullptr},
    {"d", "昨天", {}, "'昨天' is not a valid date and time"},
    {"d", "2024/13/5", {}, "'2024/13/5' is not a valid date and time"},
    {"d", "2024/2/30 10:00:00", {}, "'2024/2/30 10:00:00' is not a valid date and time"},
    // text kinds: cut to the defined size, an empty text stays an empty text
    {"t", "abcdef", t("abcd"), nullptr},
    {"t", "张三丰收了", t("张三丰收"), nullptr},
    {"t", "ab", t("ab"), nullptr},
    {"t", "abc😀", t("abc"), nullptr},   // never half of a character made of two UTF-16 units
    {"t", "ab😀c", t("ab😀"), nullptr},
    {"t", "", t(""), nullptr},
    {"w", "a text longer than any size given", t("a text longer than any size given"), nullptr},
    {"m", "", t(""), nullptr},
};
// clang-format on

TEST_P(FileConversion, StoresTheValueOrRefusesWithTheExactMessage)
{
    // Starts editing and records the field's old value, then drains the recorder so that only the
    // data changes of the assignment are compared.
    const ConversionCase &c = GetParam();
    ChangeRecorder recorder;
    recorder.attach(s->rs);
    s->rs.edit();
    store::Field &f = field(QString::fromUtf8(c.field));
    const QVariant before = f.value();
    recorder.take();

    QString error;
    // A ConversionError gives its message. Any other exception is recorded as a failure and leaves
    // error empty, so it cannot pass as a refusal.
    try {
        f.setAsString(QString::fromUtf8(c.text));
    } catch (const store::ConversionError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        ADD_FAILURE() << "not a conversion error: " << e.what();
    }

    // A refused text must leave the value, the modified flag and the data changes as they were.
    if (c.error) {
        EXPECT_EQ(str(error), c.error);
        EXPECT_EQ(f.value(), before) << "a refused text changes nothing";
        EXPECT_FALSE(s->rs.modified());
        EXPECT_TRUE(recorder.take().isEmpty());
        return;
    }
    EXPECT_EQ(str(error), "");
    // Nullness is checked on its own as well as the value, so a null field and an empty value are
    // told apart.
    EXPECT_EQ(f.isNull(), c.expected.isNull());
    EXPECT_EQ(f.value(), c.expected);
    // An accepted text sends exactly one data change, naming the assigned field.
    EXPECT_EQ(recorder.take(), QStringList{f.name()});

    // The value survives the trip through the database.
    s->rs.post();
    // Reopening reads the row back from the file, so the expected value must also be what the
    // database stores.
    s->openWith(QStringLiteral("select * from K"));
    store::Field &reread = field(QString::fromUtf8(c.field));
    EXPECT_EQ(reread.isNull(), c.expected.isNull());
    EXPECT_EQ(reread.value(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileConversion, ::testing::ValuesIn(kConversions),
                         [](const ::testing::TestParamInfo<ConversionCase> &info) {
                             // The one non-ASCII column name is replaced by "age", because gtest
                             // names allow only ASCII letters, digits and underscores; the index
                             // keeps names unique.
                             std::string name = info.param.field;
                             if (name == "年龄")
                                 name = "age";
                             return name + "_" + std::to_string(info.index);
                         });

// What a field shows for editing reads back as the same value, also in
// locales whose short date has a two-digit year or whose decimal separator
// is a comma.
TEST_F(FileKindsTable, EditTextReadsBackAsTheSameValue)
{
    // Per the comment above, these cover a two-digit short year and a comma decimal separator.
    // Each LocaleScope in the loop is restored before the next locale is set.
    const QLocale locales[] = {kChina, QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedKingdom)};
    for (const QLocale &l : locales) {
        LocaleScope scope(l);
        for (const char *name : {"d", "f", "c", "i", "s"}) {
            store::Field &f = field(QString::fromUtf8(name));
            SCOPED_TRACE(str(l.name() + QLatin1Char(' ') + f.name() + QStringLiteral(": ") + f.editText()));
            // editText parsed back by valueFromText must equal the stored value; e.g. for "f",
            // 1.25 shown as "1,25" in German must parse back to 1.25.
            EXPECT_EQ(f.valueFromText(f.editText()), f.value());
        }
    }
}

TEST_F(FileKindsTable, NumbersAndDatesShowInTheLocalesFormat)
{
    // Shown under the fixture's zh_CN locale.
    EXPECT_EQ(str(field(QStringLiteral("d")).displayText()), "2020/1/2 03:04:05");
    EXPECT_EQ(str(field(QStringLiteral("f")).displayText()), "1.25");
    {
        // German only inside this block; at its closing brace the scope puts zh_CN back for the
        // checks below.
        LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(str(field(QStringLiteral("f")).displayText()), "1,25");
        // Edit state is needed here, because assigning while browsing is refused.
        s->rs.edit();
        field(QStringLiteral("f")).setAsString(QStringLiteral("3,5"));
        EXPECT_EQ(field(QStringLiteral("f")).value(), QVariant(3.5));
        // In German the dot is not the decimal separator, so "3.5" is refused while "3,5" was read
        // as 3.5.
        EXPECT_EQ(str(errorOf([&] { field(QStringLiteral("f")).setAsString(QStringLiteral("3.5")); })),
                  "'3.5' is not a valid floating point value for field 'f'");
    }
    EXPECT_EQ(str(field(QStringLiteral("i")).displayText()), "11");
    // A memo field shows a placeholder in place of its text.
    EXPECT_EQ(str(field(QStringLiteral("m")).displayText()), "(MEMO)");
}

// Assigning outside edit and insert state is refused with the record set's
// name in front; nothing changes.
TEST_F(FileKindsTable, AssigningWhileBrowsingIsRefused)
{
    // The value, text and clear routes are each tried on their own, and each must fail in browse
    // state.
    for (auto assign : std::initializer_list<std::function<void()>>{
             [&] { field(QStringLiteral("i")).setValue(5); },
             [&] { field(QStringLiteral("i")).setAsString(QStringLiteral("5")); },
             [&] { field(QStringLiteral("i")).clear(); },
         }) {
        EXPECT_EQ(str(errorOf(assign)), "ADOQuery1: Dataset not in edit or insert mode");
        EXPECT_EQ(s->rs.state(), DataSetState::Browse);
        // 11 is the value the fixture's row holds.
        EXPECT_EQ(field(QStringLiteral("i")).value(), QVariant(qlonglong(11)));
    }
}

// ---- read-only fields and field names ------------------------------------------

class ContactFields : public ::testing::Test {
protected:
    // Uses the shared Contact register with one row, so the only ID is 1.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = makeRegister(dir, {QStringLiteral("张三")});
        s = std::make_unique<Store>(path);
        s->openWith(QStringLiteral("select * from Contact"));
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Store> s;
};

TEST_F(ContactFields, TheAutoIncrementIdCannotBeModified)
{
    ChangeRecorder recorder;
    recorder.attach(s->rs);
    // The ID is first tried while editing, then on an appended row. The cancel at the end of each
    // pass returns to browse, so the next pass can start.
    for (const bool insert : {false, true}) {
        if (insert)
            s->rs.append();
        else
            s->rs.edit();
        store::Field &id = s->rs.fieldByName(QStringLiteral("ID"));
        EXPECT_TRUE(id.isReadOnly());
        EXPECT_FALSE(id.canModify());
        const QVariant before = id.value();
        recorder.take();
        // All three routes give this message, without the record set's name in front, unlike an
        // assignment made while browsing.
        EXPECT_EQ(str(errorOf([&] { id.setValue(99); })), "Field 'ID' cannot be modified");
        EXPECT_EQ(str(errorOf([&] { id.setAsString(QStringLiteral("99")); })), "Field 'ID' cannot be modified");
        EXPECT_EQ(str(errorOf([&] { id.clear(); })), "Field 'ID' cannot be modified");
        EXPECT_EQ(id.value(), before);
        EXPECT_FALSE(s->rs.modified());
        EXPECT_TRUE(recorder.take().isEmpty());
        s->rs.cancel();
    }
    // The file still holds only ID 1, so neither the refused assignments nor the cancelled append
    // wrote anything.
    EXPECT_EQ(RawDb(path).column(QStringLiteral("SELECT ID FROM Contact")), QStringList{QStringLiteral("1")});
}

TEST_F(ContactFields, NamesMatchWithoutRegardToCase)
{
    struct NameCase {
        const char *asked;
        const char *found; // nullptr: not found
    } const cases[] = {
        {"QQ", "QQ"},   {"qq", "QQ"},  {"Qq", "QQ"},  {"id", "ID"},  {"iD", "ID"},
        {"姓名", "姓名"}, {"照片", "照片"}, {"nope", nullptr}, {" 姓名", nullptr}, {"姓名 ", nullptr}, {"", nullptr},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.asked);
        const QString asked = QString::fromUtf8(c.asked);
        if (c.found) {
            EXPECT_EQ(str(s->rs.fieldByName(asked).name()), c.found);
            // findField returns the same field that fieldByName does, and gives nullptr where
            // fieldByName raises.
            EXPECT_EQ(s->rs.findField(asked), &s->rs.fieldByName(asked));
        } else {
            // Names are not trimmed: a leading or trailing space, or an empty name, finds nothing
            // and raises with the record set's name.
            EXPECT_EQ(str(errorOf([&] { s->rs.fieldByName(asked); })),
                      "ADOQuery1: Field '" + std::string(c.asked) + "' not found");
            EXPECT_EQ(s->rs.findField(asked), nullptr);
        }
    }
}

TEST_F(ContactFields, TheFirstOfTwoMatchingNamesWins)
{
    // The two columns are given different values so the test can tell which one a lookup returned.
    RawDb(path).exec(QStringLiteral("UPDATE Contact SET 昵称 = '小张'"));
    // The two aliases differ only in case, so a case-blind lookup matches both.
    s->openWith(QStringLiteral("select 昵称 as name, 姓名 as NAME from Contact"));
    ASSERT_EQ(s->rs.fieldCount(), 2);
    // Any spelling resolves to field 0, the earlier column.
    EXPECT_EQ(&s->rs.fieldByName(QStringLiteral("Name")), &s->rs.field(0));
    // Even the exact spelling of the second alias returns the first column's value, so the second
    // column cannot be reached by name.
    EXPECT_EQ(str(s->rs.fieldByName(QStringLiteral("NAME")).value().toString()), "小张");
}

TEST_F(ContactFields, AClosedRecordSetHasNoFields)
{
    s->rs.close();
    // Closing drops the fields, so a lookup that worked while open now raises.
    EXPECT_EQ(s->rs.fieldCount(), 0);
    EXPECT_EQ(str(errorOf([&] { s->rs.fieldByName(QStringLiteral("姓名")); })), "ADOQuery1: Field '姓名' not found");
}

// ---- the characters a bound edit lets through ----------------------------------

struct CharacterCase {
    const char *field;
    const char *accepted;
    const char *refused;
};

// Each kind lets through only characters that can appear in its text; the refused lists include
// the separators that belong to other kinds.
TEST_F(FileKindsTable, AcceptsCharactersByKind)
{
    // clang-format off
    const CharacterCase cases[] = {
        {"i", "0123456789+-", "a.,eE /x中"},
        {"k", "0123456789+-", "a.e"},
        {"s", "0123456789+-", "a.e"},
        {"b", "0123456789+-", "a.e"},
        {"f", "0123456789+-.eE", "a,x /中"},
        {"c", "0123456789+-.", "eE,a"},
        {"d", "0123456789/:- a中", ""},
        {"t", "aZ9 .,-中文", ""},
        {"m", "aZ9 .,-中", ""},
        {"y", "TtFf1", ""},
    };
    // clang-format on
    auto check = [this](const CharacterCase &c) {
        // Every accepted and every refused character is checked one by one, and a failure names
        // the field and the character.
        const store::Field &f = field(QString::fromUtf8(c.field));
        for (const QChar ch : QString::fromUtf8(c.accepted))
            EXPECT_TRUE(f.acceptsCharacter(ch)) << c.field << " refuses '" << str(QString(ch)) << "'";
        for (const QChar ch : QString::fromUtf8(c.refused))
            EXPECT_FALSE(f.acceptsCharacter(ch)) << c.field << " accepts '" << str(QString(ch)) << "'";
    };
    for (const CharacterCase &c : cases)
        check(c);

    // The decimal separator is the locale's.
    LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    // Under German the comma replaces the dot as the decimal separator for float and currency, and
    // integers accept neither.
    check({"f", "0123456789+-,eE", ".a"});
    check({"c", "0123456789+-,", ".eE"});
    check({"i", "0123456789+-", ".,"});
}

} // namespace
