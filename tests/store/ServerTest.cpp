// What only a register on a server has: its column types, start-up failures
// of a server, two desks on one register, a connection lost while running,
// and copying a register file to the server. Plus the LIKE table, which runs
// on both stores with the same expectations.

#include "StoreTestSupport.h"
#include "store/Errors.h"
#include "store/MyDataModule.h"
#include "store/RegisterFile.h"
#include "store/RegisterLocation.h"
#include "store/postgres/PgConnection.h"
#include "store/postgres/PgRegister.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace storetest;
using store::DataSetState;
using store::FieldKind;

namespace {

QString serverRegister(const QTemporaryDir &dir, const QStringList &names = {}) { return makeRegister(dir, names); }

// ---- column types ----------------------------------------------------------------

TEST(ServerTypes, KindsSizesAndValues)
{
    QTemporaryDir dir;
    // An empty file name is passed on purpose: on the server this is a new empty schema, and the
    // test creates its own table T in it.
    const QString info = freshDatabase(dir, QString());
    // Both statements go in one call; on the server PQexec runs semicolon-separated commands
    // together when there are no parameters.
    RawDb(info).exec(QStringLiteral(
        "CREATE TABLE T (k serial PRIMARY KEY, i integer, l bigint, s smallint, v varchar(12), t text, b bytea,"
        " y boolean, f double precision, n numeric(10,2), d date, ts timestamp, c char(3));"
        "INSERT INTO T (i, l, s, v, t, b, y, f, n, d, ts, c) VALUES (11, 12345678901, 13, '张三', 'long text',"
        " '\\x0102ff', true, 1.25, 12.34, '2024-03-05', '2024-03-05 10:20:30.5', 'ab');"));
    Store s(info);
    s.openWith(QStringLiteral("select * from T"));
    // The expected size is the declared length for varchar(12) and char(3), and 0 for every other
    // column.
    struct Expected {
        const char *name;
        FieldKind kind;
        int size;
        QVariant value;
    } const expected[] = {
        {"k", FieldKind::AutoInc, 0, QVariant(qlonglong(1))},
        {"i", FieldKind::Integer, 0, QVariant(qlonglong(11))},
        {"l", FieldKind::LargeInt, 0, QVariant(qlonglong(12345678901))},
        {"s", FieldKind::SmallInt, 0, QVariant(qlonglong(13))},
        {"v", FieldKind::WideString, 12, QVariant(QStringLiteral("张三"))},
        {"t", FieldKind::WideString, 0, QVariant(QStringLiteral("long text"))},
        {"b", FieldKind::Blob, 0, QVariant(QByteArray("\x01\x02\xff", 3))},
        {"y", FieldKind::Boolean, 0, QVariant(true)},
        {"f", FieldKind::Float, 0, QVariant(1.25)},
        {"n", FieldKind::Bcd, 0, QVariant(12.34)},
        {"d", FieldKind::DateTime, 0, QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0)))},
        {"ts", FieldKind::DateTime, 0, QVariant(QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 500)))},
        {"c", FieldKind::WideString, 3, QVariant(QStringLiteral("ab "))},
    };
    // The checks run in column order, so the select * result must list T's columns exactly as
    // CREATE TABLE declared them.
    ASSERT_EQ(s.rs.fieldCount(), int(std::size(expected)));
    for (int i = 0; i < s.rs.fieldCount(); ++i) {
        const store::Field &f = s.rs.field(i);
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(str(f.name()), expected[i].name);
        EXPECT_EQ(int(f.kind()), int(expected[i].kind));
        EXPECT_EQ(f.size(), expected[i].size);
        EXPECT_EQ(f.value(), expected[i].value);
        // Only the serial key k, at index 0, is expected to be read-only.
        EXPECT_EQ(f.isReadOnly(), i == 0);
    }

    // Every kind written back and read again as the server keeps it.
    s.rs.edit();
    // Each kind is sent back with a new value, so the server's stored text can be compared below.
    s.rs.fieldByName(QStringLiteral("f")).setValue(0.1);
    s.rs.fieldByName(QStringLiteral("ts")).setValue(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
    s.rs.fieldByName(QStringLiteral("y")).setValue(false);
    s.rs.fieldByName(QStringLiteral("n")).setValue(7.5);
    s.rs.post();
    s.rs.edit();
    s.rs.fieldByName(QStringLiteral("v")).setValue(QStringLiteral("李四"));
    s.rs.post(); // the values just written identify the row again
    // concat_ws shows the server's own text forms: the boolean as f, numeric(10,2) padded to 7.50,
    // and the timestamp with no fraction because none was set.
    EXPECT_EQ(RawDb(info).column(QStringLiteral("SELECT concat_ws('|', f, ts, y, n, v) FROM T")),
              QStringList{QStringLiteral("0.1|2025-01-02 03:04:05|f|7.50|李四")});

    // An expression is read-only; a table without a primary key cannot be written.
    s.openWith(QStringLiteral("select v, i + 1 as n from T"));
    // The key k is not selected and the second column is an expression, so the record set must
    // refuse changes.
    EXPECT_FALSE(s.rs.canModify());
    // i + 1 with i = 11 gives 12, and the computed column still comes back as Integer.
    EXPECT_EQ(int(s.rs.field(1).kind()), int(FieldKind::Integer));
    EXPECT_EQ(s.rs.field(1).value(), QVariant(qlonglong(12)));
}

// ---- start-up failures -------------------------------------------------------------

struct ServerStartCase {
    // Used as the suffix of each instantiated test's name.
    const char *label;
    // The connection string to start with, from a fresh register's.
    std::function<QString(const QString &registerInfo)> conninfo;
    const char *expectedStart; // the report starts with this
    const char *expectedEnd;   // … and ends with this
    // Number of error reports expected: 2 when the connection itself fails, 1 when it opens and
    // only the query fails.
    int reports;
    // Set as PGPASSWORD while the module starts; a null pointer leaves PGPASSWORD unset.
    const char *password = nullptr; // PGPASSWORD while starting
};

// gtest prints the parameter with this, so failure output shows the label and not raw struct
// bytes.
void PrintTo(const ServerStartCase &c, std::ostream *os) { *os << c.label; }

class ServerStartFailure : public ::testing::TestWithParam<ServerStartCase> {};

TEST_P(ServerStartFailure, IsReportedLikeAMissingRegisterFile)
{
    const ServerStartCase &c = GetParam();
    QTemporaryDir dir;
    // Each case builds its own string; only MissingTable keeps the fresh, empty schema's string as
    // it is.
    const QString conninfo = c.conninfo(freshDatabase(dir, QString()));
    if (c.password)
        qputenv("PGPASSWORD", c.password);
    QStringList reports;
    {
        // Each report is kept as text. The module is scoped so that it is destroyed before
        // PGPASSWORD is cleared.
        store::MyDataModule module([&](const std::exception &e) { reports << QString::fromUtf8(e.what()); },
                                   std::make_unique<store::postgres::PgConnection>(conninfo, 3));
        EXPECT_FALSE(module.ADOQuery1.isOpen());
        // The connection should stay open only when the query alone failed, that is, in the
        // single-report case.
        EXPECT_EQ(module.ADOConnection1.isOpen(), c.reports == 1);
    }
    // Cleared before the ASSERT below, because a failed ASSERT returns at once and would otherwise
    // leave PGPASSWORD set for later tests.
    qunsetenv("PGPASSWORD");
    ASSERT_EQ(reports.size(), c.reports) << str(reports.join(QLatin1Char('|')));
    for (const QString &report : reports) {
        EXPECT_TRUE(report.startsWith(QString::fromUtf8(c.expectedStart))) << str(report);
        EXPECT_TRUE(report.endsWith(QString::fromUtf8(c.expectedEnd))) << str(report);
    }
    // When two reports arrive, they must carry the same text.
    EXPECT_EQ(reports.first(), reports.last());
}

// MissingTable reaches a real, empty schema, so only the query on contact fails.
// PasswordInTheString gives the right password and is still refused.
const ServerStartCase kServerStarts[] = {
    {"Unreachable", [](const QString &) { return QStringLiteral("host=/nonexistent-folder dbname=x"); },
     "connection to server on socket \"/nonexistent-folder/.s.PGSQL.5432\" failed", "No such file or directory", 2},
    {"WrongPassword", [](const QString &) { return serverConninfo() + QStringLiteral(" user=desk_with_password"); },
     "connection to server on socket", "password authentication failed for user \"desk_with_password\"", 2,
     "wrong password"},
    {"NoPassword", [](const QString &) { return serverConninfo() + QStringLiteral(" user=desk_with_password"); },
     "connection to server on socket", "fe_sendauth: no password supplied", 2},
    {"PasswordInTheString",
     [](const QString &) { return serverConninfo() + QStringLiteral(" user=desk_with_password password='right password'"); },
     "The connection string holds a password", "keep it in ~/.pgpass or PGPASSWORD instead", 2},
    {"Garbage", [](const QString &) { return QStringLiteral("host"); }, "missing \"=\" after \"host\"",
     "in connection info string", 2},
    {"Empty", [](const QString &) { return QStringLiteral("  "); }, "No connection string is given",
     "for the register's server", 2},
    {"MissingDatabase", [](const QString &) { return serverConninfo() + QStringLiteral(" dbname=no_such_register"); },
     "connection to server on socket", "database \"no_such_register\" does not exist", 2},
    {"MissingTable", [](const QString &info) { return info; }, "relation \"contact\" does not exist",
     "relation \"contact\" does not exist", 1},
    {"NotAConnectionString", [](const QString &) { return QStringLiteral("host=/tmp port=notaport"); },
     "invalid integer value \"notaport\" for connection option \"port\"", "\"port\"", 2},
};

// The test names come from the labels, for example Cases/ServerStartFailure.WrongPassword/…
INSTANTIATE_TEST_SUITE_P(Cases, ServerStartFailure, ::testing::ValuesIn(kServerStarts),
                         [](const ::testing::TestParamInfo<ServerStartCase> &info) { return std::string(info.param.label); });

// The right password from the environment connects.
TEST(ServerStart, APasswordFromTheEnvironmentConnects)
{
    QTemporaryDir dir;
    // One member is added, and the module should later show it as its single record.
    const QString info = makeRegister(dir, {QStringLiteral("张三")});
    // The schema is taken back out of the connection string. "… options='-c search_path=t_ab12'"
    // gives "t_ab12'", and cutting at the quote leaves t_ab12.
    RawDb(info).exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO desk_with_password; GRANT ALL ON ALL TABLES IN SCHEMA %1 TO desk_with_password")
                         .arg(info.section(QLatin1String("search_path="), 1).section(QLatin1Char('\''), 0, 0)));
    // PGPASSWORD is read while the module connects, so it is cleared right after the module is
    // built.
    qputenv("PGPASSWORD", "right password");
    QStringList reports;
    store::MyDataModule module([&](const std::exception &e) { reports << QString::fromUtf8(e.what()); },
                               std::make_unique<store::postgres::PgConnection>(info + QStringLiteral(" user=desk_with_password")));
    qunsetenv("PGPASSWORD");
    EXPECT_TRUE(reports.isEmpty()) << str(reports.join(QLatin1Char('|')));
    // The desk user now sees the one member written as the owner.
    EXPECT_EQ(module.ADOQuery1.recordCount(), 1);
}

// Choosing the store: data/Contact.server moves the register to a server,
// --server wins over it, and without either the file is used.
TEST(ServerChoice, ConfigurationFileAndCommandLine)
{
    QTemporaryDir dir;
    // On the server, each makeRegister call gets its own schema, so info and other are two
    // separate registers.
    const QString info = makeRegister(dir, {QStringLiteral("服务器上")});
    const QString other = makeRegister(dir, {QStringLiteral("命令行")});
    // The relative paths data/Contact.db and the server config file now resolve inside the
    // temporary folder.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QDir().mkdir(QStringLiteral("data"));
    store::createRegister(QStringLiteral("data/Contact.db"));
    const auto firstName = [](std::optional<QString> server) {
        store::MyDataModule module([](const std::exception &e) { ADD_FAILURE() << e.what(); },
                                   store::registerProvider(server));
        return module.ADOQuery1.isEmpty() ? QStringLiteral("<file>")
                                          : module.ADOQuery1.fieldByName(QStringLiteral("姓名")).value().toString();
    };
    EXPECT_EQ(str(firstName(std::nullopt)), "<file>");
    // Before the config file exists, there is no server configuration.
    EXPECT_EQ(store::readServerConfig(), std::nullopt);
    {
        QFile config(QString::fromLatin1(store::kServerConfigPath));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        // A comment line and a blank line come before the connection string; readServerConfig is
        // expected to skip both and trim the newline.
        config.write("# the club's server\n\n" + info.toUtf8() + "\n");
    }
    EXPECT_EQ(store::readServerConfig(), std::optional<QString>(info));
    EXPECT_EQ(str(firstName(std::nullopt)), "服务器上");
    // A server named on the command line wins over the config file.
    EXPECT_EQ(str(firstName(other)), "命令行");
}

// ---- two desks on one register ---------------------------------------------------------

enum class DeskAction { EditName, Delete, ReplacePhotoSameLength };

struct TwoDesksCase {
    const char *label;
    DeskAction first;  // what desk 1 does to B and posts
    DeskAction second; // what desk 2, which read B before, then tries
    // The error desk 2 gets, exactly as reported.
    const char *expected;
    // Every row after both desks, in ID order, written as name/photo with an empty photo for NULL.
    const char *storedAfter;
};

void PrintTo(const TwoDesksCase &c, std::ostream *os) { *os << c.label; }

class ServerTwoDesks : public ::testing::TestWithParam<TwoDesksCase> {};

// name is the new 姓名 for EditName, and the photo content for ReplacePhotoSameLength.
void act(store::RecordSet &rs, DeskAction action, const char *name)
{
    switch (action) {
    case DeskAction::EditName:
        rs.edit();
        rs.fieldByName(QStringLiteral("姓名")).setValue(QString::fromUtf8(name));
        rs.post();
        break;
    case DeskAction::Delete:
        rs.remove();
        break;
    case DeskAction::ReplacePhotoSameLength:
        rs.edit();
        // "desk1" is padded with dots to "desk1...", eight bytes like "photo-B.". The conflict in
        // that case must therefore come from the bytes and not from the length.
        rs.fieldByName(QStringLiteral("照片")).setValue(QByteArray(name).leftJustified(8, '.'));
        rs.post();
        break;
    }
}

TEST_P(ServerTwoDesks, TheSecondDeskIsToldAndNothingIsLost)
{
    const TwoDesksCase &c = GetParam();
    QTemporaryDir dir;
    const QString info = serverRegister(dir, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // Only B gets a photo, so A and C show an empty photo in storedAfter.
    RawDb(info).exec(QStringLiteral("UPDATE Contact SET 照片 = ? WHERE 姓名 = 'B'"), {QByteArray("photo-B.")});
    Store desk1(info), desk2(info);
    for (Store *desk : {&desk1, &desk2}) {
        desk->openWith(QStringLiteral("select * from Contact"));
        // The first row is A; next moves both desks onto B.
        desk->rs.next();
        // The photo box shows the current member's photo.
        EXPECT_EQ(desk->rs.fieldByName(QStringLiteral("照片")).value(), QVariant(QByteArray("photo-B.")));
    }
    act(desk1.rs, c.first, "desk1");
    // Desk 2 still holds B as it read it before desk 1 posted.
    const QString error = errorOf([&] { act(desk2.rs, c.second, "desk2"); });
    EXPECT_EQ(str(error), c.expected);
    // A refused change leaves desk 2's rows as they were, even when desk 1 deleted B.
    EXPECT_EQ(desk2.rs.recordCount(), 3);
    EXPECT_EQ(str(RawDb(info)
                      .column(QStringLiteral("SELECT 姓名 || '/' || coalesce(encode(照片, 'escape'), '') FROM Contact ORDER BY ID"))
                      .join(QLatin1Char(','))),
              c.storedAfter);
    // Reading again shows desk 1's work, and desk 2 can go on from there.
    desk2.openWith(QStringLiteral("select * from Contact where 姓名 <> 'A'"));
    // After a delete, the first row of the new query would be C, so the follow-up edit is checked
    // only when B still exists.
    if (c.first != DeskAction::Delete) {
        act(desk2.rs, DeskAction::EditName, "desk2");
        EXPECT_EQ(str(RawDb(info).column(QStringLiteral("SELECT 姓名 FROM Contact ORDER BY ID")).join(QLatin1Char(','))),
                  "A,desk2,C");
    }
}

// Expected when the second desk's post no longer matches the row it read.
const char *const kUpdateConflict =
    "Row cannot be located for updating. Some values may have been changed since it was last read";
// The delete counterpart of kUpdateConflict.
const char *const kDeleteConflict =
    "Row cannot be located for deleting. Some values may have been changed since it was last read";

const TwoDesksCase kTwoDesks[] = {
    {"BothEdit", DeskAction::EditName, DeskAction::EditName, kUpdateConflict, "A/,desk1/photo-B.,C/"},
    {"EditThenDelete", DeskAction::EditName, DeskAction::Delete, kDeleteConflict, "A/,desk1/photo-B.,C/"},
    {"DeleteThenEdit", DeskAction::Delete, DeskAction::EditName, kUpdateConflict, "A/,C/"},
    {"DeleteThenDelete", DeskAction::Delete, DeskAction::Delete, kDeleteConflict, "A/,C/"},
    {"PhotoOfTheSameLengthThenEdit", DeskAction::ReplacePhotoSameLength, DeskAction::EditName, kUpdateConflict,
     "A/,B/desk1...,C/"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ServerTwoDesks, ::testing::ValuesIn(kTwoDesks),
                         [](const ::testing::TestParamInfo<TwoDesksCase> &info) { return std::string(info.param.label); });

// ---- the connection lost while running -----------------------------------------------------

int serverProcess(Store &s)
{
    // The dynamic_cast to a reference throws std::bad_cast when the connection is not a PostgreSQL
    // one.
    return dynamic_cast<store::postgres::PgConnection &>(s.connection.provider()).session().serverProcess();
}

void dropConnection(const QString &info, int process)
{
    // Ends that backend from a separate connection; the 5000 waits up to that many milliseconds
    // for it to exit.
    RawDb(info).exec(QStringLiteral("SELECT pg_terminate_backend(%1, 5000)").arg(process));
}

TEST(ServerLostConnection, TheNextCommandFailsAndTheOneAfterReconnects)
{
    QTemporaryDir dir;
    const QString info = serverRegister(dir, {QStringLiteral("A"), QStringLiteral("B")});
    Store s(info);
    s.openWith(QStringLiteral("select * from Contact"));
    // The store's session is cut off behind its back; the store learns of it only on its next
    // command.
    dropConnection(info, serverProcess(s));

    s.rs.edit();
    s.rs.fieldByName(QStringLiteral("姓名")).setValue(QStringLiteral("A2"));
    const QString lost = errorOf([&] { s.rs.post(); });
    EXPECT_EQ(str(lost), "terminating connection due to administrator command");
    // A failed post leaves the record in Edit, with the typed value still there.
    EXPECT_EQ(s.rs.state(), DataSetState::Edit) << "the typed value is kept";
    EXPECT_FALSE(s.connection.isOpen());

    // The next post reconnects and then succeeds.
    EXPECT_EQ(str(errorOf([&] { s.rs.post(); })), "");
    EXPECT_TRUE(s.connection.isOpen());
    EXPECT_EQ(str(storedNames(info)), "A2,B");

    // Reopening the record set reconnects as well.
    dropConnection(info, serverProcess(s));
    // The record set is closed first, so the next open has to reconnect.
    s.rs.close();
    EXPECT_EQ(str(errorOf([&] { s.rs.open(); })), "terminating connection due to administrator command");
    EXPECT_FALSE(s.rs.isOpen());
    EXPECT_EQ(str(errorOf([&] { s.rs.open(); })), "");
    // Both members are there, A2 and B.
    EXPECT_EQ(s.rs.recordCount(), 2);
}

// ---- copying a register file to the server ----------------------------------------------------

QByteArray photoBytes(int size, int seed)
{
    // A fixed pattern, so a copy can be compared by regenerating it. Byte i is (seed·31 + i·7) mod
    // 256; for seed 1 the bytes start 31, 38, 45.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((seed * 31 + i * 7) & 0xff);
    return bytes;
}

// A register file with gaps in its IDs, odd text and photos.
QString registerFile(const QTemporaryDir &dir, int members)
{
    // Members get IDs 3, 6, 9, …, leaving gaps. Odd members get the address with tab, newline and
    // backslash, and members not divisible by 3 get a photo of 1000 + i bytes.
    const QString path = dir.filePath(QStringLiteral("Contact.db"));
    store::createRegister(path);
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // A single transaction holds all the inserts.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Contact (ID, 姓名, 住址, 照片) VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
    for (int i = 1; i <= members; ++i) {
        const QByteArray name = QStringLiteral("会员%1").arg(i).toUtf8();
        const QByteArray address = QByteArray("tab\there, line\nbreak \\ back");
        const QByteArray photo = photoBytes(1000 + i, i);
        // Every parameter is bound again on each pass, so nothing from the previous member carries
        // over after the reset.
        sqlite3_bind_int(insert, 1, i * 3);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the QByteArrays may go out of scope
        // after binding.
        sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        if (i % 2)
            sqlite3_bind_text(insert, 3, address.constData(), int(address.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(insert, 3);
        if (i % 3)
            sqlite3_bind_blob(insert, 4, photo.constData(), int(photo.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(insert, 4);
        sqlite3_step(insert);
        // The reset lets the same prepared insert run for the next member.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

TEST(ServerCopy, KeepsIdsTextAndPhotosByteForByte)
{
    QTemporaryDir dir;
    // 25 members, so the IDs run from 3 to 75.
    const QString file = registerFile(dir, 25);
    // The server schema starts empty; the copy creates the Contact table itself.
    const QString info = freshDatabase(dir, QString());
    std::vector<std::pair<int, int>> progress;
    // The return value is the number of members copied.
    EXPECT_EQ(store::postgres::copyRegisterToServer(file, info, [&](int n, int total) { progress.emplace_back(n, total); }),
              25);
    // For 25 members, progress is reported once, with both values at 25.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{25, 25}}));

    Store s(info);
    s.openWith(QStringLiteral("select * from Contact order by ID"));
    ASSERT_EQ(s.rs.recordCount(), 25);
    // The rows come in ID order, so row i must hold member i with ID i·3.
    for (int i = 1; i <= 25; ++i, s.rs.next()) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.rs.fieldByName(QStringLiteral("ID")).value().toLongLong(), i * 3);
        EXPECT_EQ(s.rs.fieldByName(QStringLiteral("姓名")).value().toString(), QStringLiteral("会员%1").arg(i));
        const store::Field &address = s.rs.fieldByName(QStringLiteral("住址"));
        if (i % 2)
            EXPECT_EQ(address.value().toString(), QStringLiteral("tab\there, line\nbreak \\ back"));
        else
            EXPECT_TRUE(address.isNull());
        const store::Field &photo = s.rs.fieldByName(QStringLiteral("照片"));
        if (i % 3)
            EXPECT_EQ(photo.value().toByteArray(), photoBytes(1000 + i, i));
        else
            EXPECT_TRUE(photo.isNull());
    }
    // A new member continues after the highest ID copied.
    s.rs.append();
    s.rs.fieldByName(QStringLiteral("姓名")).setValue(QStringLiteral("新会员"));
    s.rs.post();
    // The highest copied ID is 25·3 = 75, so the new member gets 76.
    EXPECT_EQ(s.rs.fieldByName(QStringLiteral("ID")).value().toLongLong(), 76);
}

TEST(ServerCopy, AFailureLeavesNothingBehind)
{
    QTemporaryDir dir;
    // With 30 members, the last one has ID 30·3 = 90.
    const QString file = registerFile(dir, 30);
    {
        // The last member's sex is longer than the server's column allows.
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(file).constData(), &db);
        // Five characters are more than the server's varchar(4) for 性别 allows, so the copy fails
        // on the last row.
        sqlite3_exec(db, "UPDATE Contact SET 性别 = '男男男男男' WHERE ID = 90", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const QString info = freshDatabase(dir, QString());
    EXPECT_EQ(str(errorOf([&] { store::postgres::copyRegisterToServer(file, info); })),
              "value too long for type character varying(4)");
    // to_regclass gives NULL when no such table exists, which shows the failed copy was undone as
    // a whole.
    EXPECT_TRUE(RawDb(info).scalar(QStringLiteral("SELECT to_regclass('contact')")).isNull()) << "no table left behind";

    // A register that is there already is refused and keeps its members.
    const QString existing = serverRegister(dir, {QStringLiteral("留下")});
    QTemporaryDir another;
    // The one-member file is irrelevant; the copy is refused because Contact already exists in
    // that schema.
    EXPECT_EQ(str(errorOf([&] { store::postgres::copyRegisterToServer(registerFile(another, 1), existing); })),
              "The table Contact already exists on the server");
    EXPECT_EQ(str(errorOf([&] { store::postgres::createServerRegister(existing); })),
              "The table Contact already exists on the server");
    // The refused copy and the refused create both leave the existing member in place.
    EXPECT_EQ(str(storedNames(existing)), "留下");
}

// ---- the query page's pattern on both stores -------------------------------------------------

struct LikeCase {
    // Put into the statement as it is, so %, _ and backslash in it reach LIKE unchanged.
    const char *value; // as typed into the query page
    // An empty string means no member matches.
    const char *found; // names found, in ID order
};

// The query page's statement finds the same members on either store: ASCII
// letters match without regard to case, other letters exactly, "_" stands
// for one character, a backslash is an ordinary character.
TEST(LikePattern, FindsTheSameMembersOnEitherStore)
{
    QTemporaryDir dir;
    // The names are chosen to cover ASCII case variants, accented capitals and small letters,
    // full-width letters, and literal backslash, percent and underscore.
    const QString path = makeRegister(dir, {QStringLiteral("Alice"), QStringLiteral("ALICE"), QStringLiteral("alice"),
                                            QStringLiteral("Émile"), QStringLiteral("émile"), QStringLiteral("张三"),
                                            QStringLiteral("Ｚｈａｎｇ"), QStringLiteral("a\\b"), QStringLiteral("50%"),
                                            QStringLiteral("a_b"), QStringLiteral("axb")});
    Store s(path);
    const LikeCase cases[] = {
        {"alice", "Alice,ALICE,alice"},
        {"LIC", "Alice,ALICE,alice"},
        {"émile", "émile"},
        {"Émile", "Émile"},
        {"mile", "Émile,émile"},
        {"张", "张三"},
        {"ｚｈａｎｇ", ""},
        {"Ｚｈａｎｇ", "Ｚｈａｎｇ"},
        {"a\\b", "a\\b"},
        {"a_b", "a\\b,a_b,axb"},
        {"0%", "50%"},
        {"", "Alice,ALICE,alice,Émile,émile,张三,Ｚｈａｎｇ,a\\b,50%,a_b,axb"},
    };
    for (const LikeCase &c : cases) {
        SCOPED_TRACE(c.value);
        // The value is wrapped in % on both sides, so it may match anywhere in 姓名. The doubled %%
        // still just means any run of characters to LIKE.
        s.openWith(QStringLiteral("select * from Contact where 姓名 like '%%%1%%' order by ID").arg(QString::fromUtf8(c.value)));
        QStringList found;
        // next moves row by row up to recordCount, collecting the names in ID order.
        for (int i = 0; i < s.rs.recordCount(); ++i, s.rs.next())
            found << s.rs.fieldByName(QStringLiteral("姓名")).value().toString();
        EXPECT_EQ(str(found.join(QLatin1Char(','))), c.found);
    }
}

} // namespace

namespace {

// ---- the server stopped while the program runs -------------------------------------------

// A server of its own, so that stopping it disturbs no other test.
class OwnServer {
public:
    // dir_ is declared before info_, so it already exists when info_ takes a path inside it, and
    // the script starts the server at once.
    OwnServer() : info_(dir_.filePath(QStringLiteral("server.info"))) { ok_ = script(QStringLiteral("start")); }
    // Stops the server before dir_ and the info file inside it are removed.
    ~OwnServer() { script(QStringLiteral("stop")); }
    bool ok() const { return ok_; }
    bool script(const QString &action) const
    {
        // The script gets the action and the info file's path; only exit code 0 counts as success.
        return QProcess::execute(QStringLiteral(PG_SERVER_SCRIPT), {action, info_}) == 0;
    }
    QString conninfo() const
    {
        QFile file(info_);
        // The first line of the info file is the connection string; it is empty if the file cannot
        // be read.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readLine()).trimmed() : QString();
    }

private:
    QTemporaryDir dir_;
    QString info_;
    bool ok_ = false;
};

TEST(ServerStopped, CommandsFailClearlyUntilItIsBackWithoutLosingTheEdit)
{
    OwnServer server;
    // Without a server of its own, the test stops here.
    ASSERT_TRUE(server.ok());
    const QString info = server.conninfo();
    // This server is new, so the register is created in its default schema.
    store::postgres::createServerRegister(info);
    RawDb(info).insertContact(QStringLiteral("张三"));
    Store s(info);
    s.openWith(QStringLiteral("select * from Contact"));
    s.rs.edit();
    // The edit is left pending while the server goes away.
    s.rs.fieldByName(QStringLiteral("姓名")).setValue(QStringLiteral("张三丰"));

    ASSERT_TRUE(server.script(QStringLiteral("pause")));
    const QString gone = errorOf([&] { s.rs.post(); });
    // Which of the two messages arrives depends on how the connection is lost while the server
    // pauses.
    EXPECT_TRUE(gone == QStringLiteral("terminating connection due to administrator command")
                || gone == QStringLiteral("server closed the connection unexpectedly"))
        << str(gone);
    // Still away: each further command tries to connect and says why it cannot.
    const QString away = errorOf([&] { s.rs.post(); });
    // The reconnect attempt fails on the socket, and its reason is passed on.
    EXPECT_TRUE(away.startsWith(QStringLiteral("connection to server on socket"))) << str(away);
    EXPECT_TRUE(away.endsWith(QStringLiteral("No such file or directory"))) << str(away);
    // Neither failed post discards the edit.
    EXPECT_EQ(s.rs.state(), DataSetState::Edit);
    EXPECT_EQ(str(s.rs.fieldByName(QStringLiteral("姓名")).value().toString()), "张三丰");

    ASSERT_TRUE(server.script(QStringLiteral("resume")));
    // Once the server is back, the same pending edit posts.
    EXPECT_EQ(str(errorOf([&] { s.rs.post(); })), "");
    EXPECT_EQ(str(storedNames(info)), "张三丰");
}

} // namespace
