/*
 * Helpers that let the same store tests run against either a SQLite register file or a PostgreSQL
 * server. The choice is made once per run, from whether STORE_TEST_SERVER_INFO is set.
 * freshDatabase and makeRegister hand out a file path or a connection string for a schema of its
 * own, and providerFor builds the matching store connection for it. RawDb opens the same database
 * directly through sqlite3 or libpq, so tests can seed and check rows without going through the
 * store. Store pairs a connection with its record set, StatementLog records the statements the
 * store sends, and errorOf turns a thrown exception into its message text.
 */
#include "StoreTestSupport.h"

#include "store/Errors.h"
#include "store/RegisterFile.h"
#include "store/postgres/PgConnection.h"
#include "store/postgres/PgRegister.h"
#include "store/sqlite/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <ostream>
#include <stdexcept>

namespace storetest {

bool onServer()
{
    // Read once, on the first call; any non-empty value runs the whole process against the server.
    static const bool server = !qgetenv("STORE_TEST_SERVER_INFO").isEmpty();
    return server;
}

namespace {

// The first line of the file the server fixture writes: a connection
// string, or "missing: …" when the server programs are not installed.
QString serverInfoLine()
{
    // The environment variable names a file and not the connection string itself.
    QFile file(QString::fromLocal8Bit(qgetenv("STORE_TEST_SERVER_INFO")));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("missing: the test server was not started (no STORE_TEST_SERVER_INFO file)");
    return QString::fromUtf8(file.readLine()).trimmed();
}

// On the server, every test skips with the fixture's message when there is
// no server to run against.
class ServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // SQLite runs need no server, so nothing is checked.
        if (!onServer())
            return;
        const QString line = serverInfoLine();
        if (line.startsWith(QLatin1String("missing:")))
            GTEST_SKIP() << "PostgreSQL tests skipped: " << line.toStdString();
    }
};
// Registered while statics are initialised, before main runs the tests; gtest takes ownership of
// the environment.
[[maybe_unused]] ::testing::Environment *const kServerEnvironment =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

// A schema of its own for each register on the server; the run's server is
// thrown away with them at the end.
QString newSchema()
{
    // Id128 gives the UUID as bare hexadecimal, so the name needs no quoting as an SQL identifier.
    const QString name = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128);
    RawDb(serverConninfo()).exec(QStringLiteral("CREATE SCHEMA %1").arg(name));
    // The search_path option makes unqualified names such as Contact resolve to the new schema for
    // every connection opened with this string.
    return serverConninfo() + QStringLiteral(" options='-c search_path=%1'").arg(name);
}

} // namespace

QString serverConninfo()
{
    // Empty when not on the server.
    static const QString info = onServer() ? serverInfoLine() : QString();
    return info;
}

std::unique_ptr<store::ProviderConnection> providerFor(const QString &path, int busyTimeoutMs)
{
    // On the server, path is a connection string and busyTimeoutMs is not used.
    if (onServer())
        return std::make_unique<store::postgres::PgConnection>(path, 5);
    return std::make_unique<store::sqlite::SqliteConnection>(path, busyTimeoutMs);
}

RawDb::RawDb(const QString &path, bool create)
{
    if (onServer()) {
        const QByteArray info = path.toUtf8();
        // On the server, path is a connection string and create has no effect.
        pg_ = PQconnectdb(info.constData());
        if (PQstatus(pg_) != CONNECTION_OK) {
            const std::string text = PQerrorMessage(pg_);
            PQfinish(pg_);
            pg_ = nullptr;
            ADD_FAILURE() << "cannot connect to " << str(path) << ": " << text;
            // Records the failure and then throws, so a test cannot go on with a dead handle.
            throw std::runtime_error(text);
        }
        // Keeps the server's notices below warning level out of the output.
        PQclear(PQexec(pg_, "SET client_min_messages TO warning"));
        return;
    }

    // Without create, a missing file makes the open fail instead of making an empty database.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string text = sqlite3_errmsg(db_);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        ADD_FAILURE() << "cannot open " << str(path) << ": " << text;
        throw std::runtime_error(text);
    }
    // Waits up to two seconds for a lock held by another connection, such as the store's, instead
    // of failing at once.
    sqlite3_busy_timeout(db_, 2000);
}

RawDb::~RawDb()
{
    if (pg_)
        PQfinish(pg_);
    // On the server, db_ is null, and sqlite3_close_v2 on a null handle does nothing.
    sqlite3_close_v2(db_);
}

// Returns 0 on success on both stores, so callers can compare against SQLITE_OK; on the server
// every failure becomes 1.
int RawDb::tryExec(const QString &sql)
{
    if (pg_) {
        PGresult *r = PQexec(pg_, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(r);
        PQclear(r);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK ? 0 : 1;
    }
    return sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

void RawDb::exec(const QString &sql)
{
    if (tryExec(sql) != SQLITE_OK) {
        // The message is taken from whichever handle is in use.
        const std::string text = pg_ ? PQerrorMessage(pg_) : sqlite3_errmsg(db_);
        ADD_FAILURE() << str(sql) << ": " << text;
        throw std::runtime_error(text);
    }
}

namespace {

// "?" marks as the server numbers them.
QByteArray serverMarks(const QString &sql)
{
    // Each ? gets the next number: "a = ? and b = ?" becomes "a = $1 and b = $2". Every ?,
    // including one inside a quoted literal, is replaced.
    QString out;
    int n = 0;
    for (const QChar c : sql)
        out += c == QLatin1Char('?') ? QStringLiteral("$%1").arg(++n) : QString(c);
    return out.toUtf8();
}

// Runs one statement on the server with its values; bytes go as bytea.
PGresult *runOnServer(pg_conn *pg, const QString &sql, const QVariantList &values)
{
    std::vector<QByteArray> bytes;
    std::vector<const char *> pointers;
    std::vector<int> lengths, formats;
    std::vector<Oid> types;
    for (const QVariant &v : values) {
        // A QByteArray is sent in binary form with type code 17, the code serverValue decodes as
        // hex bytes. Everything else goes as text with type 0, left for the server to infer.
        const bool binary = v.typeId() == QMetaType::QByteArray;
        bytes.push_back(binary ? v.toByteArray() : v.toString().toUtf8());
        // A null QVariant is sent as a null pointer, which the server takes as SQL NULL.
        pointers.push_back(v.isNull() ? nullptr : bytes.back().constData());
        lengths.push_back(int(bytes.back().size()));
        formats.push_back(binary ? 1 : 0);
        types.push_back(binary ? 17 : 0);
    }
    // The last argument asks for every result column in text form, which serverValue expects.
    return PQexecParams(pg, serverMarks(sql).constData(), int(values.size()), types.data(), pointers.data(),
                        lengths.data(), formats.data(), 0);
}

QVariant serverValue(PGresult *r, int row, int c)
{
    if (PQgetisnull(r, row, c))
        return QVariant();
    const QByteArray text(PQgetvalue(r, row, c), PQgetlength(r, row, c));
    switch (PQftype(r, c)) {
    case 17:
        // Binary columns arrive as text like "\x0102ff"; dropping the first two characters leaves
        // hex that decodes to 01 02 ff.
        return QByteArray::fromHex(text.mid(2));
    case 20:
    case 21:
    case 23:
        // These type codes come back as qlonglong, and the next group as double. Any other code is
        // kept as UTF-8 text.
        return QVariant(text.toLongLong());
    case 700:
    case 701:
        return QVariant(text.toDouble());
    default:
        return QVariant(QString::fromUtf8(text));
    }
}

// The rows of a query on the server; fails the test on error.
std::vector<std::vector<QVariant>> serverRows(pg_conn *pg, const QString &sql, const QVariantList &values = {})
{
    PGresult *r = runOnServer(pg, sql, values);
    std::vector<std::vector<QVariant>> rows;
    // Commands without rows count as success too, so the same helper serves INSERT, UPDATE and
    // SELECT.
    if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK) {
        ADD_FAILURE() << str(sql) << ": " << PQerrorMessage(pg);
        PQclear(r);
        throw std::runtime_error("statement failed");
    }
    for (int i = 0; i < PQntuples(r); ++i) {
        std::vector<QVariant> row;
        for (int c = 0; c < PQnfields(r); ++c)
            row.push_back(serverValue(r, i, c));
        rows.push_back(std::move(row));
    }
    PQclear(r);
    return rows;
}

QVariant columnValue(sqlite3_stmt *stmt, int c)
{
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, c));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                          sqlite3_column_bytes(stmt, c)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)), sqlite3_column_bytes(stmt, c)));
    default:
        return QVariant();
    }
}

} // namespace

// On the server, the values go through runOnServer and any rows are ignored.
void RawDb::exec(const QString &sql, const QVariantList &values)
{
    if (pg_) {
        serverRows(pg_, sql, values);
        return;
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << str(sql) << ": " << sqlite3_errmsg(db_);
        throw std::runtime_error("statement failed");
    }
    for (int i = 0; i < int(values.size()); ++i) {
        const QVariant &v = values[i];
        if (v.isNull()) {
            // Parameter indexes are 1-based in SQLite, hence i + 1.
            sqlite3_bind_null(stmt, i + 1);
        } else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
            sqlite3_bind_blob(stmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else {
            const QByteArray t = v.toString().toUtf8();
            sqlite3_bind_text(stmt, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
    }
    // Only one step runs, so a statement that returns rows still counts as done after its first
    // row.
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        ADD_FAILURE() << str(sql) << ": " << sqlite3_errmsg(db_);
        throw std::runtime_error("statement failed");
    }
}

QVariant RawDb::scalar(const QString &sql)
{
    if (pg_) {
        const auto rows = serverRows(pg_, sql);
        // The first column of the first row, or a null QVariant when there is none.
        return rows.empty() || rows.front().empty() ? QVariant() : rows.front().front();
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << str(sql) << ": " << sqlite3_errmsg(db_);
        // Unlike exec, a bad statement here records the failure and returns a null QVariant
        // without throwing.
        return QVariant();
    }
    QVariant value;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        value = columnValue(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

QStringList RawDb::column(const QString &sql)
{
    QStringList out;
    if (pg_) {
        for (const auto &row : serverRows(pg_, sql))
            out << (row.front().isNull() ? QStringLiteral("<null>") : row.front().toString());
        return out;
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << str(sql) << ": " << sqlite3_errmsg(db_);
        return out;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const QVariant v = columnValue(stmt, 0);
        out << (v.isNull() ? QStringLiteral("<null>") : v.toString());
    }
    sqlite3_finalize(stmt);
    return out;
}

qint64 RawDb::insertContact(const QString &name, const QByteArray *photo)
{
    if (pg_) {
        // RETURNING ID gives the new key in the same round trip.
        const auto rows = serverRows(pg_, QStringLiteral("INSERT INTO Contact (姓名, 照片) VALUES (?, ?) RETURNING ID"),
                                     {name, photo ? QVariant(*photo) : QVariant(QMetaType(QMetaType::QByteArray))});
        return rows.front().front().toLongLong();
    }
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO Contact (姓名, 照片) VALUES (?, ?)", -1, &stmt, nullptr);
    const QByteArray utf8 = name.toUtf8();
    sqlite3_bind_text(stmt, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    if (photo)
        sqlite3_bind_blob(stmt, 2, photo->constData(), int(photo->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(stmt, 2);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        ADD_FAILURE() << "insert " << str(name) << ": " << sqlite3_errmsg(db_);
        throw std::runtime_error("insert failed");
    }
    // On SQLite, the rowid of the insert is returned as the member's ID.
    return sqlite3_last_insert_rowid(db_);
}

Store::Store(const QString &path, int busyTimeoutMs)
    : connection(QStringLiteral("ADOConnection1"), providerFor(path, busyTimeoutMs)),
      rs(QStringLiteral("ADOQuery1"), connection)
{
}

// Closes first so the SQL can be replaced; clearing keeps the new statement from being appended to
// the old one.
void Store::openWith(const QString &sql)
{
    rs.close();
    rs.clearSql();
    rs.addSql(sql);
    rs.open();
}

StatementLog::StatementLog(store::Connection &connection) : connection_(connection)
{
    // On the server, statements are collected through the session's hook instead of a trace.
    if (auto *server = dynamic_cast<store::postgres::PgConnection *>(&connection.provider())) {
        server->session().onStatement = [this](const QString &sql) { statements_ << sql; };
        return;
    }
    db_ = dynamic_cast<store::sqlite::SqliteConnection &>(connection.provider()).handle();
    // SQLite tracing needs an open handle, so the record set must be opened before the log is
    // made.
    if (!db_)
        throw std::runtime_error("the connection is not open");
    sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StatementLog::traced, this);
}

StatementLog::~StatementLog()
{
    // Removes the hook or trace, so nothing calls back into this log after it is gone.
    if (auto *server = dynamic_cast<store::postgres::PgConnection *>(&connection_.provider()))
        server->session().onStatement = nullptr;
    else
        sqlite3_trace_v2(db_, 0, nullptr, nullptr);
}

int StatementLog::traced(unsigned, void *context, void *, void *text)
{
    // With SQLITE_TRACE_STMT, the last argument carries the statement text.
    const QString sql = QString::fromUtf8(static_cast<const char *>(text));
    if (!sql.startsWith(QLatin1String("--"))) // trigger programs report their own lines
        static_cast<StatementLog *>(context)->statements_ << sql;
    // The trace callback is expected to return 0.
    return 0;
}

QStringList StatementLog::starting(const QString &keyword) const
{
    QStringList out;
    for (const QString &sql : statements_)
        if (sql.trimmed().startsWith(keyword, Qt::CaseInsensitive))
            out << sql;
    return out;
}

// An empty result means the call threw nothing; the tests compare it with "".
QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const store::Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

FolderSnapshot FolderSnapshot::take(const QString &dir)
{
    FolderSnapshot snapshot;
    const QDir folder(dir);
    // Hidden entries are included and sorted by name, so two snapshots compare entry by entry.
    for (const QString &name : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        QFile file(folder.filePath(name));
        QByteArray bytes;
        // An entry that cannot be read, such as a folder, is kept with empty bytes.
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        snapshot.files.emplace_back(name, bytes);
    }
    return snapshot;
}

std::ostream &operator<<(std::ostream &os, const FolderSnapshot &snapshot)
{
    os << '{';
    for (const auto &[name, bytes] : snapshot.files)
        os << ' ' << str(name) << '(' << bytes.size() << " bytes)";
    return os << " }";
}

QString freshDatabase(const QTemporaryDir &dir, const QString &fileName)
{
    // On the server, fileName is ignored and a new schema is made; on SQLite this is just a path,
    // and no file is created yet.
    return onServer() ? newSchema() : dir.filePath(fileName);
}

QString makeRegister(const QTemporaryDir &dir, const QStringList &names)
{
    const QString path = freshDatabase(dir, QStringLiteral("Contact.db"));
    // Creates the Contact table in the new schema or file before any member is added.
    if (onServer())
        store::postgres::createServerRegister(path);
    else
        store::createRegister(path);
    if (!names.isEmpty()) {
        RawDb db(path);
        // Members get IDs in the order given, which is the order storedNames and the tests read
        // them back.
        for (const QString &name : names)
            db.insertContact(name);
    }
    return path;
}

QString storedNames(const QString &path)
{
    RawDb db(path);
    // The names are joined in ID order with commas, as in "A2,B".
    return db.column(QStringLiteral("SELECT 姓名 FROM Contact ORDER BY ID")).join(QLatin1Char(','));
}

} // namespace storetest
