// The record set rules as every page sees them: for a start state and one
// operation, the state reached, the current row, the data changes sent, the
// error raised and what the database then holds.

#include "StoreTestSupport.h"
#include "store/Errors.h"

#include <gtest/gtest.h>
#include <map>

using namespace storetest;
using store::DataSetState;

namespace {

const QString kName = QStringLiteral("姓名");

enum class Start {
    Closed,
    First,           // just opened on A, B, C: A current, at-start set
    Middle,          // B current
    LastByNext,      // C current, reached by next: at-end not yet set
    LastByLast,      // C current, reached by last: at-end set
    Empty,           // an open record set without rows
    EditUnchanged,   // editing B, nothing assigned
    EditChanged,     // editing B, name assigned "B2"
    InsertUnchanged, // appended from A, nothing assigned
    InsertChanged,   // appended from A, name assigned "N"
    EmptyInsert,     // edit on the empty record set
    EmptyInsertChanged,
    OnlyRow,         // just opened on the single row A
};

const char *startName(Start s)
{
    switch (s) {
    case Start::Closed: return "Closed";
    case Start::First: return "First";
    case Start::Middle: return "Middle";
    case Start::LastByNext: return "LastByNext";
    case Start::LastByLast: return "LastByLast";
    case Start::Empty: return "Empty";
    case Start::EditUnchanged: return "EditUnchanged";
    case Start::EditChanged: return "EditChanged";
    case Start::InsertUnchanged: return "InsertUnchanged";
    case Start::InsertChanged: return "InsertChanged";
    case Start::EmptyInsert: return "EmptyInsert";
    case Start::EmptyInsertChanged: return "EmptyInsertChanged";
    case Start::OnlyRow: return "OnlyRow";
    }
    return "?";
}

QStringList rowsFor(Start s)
{
    if (s == Start::Empty || s == Start::EmptyInsert || s == Start::EmptyInsertChanged)
        return {};
    if (s == Start::OnlyRow)
        return {QStringLiteral("A")};
    return {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
}

void bringTo(store::RecordSet &rs, Start s)
{
    switch (s) {
    case Start::Closed:
        rs.close();
        break;
    case Start::First:
    case Start::Empty:
    case Start::OnlyRow:
        break;
    case Start::Middle:
        rs.next();
        break;
    case Start::LastByNext:
        rs.next();
        rs.next();
        break;
    case Start::LastByLast:
        rs.last();
        break;
    case Start::EditUnchanged:
        rs.next();
        rs.edit();
        break;
    case Start::EditChanged:
        rs.next();
        rs.edit();
        rs.fieldByName(kName).setValue(QStringLiteral("B2"));
        break;
    case Start::InsertUnchanged:
        rs.append();
        break;
    case Start::InsertChanged:
        rs.append();
        rs.fieldByName(kName).setValue(QStringLiteral("N"));
        break;
    case Start::EmptyInsert:
        rs.edit();
        break;
    case Start::EmptyInsertChanged:
        rs.edit();
        rs.fieldByName(kName).setValue(QStringLiteral("N"));
        break;
    }
}

const std::map<std::string, std::function<void(store::RecordSet &)>> kOperations = {
    {"first", [](store::RecordSet &rs) { rs.first(); }},
    {"last", [](store::RecordSet &rs) { rs.last(); }},
    {"next", [](store::RecordSet &rs) { rs.next(); }},
    {"next2", [](store::RecordSet &rs) { rs.next(); rs.next(); }},
    {"prior", [](store::RecordSet &rs) { rs.prior(); }},
    {"append", [](store::RecordSet &rs) { rs.append(); }},
    {"edit", [](store::RecordSet &rs) { rs.edit(); }},
    {"post", [](store::RecordSet &rs) { rs.post(); }},
    {"cancel", [](store::RecordSet &rs) { rs.cancel(); }},
    {"delete", [](store::RecordSet &rs) { rs.remove(); }},
    {"close", [](store::RecordSet &rs) { rs.close(); }},
    {"leave", [](store::RecordSet &rs) { rs.checkBrowseMode(); }},
};

struct RuleCase {
    Start start;
    const char *op;
    DataSetState state;
    const char *current; // name of the current row; <null> for a new row, <none>, <closed>
    QStringList changes; // field argument of each data change, "-" for none
    const char *error;
    const char *stored;  // names in the database afterwards, in ID order
    int count;           // record count afterwards, -1 when closed
};

void PrintTo(const RuleCase &c, std::ostream *os) { *os << startName(c.start) << " + " << c.op; }

const QStringList none;
const QStringList one{QStringLiteral("-")};
const QStringList two{QStringLiteral("-"), QStringLiteral("-")};

constexpr auto Closed = DataSetState::Closed;
constexpr auto Browse = DataSetState::Browse;
constexpr auto Edit = DataSetState::Edit;
constexpr auto Insert = DataSetState::Insert;

// clang-format off
const RuleCase kRules[] = {
    // A closed record set refuses everything but close and cancel.
    {Start::Closed, "first",  Closed, "<closed>", none, "ADOQuery1: Cannot perform this operation on a closed dataset", "A,B,C", -1},
    {Start::Closed, "last",   Closed, "<closed>", none, "ADOQuery1: Cannot perform this operation on a closed dataset", "A,B,C", -1},
    {Start::Closed, "next",   Closed, "<closed>", none, "ADOQuery1: Cannot perform this operation on a closed dataset", "A,B,C", -1},
    {Start::Closed, "prior",  Closed, "<closed>", none, "ADOQuery1: Cannot perform this operation on a closed dataset", "A,B,C", -1},
    {Start::Closed, "append", Closed, "<closed>", none, "ADOQuery1: Cannot perform this operation on a closed dataset", "A,B,C", -1},
    {Start::Closed, "edit",   Closed, "<closed>", none, "ADOQuery1: Cannot perform this operation on a closed dataset", "A,B,C", -1},
    {Start::Closed, "delete", Closed, "<closed>", none, "ADOQuery1: Cannot perform this operation on a closed dataset", "A,B,C", -1},
    {Start::Closed, "post",   Closed, "<closed>", none, "ADOQuery1: Dataset not in edit or insert mode", "A,B,C", -1},
    {Start::Closed, "cancel", Closed, "<closed>", none, "", "A,B,C", -1},
    {Start::Closed, "close",  Closed, "<closed>", none, "", "A,B,C", -1},

    // Browsing from the first row, right after opening.
    {Start::First, "first",  Browse, "A", one,  "", "A,B,C", 3},
    {Start::First, "last",   Browse, "C", one,  "", "A,B,C", 3},
    {Start::First, "next",   Browse, "B", one,  "", "A,B,C", 3},
    {Start::First, "prior",  Browse, "A", none, "", "A,B,C", 3},
    {Start::First, "append", Insert, "<null>", one, "", "A,B,C", 3},
    {Start::First, "edit",   Edit,   "A", one,  "", "A,B,C", 3},
    {Start::First, "post",   Browse, "A", none, "ADOQuery1: Dataset not in edit or insert mode", "A,B,C", 3},
    {Start::First, "cancel", Browse, "A", none, "", "A,B,C", 3},
    {Start::First, "delete", Browse, "B", one,  "", "B,C", 2},
    {Start::First, "close",  Closed, "<closed>", none, "", "A,B,C", -1},

    {Start::Middle, "prior",  Browse, "A", one, "", "A,B,C", 3},
    {Start::Middle, "next",   Browse, "C", one, "", "A,B,C", 3},
    {Start::Middle, "delete", Browse, "C", one, "", "A,C", 2},

    // Next on the last row: the first press sends one data change, the next none.
    {Start::LastByNext, "next",   Browse, "C", one, "", "A,B,C", 3},
    {Start::LastByNext, "next2",  Browse, "C", one, "", "A,B,C", 3},
    {Start::LastByNext, "last",   Browse, "C", one, "", "A,B,C", 3},
    {Start::LastByNext, "prior",  Browse, "B", one, "", "A,B,C", 3},
    {Start::LastByNext, "delete", Browse, "B", one, "", "A,B", 2},
    {Start::LastByLast, "next",   Browse, "C", none, "", "A,B,C", 3},
    {Start::LastByLast, "prior",  Browse, "B", one, "", "A,B,C", 3},
    {Start::LastByLast, "first",  Browse, "A", one, "", "A,B,C", 3},

    // An empty record set: first and last still notify, next and prior do nothing.
    {Start::Empty, "first",  Browse, "<none>", one,  "", "", 0},
    {Start::Empty, "last",   Browse, "<none>", one,  "", "", 0},
    {Start::Empty, "next",   Browse, "<none>", none, "", "", 0},
    {Start::Empty, "prior",  Browse, "<none>", none, "", "", 0},
    {Start::Empty, "append", Insert, "<null>", one,  "", "", 0},
    {Start::Empty, "edit",   Insert, "<null>", one,  "", "", 0},
    {Start::Empty, "post",   Browse, "<none>", none, "ADOQuery1: Dataset not in edit or insert mode", "", 0},
    {Start::Empty, "delete", Browse, "<none>", none, "ADOQuery1: Cannot perform this operation on an empty dataset", "", 0},
    {Start::Empty, "cancel", Browse, "<none>", none, "", "", 0},

    // Leaving an unchanged edit cancels it (one data change) before the move.
    {Start::EditUnchanged, "first",  Browse, "A", two, "", "A,B,C", 3},
    {Start::EditUnchanged, "last",   Browse, "C", two, "", "A,B,C", 3},
    {Start::EditUnchanged, "next",   Browse, "C", two, "", "A,B,C", 3},
    {Start::EditUnchanged, "prior",  Browse, "A", two, "", "A,B,C", 3},
    {Start::EditUnchanged, "append", Insert, "<null>", two, "", "A,B,C", 3},
    {Start::EditUnchanged, "edit",   Edit,   "B", none, "", "A,B,C", 3},
    {Start::EditUnchanged, "post",   Browse, "B", one, "", "A,B,C", 3},
    {Start::EditUnchanged, "cancel", Browse, "B", one, "", "A,B,C", 3},
    {Start::EditUnchanged, "delete", Browse, "C", one, "", "A,C", 2},
    {Start::EditUnchanged, "close",  Closed, "<closed>", none, "", "A,B,C", -1},

    // Leaving a changed edit posts it first.
    {Start::EditChanged, "first",  Browse, "A", two, "", "A,B2,C", 3},
    {Start::EditChanged, "next",   Browse, "C", two, "", "A,B2,C", 3},
    {Start::EditChanged, "prior",  Browse, "A", two, "", "A,B2,C", 3},
    {Start::EditChanged, "append", Insert, "<null>", two, "", "A,B2,C", 3},
    {Start::EditChanged, "edit",   Edit,   "B2", none, "", "A,B,C", 3},
    {Start::EditChanged, "post",   Browse, "B2", one, "", "A,B2,C", 3},
    {Start::EditChanged, "cancel", Browse, "B", one, "", "A,B,C", 3},
    {Start::EditChanged, "delete", Browse, "C", one, "", "A,C", 2},
    {Start::EditChanged, "close",  Closed, "<closed>", none, "", "A,B,C", -1},

    // An untouched new row is dropped when leaving; the last row is current again.
    {Start::InsertUnchanged, "next",   Browse, "C", two, "", "A,B,C", 3},
    {Start::InsertUnchanged, "prior",  Browse, "B", two, "", "A,B,C", 3},
    {Start::InsertUnchanged, "first",  Browse, "A", two, "", "A,B,C", 3},
    {Start::InsertUnchanged, "last",   Browse, "C", two, "", "A,B,C", 3},
    {Start::InsertUnchanged, "append", Insert, "<null>", two, "", "A,B,C", 3},
    {Start::InsertUnchanged, "edit",   Insert, "<null>", none, "", "A,B,C", 3},
    {Start::InsertUnchanged, "post",   Browse, "<null>", one, "", "A,B,C,<null>", 4},
    {Start::InsertUnchanged, "cancel", Browse, "C", one, "", "A,B,C", 3},
    {Start::InsertUnchanged, "delete", Browse, "C", one, "", "A,B,C", 3},
    {Start::InsertUnchanged, "close",  Closed, "<closed>", none, "", "A,B,C", -1},

    // A typed new row is posted when leaving and stays current as the last row.
    {Start::InsertChanged, "next",   Browse, "N", two, "", "A,B,C,N", 4},
    {Start::InsertChanged, "prior",  Browse, "C", two, "", "A,B,C,N", 4},
    {Start::InsertChanged, "first",  Browse, "A", two, "", "A,B,C,N", 4},
    {Start::InsertChanged, "append", Insert, "<null>", two, "", "A,B,C,N", 4},
    {Start::InsertChanged, "post",   Browse, "N", one, "", "A,B,C,N", 4},
    {Start::InsertChanged, "cancel", Browse, "C", one, "", "A,B,C", 3},
    {Start::InsertChanged, "delete", Browse, "C", one, "", "A,B,C", 3},
    {Start::InsertChanged, "close",  Closed, "<closed>", none, "", "A,B,C", -1},

    // Edit on an empty record set started a new row.
    {Start::EmptyInsert, "post",   Browse, "<null>", one, "", "<null>", 1},
    {Start::EmptyInsert, "cancel", Browse, "<none>", one, "", "", 0},
    {Start::EmptyInsert, "delete", Browse, "<none>", one, "", "", 0},
    {Start::EmptyInsert, "next",   Browse, "<none>", one, "", "", 0},
    {Start::EmptyInsert, "edit",   Insert, "<null>", none, "", "", 0},
    {Start::EmptyInsertChanged, "post", Browse, "N", one, "", "N", 1},
    {Start::EmptyInsertChanged, "last", Browse, "N", two, "", "N", 1},

    // Leaving editing on its own: the pending row is posted when changed and
    // dropped when not, the current row stays; browsing changes nothing.
    {Start::Closed,             "leave", Closed, "<closed>", none, "ADOQuery1: Cannot perform this operation on a closed dataset", "A,B,C", -1},
    {Start::Middle,             "leave", Browse, "B",      none, "", "A,B,C", 3},
    {Start::Empty,              "leave", Browse, "<none>", none, "", "", 0},
    {Start::EditUnchanged,      "leave", Browse, "B",      one,  "", "A,B,C", 3},
    {Start::EditChanged,        "leave", Browse, "B2",     one,  "", "A,B2,C", 3},
    {Start::InsertUnchanged,    "leave", Browse, "C",      one,  "", "A,B,C", 3},
    {Start::InsertChanged,      "leave", Browse, "N",      one,  "", "A,B,C,N", 4},
    {Start::EmptyInsert,        "leave", Browse, "<none>", one,  "", "", 0},
    {Start::EmptyInsertChanged, "leave", Browse, "N",      one,  "", "N", 1},

    // Deleting the only row leaves the record set empty.
    {Start::OnlyRow, "delete", Browse, "<none>", one, "", "", 0},
    {Start::OnlyRow, "next2",  Browse, "A", one, "", "A", 1},
    {Start::OnlyRow, "prior",  Browse, "A", none, "", "A", 1},
    {Start::OnlyRow, "last",   Browse, "A", one, "", "A", 1},
};
// clang-format on

QString currentName(const store::RecordSet &rs)
{
    if (!rs.isOpen())
        return QStringLiteral("<closed>");
    if (rs.currentRow() < 0)
        return QStringLiteral("<none>");
    const store::Field &f = rs.fieldByName(kName);
    return f.isNull() ? QStringLiteral("<null>") : f.value().toString();
}

class CursorRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(CursorRules, StateChangesErrorsAndStoredRows)
{
    const RuleCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = makeRegister(dir, rowsFor(c.start));
    Store s(path);
    ChangeRecorder recorder;
    recorder.attach(s.rs);
    s.openWith(QStringLiteral("select * from Contact"));
    bringTo(s.rs, c.start);
    recorder.take();

    const QString error = errorOf([&] { kOperations.at(c.op)(s.rs); });

    EXPECT_EQ(str(error), c.error);
    EXPECT_EQ(int(s.rs.state()), int(c.state));
    EXPECT_EQ(str(currentName(s.rs)), c.current);
    EXPECT_EQ(recorder.take(), c.changes);
    EXPECT_EQ(str(storedNames(path)), c.stored);
    if (c.count < 0)
        EXPECT_FALSE(s.rs.isOpen());
    else
        EXPECT_EQ(s.rs.recordCount(), c.count);
}

INSTANTIATE_TEST_SUITE_P(Cases, CursorRules, ::testing::ValuesIn(kRules),
                         [](const ::testing::TestParamInfo<RuleCase> &info) {
                             return std::string(startName(info.param.start)) + "_" + info.param.op + "_"
                                  + std::to_string(info.index);
                         });

// A walk through three rows in both directions, with the end flags.
TEST(Cursor, WalksForwardAndBackWithEndFlags)
{
    QTemporaryDir dir;
    Store s(makeRegister(dir, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    s.openWith(QStringLiteral("select * from Contact"));
    struct Step {
        const char *op;
        const char *current;
        bool bof, eof;
    } const steps[] = {
        {"next", "B", false, false}, {"next", "C", false, false}, {"next", "C", false, true},
        {"prior", "B", false, false}, {"prior", "A", false, false}, {"prior", "A", true, false},
        {"last", "C", false, true},  {"first", "A", true, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.op);
        kOperations.at(step.op)(s.rs);
        EXPECT_EQ(str(currentName(s.rs)), step.current);
        EXPECT_EQ(s.rs.bof(), step.bof);
        EXPECT_EQ(s.rs.eof(), step.eof);
    }
}

// Reopening while a change is pending drops it without a message.
TEST(Cursor, ReopeningDropsAPendingChange)
{
    QTemporaryDir dir;
    const QString path = makeRegister(dir, {QStringLiteral("A")});
    Store s(path);
    s.openWith(QStringLiteral("select * from Contact"));
    s.rs.edit();
    s.rs.fieldByName(kName).setValue(QStringLiteral("changed"));
    s.openWith(QStringLiteral("select * from Contact"));
    EXPECT_EQ(s.rs.state(), DataSetState::Browse);
    EXPECT_EQ(str(currentName(s.rs)), "A");
    EXPECT_EQ(str(storedNames(path)), "A");
}

} // namespace
