// Writing rows back: which columns a post writes, defaults of new rows, what
// a failed post keeps, and rows that another program changed meanwhile.

#include "StoreTestSupport.h"
#include "store/Errors.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace storetest;
using store::DataSetState;

namespace {

// Column names of the SET list of an UPDATE, or of the column list of an INSERT.
QStringList writtenColumns(const QString &sql)
{
    QStringList names;
    // The lazy .*? stops at the first WHERE, so only the SET list is captured and the condition is
    // not.
    static const QRegularExpression set(QStringLiteral(R"(\bSET\s+(.*?)\s+WHERE\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
    // Anchored at the start of the statement, this captures the text between the first parenthesis
    // after the table name and the next closing one.
    static const QRegularExpression insert(QStringLiteral(R"(^\s*INSERT\s+INTO\s+\S+\s*\(([^)]*)\))"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The SET pattern is tried first and the INSERT pattern only if it fails. For example, UPDATE
    // T SET "c" = ?, "a" = ? WHERE id = ? captures "c" = ?, "a" = ?, which gives c and a. INSERT
    // INTO T (a, note) VALUES (?, ?) captures a, note. An UPDATE with no WHERE matches neither
    // pattern, so the list comes back empty.
    auto match = set.match(sql);
    if (!match.hasMatch())
        match = insert.match(sql);
    if (!match.hasMatch())
        return names;
    // The name is the text before the first '=' of each piece. INSERT pieces have no '=', so
    // section() returns the whole piece.
    for (const QString &part : match.captured(1).split(QLatin1Char(','))) {
        QString column = part.section(QLatin1Char('='), 0, 0).trimmed();
        // A name quoted with ", ` or [ loses its first and last character. The size check leaves a
        // one-letter name such as a as it is.
        if (column.size() > 1 && QStringLiteral("\"`[").contains(column.front()))
            column = column.mid(1, column.size() - 2);
        names << column;
    }
    return names;
}

// Each test gets a new database in its own temporary directory, holding the one row a1, b1, c1,
// and a Store opened on every column of T. The trigger aborts any UPDATE that names b, so a post
// that rewrote b unchanged would fail. This is how the tests see that untouched columns are left
// out.
class PostTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test at once if no temporary directory could be made.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("t.db"));
        RawDb db(path, true);
        // The defaults of city, n and note are what the insert test expects to see after a post
        // that did not name those columns.
        db.exec(QStringLiteral(
            "CREATE TABLE T (id INTEGER PRIMARY KEY AUTOINCREMENT, a TEXT, b TEXT, c TEXT,"
            " city TEXT DEFAULT '北京', n INTEGER DEFAULT 7, note TEXT DEFAULT 'none');"
            // Another program's trigger: writing b at all is refused.
            "CREATE TRIGGER keep_b BEFORE UPDATE OF b ON T BEGIN SELECT RAISE(ABORT, 'b is kept'); END;"
            "INSERT INTO T (a, b, c) VALUES ('a1', 'b1', 'c1');"));
        // The Store is opened only after the schema exists, so its record set has all seven
        // columns of T.
        s = std::make_unique<Store>(path);
        s->openWith(QStringLiteral("select * from T"));
    }

    // The returned reference is used again after post, so the tests depend on a field staying the
    // same object across a post.
    store::Field &field(const char *name) { return s->rs.fieldByName(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Store> s;
};

// Only the fields given a value are written, in the order of their first
// change: a column nobody touched keeps what another program put there.
TEST_F(PostTable, EditWritesOnlyChangedColumnsInOrderOfFirstChange)
{
    // The log is created after openWith, so it holds only the statements issued by the edit and
    // post below.
    StatementLog log(s->connection);
    s->rs.edit();
    field("c").setValue(QStringLiteral("c2"));
    field("a").setValue(QStringLiteral("a2"));
    // c is changed twice but stays first in the SET list, where its first change put it. The value
    // written is the last one, c3.
    field("c").setValue(QStringLiteral("c3"));
    s->rs.post();

    // Exactly one UPDATE is expected; on failure every logged statement is printed.
    const QStringList updates = log.starting(QStringLiteral("UPDATE"));
    ASSERT_EQ(updates.size(), 1) << str(log.all().join(QLatin1Char('\n')));
    EXPECT_EQ(writtenColumns(updates.first()), (QStringList{QStringLiteral("c"), QStringLiteral("a")}))
        << str(updates.first());
    RawDb db(path);
    // b is still b1, and since the trigger would have aborted any UPDATE naming b, this also shows
    // b was not written.
    EXPECT_EQ(db.column(QStringLiteral("SELECT a || '|' || b || '|' || c FROM T")), QStringList{QStringLiteral("a2|b1|c3")});
    EXPECT_EQ(str(field("c").value().toString()), "c3");
}

TEST_F(PostTable, EditWithoutChangesWritesNothing)
{
    StatementLog log(s->connection);
    s->rs.edit();
    s->rs.post();
    EXPECT_TRUE(log.starting(QStringLiteral("UPDATE")).isEmpty()) << str(log.all().join(QLatin1Char('\n')));
    // A post with nothing changed still returns the record set to Browse.
    EXPECT_EQ(s->rs.state(), DataSetState::Browse);
}

// A new row leaves the columns it was not given to the database's defaults;
// a column cleared on purpose is written as null.
TEST_F(PostTable, InsertLeavesUnassignedColumnsToDefaults)
{
    StatementLog log(s->connection);
    s->rs.append();
    field("a").setValue(QStringLiteral("new"));
    // Clearing note marks it as given a value, so it is written as null, unlike b, c, city and n,
    // which were never touched.
    field("note").clear();
    s->rs.post();

    const QStringList inserts = log.starting(QStringLiteral("INSERT"));
    ASSERT_EQ(inserts.size(), 1);
    EXPECT_EQ(writtenColumns(inserts.first()), (QStringList{QStringLiteral("a"), QStringLiteral("note")}))
        << str(inserts.first());
    // The record set shows the row as the database now holds it.
    EXPECT_EQ(str(field("city").value().toString()), "北京");
    // These values were never sent, so the record set must hold the row as the database stored it
    // after the insert.
    EXPECT_EQ(field("n").value().toLongLong(), 7);
    EXPECT_TRUE(field("note").isNull());
    EXPECT_TRUE(field("b").isNull());
    RawDb db(path);
    EXPECT_EQ(db.column(QStringLiteral("SELECT city || '|' || n || '|' || ifnull(note, '<null>') FROM T WHERE a = 'new'")),
              QStringList{QStringLiteral("北京|7|<null>")});
}

TEST_F(PostTable, ClearingAFieldWritesNull)
{
    s->rs.edit();
    // The field reads as null right away, before any post.
    field("a").clear();
    EXPECT_TRUE(field("a").isNull());
    s->rs.post();
    // column() is expected to give a null cell as the text <null>.
    EXPECT_EQ(RawDb(path).column(QStringLiteral("SELECT a FROM T")), QStringList{QStringLiteral("<null>")});
}

// After post the appended row shows the ID the database gave it and stays
// current as the last row, even when the append started from the first row.
TEST(PostAppend, NewRowShowsItsIdAndStaysCurrentAsLastRow)
{
    QTemporaryDir dir;
    // The register holds three rows, so the appended row is expected to get ID 4.
    const QString path = makeRegister(dir, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    Store s(path);
    ChangeRecorder recorder;
    recorder.attach(s.rs);
    s.openWith(QStringLiteral("select * from Contact"));
    s.rs.append();
    // The ID is null until the database assigns one at post.
    EXPECT_TRUE(s.rs.fieldByName(QStringLiteral("ID")).isNull());
    s.rs.fieldByName(QStringLiteral("姓名")).setValue(QStringLiteral("D"));
    // take() empties what has been recorded, so the check after post sees only what post itself
    // caused: a single entry, recorded as "-".
    recorder.take();
    s.rs.post();
    EXPECT_EQ(recorder.take(), QStringList{QStringLiteral("-")});

    const qlonglong id = RawDb(path).scalar(QStringLiteral("SELECT ID FROM Contact WHERE 姓名 = 'D'")).toLongLong();
    EXPECT_EQ(id, 4);
    EXPECT_EQ(s.rs.fieldByName(QStringLiteral("ID")).value().toLongLong(), id);
    EXPECT_EQ(s.rs.recordCount(), 4);
    // Rows count from zero, so row 3 is the fourth and last row, where D now stands.
    EXPECT_EQ(s.rs.currentRow(), 3);
    // next on the last row sets eof without moving away from D.
    s.rs.next();
    EXPECT_EQ(str(s.rs.fieldByName(QStringLiteral("姓名")).value().toString()), "D");
    EXPECT_TRUE(s.rs.eof());
    s.rs.prior();
    EXPECT_EQ(str(s.rs.fieldByName(QStringLiteral("姓名")).value().toString()), "C");
}

// ---- a post the database refuses ------------------------------------------------

struct RefusedPostCase {
    const char *label;
    bool insert;          // append a row, else edit the first one
    const char *field;    // the field given the refused value
    // A null value on an insert case means the field is left unassigned rather than set to null.
    QVariant bad;
    const char *how;      // "post", or "next" (leaving editing posts)
    const char *expected; // the provider's text
    QVariant fix;         // the corrected value
};

// gtest prints a failing parameter through this, showing its label instead of raw bytes.
void PrintTo(const RefusedPostCase &c, std::ostream *os) { *os << c.label; }

class RefusedPost : public ::testing::TestWithParam<RefusedPostCase> {};

TEST_P(RefusedPost, KeepsStateAndValuesAndPostsAfterCorrection)
{
    const RefusedPostCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.db"));
    {
        // Both rows satisfy every constraint, so only the case's own value can make the post fail.
        RawDb db(path, true);
        db.exec(QStringLiteral("CREATE TABLE R (id INTEGER PRIMARY KEY, name TEXT NOT NULL, age INTEGER CHECK (age >= 0),"
                               " code TEXT UNIQUE);"
                               "INSERT INTO R (name, age, code) VALUES ('first', 30, 'F1');"
                               "INSERT INTO R (name, age, code) VALUES ('second', 40, 'S2');"));
    }
    Store s(path);
    s.openWith(QStringLiteral("select * from R"));
    ChangeRecorder recorder;
    recorder.attach(s.rs);
    // quote() keeps nulls apart from text, so this snapshot shows any change at all to the stored
    // rows.
    const QString stored = RawDb(path).column(QStringLiteral("SELECT quote(name)||quote(age)||quote(code) FROM R")).join(QLatin1Char(';'));
    if (c.insert) {
        // The other required-looking column gets a good value, so the new row
        // counts as changed and only the case's own value is wrong.
        s.rs.append();
        if (QString::fromUtf8(c.field) == QStringLiteral("name"))
            s.rs.fieldByName(QStringLiteral("age")).setValue(qlonglong(5));
        else
            s.rs.fieldByName(QStringLiteral("name")).setValue(QStringLiteral("third"));
    } else {
        s.rs.edit();
    }
    store::Field &f = s.rs.fieldByName(QString::fromUtf8(c.field));
    // On an insert with a null bad value, setValue is skipped and the field stays unassigned. On
    // an edit, the null is set, which clears the field.
    if (!c.bad.isNull() || !c.insert)
        f.setValue(c.bad);
    // The state and row are captured after the changes, so a failed post must leave both exactly
    // as they were.
    const DataSetState state = s.rs.state();
    const int row = s.rs.currentRow();
    recorder.take();

    QString error;
    try {
        // Moving with next while editing posts the row first, so the refusal must surface from
        // next.
        if (QByteArray(c.how) == "next")
            s.rs.next();
        else
            s.rs.post();
    } catch (const store::ProviderError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        // Any other exception counts as a failure, and error stays empty, so the message check
        // fails too.
        ADD_FAILURE() << "not a provider error: " << e.what();
    }
    EXPECT_EQ(str(error), c.expected);
    EXPECT_EQ(s.rs.state(), state);
    EXPECT_EQ(s.rs.currentRow(), row);
    EXPECT_EQ(f.value(), c.bad) << "the typed value is kept";
    EXPECT_TRUE(s.rs.modified());
    // The count is 2 in every case, so a row being appended is not counted until it is posted.
    EXPECT_EQ(s.rs.recordCount(), 2);
    // A refused post must leave no notification behind.
    EXPECT_TRUE(recorder.take().isEmpty());
    EXPECT_EQ(RawDb(path).column(QStringLiteral("SELECT quote(name)||quote(age)||quote(code) FROM R")).join(QLatin1Char(';')),
              stored);

    f.setValue(c.fix);
    // errorOf gives empty text when the call throws nothing.
    EXPECT_EQ(str(errorOf([&] { s.rs.post(); })), "");
    EXPECT_EQ(s.rs.state(), DataSetState::Browse);
    EXPECT_EQ(f.value(), c.fix);
    // The id is read from the record set, so for inserts this is the new row's ID. The QVariant
    // from scalar must match the fix in type as well as value.
    EXPECT_EQ(RawDb(path).scalar(QStringLiteral("SELECT %1 FROM R WHERE id = %2")
                                     .arg(QString::fromUtf8(c.field))
                                     .arg(s.rs.fieldByName(QStringLiteral("id")).value().toLongLong())),
              c.fix);
}

// clang-format off
const RefusedPostCase kRefusedPosts[] = {
    {"InsertWithoutRequiredValue", true, "name", QVariant(), "post", "NOT NULL constraint failed: R.name", QVariant(QStringLiteral("third"))},
    {"InsertFailingCheck", true, "age", QVariant(qlonglong(-1)), "post", "CHECK constraint failed: age >= 0", QVariant(qlonglong(1))},
    {"EditFailingCheck", false, "age", QVariant(qlonglong(-5)), "post", "CHECK constraint failed: age >= 0", QVariant(qlonglong(31))},
    {"EditDuplicateCode", false, "code", QVariant(QStringLiteral("S2")), "post", "UNIQUE constraint failed: R.code", QVariant(QStringLiteral("F9"))},
    {"EditClearingRequiredValue", false, "name", QVariant(), "post", "NOT NULL constraint failed: R.name", QVariant(QStringLiteral("renamed"))},
    {"LeavingEditFailingCheck", false, "age", QVariant(qlonglong(-2)), "next", "CHECK constraint failed: age >= 0", QVariant(qlonglong(32))},
    {"LeavingInsertWithoutRequiredValue", true, "name", QVariant(), "next", "NOT NULL constraint failed: R.name", QVariant(QStringLiteral("fourth"))},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, RefusedPost, ::testing::ValuesIn(kRefusedPosts),
                         [](const ::testing::TestParamInfo<RefusedPostCase> &info) {
                             return std::string(info.param.label);
                         });

// ---- rows another program changed after they were read ---------------------------

struct ConflictCase {
    const char *label;
    const char *otherProgram; // what the second connection does to row B
    bool remove;              // delete row B, else edit and post it
    const char *expected;
    const char *storedAfter;  // name and address of every row
};

void PrintTo(const ConflictCase &c, std::ostream *os) { *os << c.label; }

class Conflict : public ::testing::TestWithParam<ConflictCase> {};

// The store reads A, B and C and moves to B. A second connection then changes or deletes B before
// the store writes it.
TEST_P(Conflict, FailsWithTheProvidersTextAndChangesNothing)
{
    const ConflictCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = makeRegister(dir, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    Store s(path);
    s.openWith(QStringLiteral("select * from Contact"));
    s.rs.next(); // B
    // This RawDb is a temporary on its own connection, and it is gone once this statement ends.
    RawDb(path).exec(QString::fromUtf8(c.otherProgram));

    QString error;
    // A refused delete leaves the record set in Browse, and a refused update leaves it in Edit.
    const DataSetState before = c.remove ? DataSetState::Browse : DataSetState::Edit;
    try {
        if (c.remove) {
            s.rs.remove();
        } else {
            s.rs.edit();
            s.rs.fieldByName(QStringLiteral("姓名")).setValue(QStringLiteral("B2"));
            s.rs.post();
        }
    } catch (const store::ProviderError &e) {
        error = e.message();
    }
    EXPECT_EQ(str(error), c.expected);
    EXPECT_EQ(s.rs.state(), before);
    // Even when the other program deleted B, the record set still has three rows and stays on B.
    EXPECT_EQ(s.rs.recordCount(), 3);
    EXPECT_EQ(s.rs.currentRow(), 1);
    // Each row is written as name/address/photo length, with empty text for null. For example,
    // B//4 is row B with no address and a 4-byte photo.
    EXPECT_EQ(str(RawDb(path)
                      .column(QStringLiteral("SELECT 姓名 || '/' || ifnull(住址, '') || '/' || ifnull(length(照片), '') "
                                             "FROM Contact ORDER BY ID"))
                      .join(QLatin1Char(','))),
              c.storedAfter);
    // Only the edit case has a change that can be cancelled.
    if (!c.remove) {
        // Cancelling shows the row as it was read.
        s.rs.cancel();
        EXPECT_EQ(str(s.rs.fieldByName(QStringLiteral("姓名")).value().toString()), "B");
    }
}

// A change by the other program to the address or photo blocks an update of the name. So the row
// is located by more than its key and the column being changed.
const char *const kUpdateConflict =
    "Row cannot be located for updating. Some values may have been changed since it was last read";
const char *const kDeleteConflict =
    "Row cannot be located for deleting. Some values may have been changed since it was last read";

// clang-format off
const ConflictCase kConflicts[] = {
    {"UpdateAfterOtherChangedAnotherColumn", "UPDATE Contact SET 住址 = '上海' WHERE 姓名 = 'B'", false, kUpdateConflict, "A//,B/上海/,C//"},
    {"UpdateAfterOtherChangedTheSameColumn", "UPDATE Contact SET 姓名 = 'Bx' WHERE 姓名 = 'B'", false, kUpdateConflict, "A//,Bx//,C//"},
    {"UpdateAfterOtherAddedAPhoto", "UPDATE Contact SET 照片 = x'FFD8FFE0' WHERE 姓名 = 'B'", false, kUpdateConflict, "A//,B//4,C//"},
    {"UpdateAfterOtherDeleted", "DELETE FROM Contact WHERE 姓名 = 'B'", false, kUpdateConflict, "A//,C//"},
    {"DeleteAfterOtherChanged", "UPDATE Contact SET 住址 = '上海' WHERE 姓名 = 'B'", true, kDeleteConflict, "A//,B/上海/,C//"},
    {"DeleteAfterOtherDeleted", "DELETE FROM Contact WHERE 姓名 = 'B'", true, kDeleteConflict, "A//,C//"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, Conflict, ::testing::ValuesIn(kConflicts),
                         [](const ::testing::TestParamInfo<ConflictCase> &info) { return std::string(info.param.label); });

// Rows another program added after the record set was read do not disturb it.
TEST(ConflictFree, AnotherProgramsNewRowDoesNotBlockUpdates)
{
    QTemporaryDir dir;
    const QString path = makeRegister(dir, {QStringLiteral("A")});
    Store s(path);
    s.openWith(QStringLiteral("select * from Contact"));
    // The row is added by a separate connection after the record set was read.
    RawDb(path).insertContact(QStringLiteral("Z"));
    s.rs.edit();
    s.rs.fieldByName(QStringLiteral("姓名")).setValue(QStringLiteral("A2"));
    s.rs.post();
    EXPECT_EQ(str(storedNames(path)), "A2,Z");
    // The record set is not reread, so Z does not appear in it and the count stays 1.
    EXPECT_EQ(s.rs.recordCount(), 1);
}

} // namespace
