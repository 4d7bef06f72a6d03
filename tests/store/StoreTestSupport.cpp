#include "StoreTestSupport.h"

#include "store/Errors.h"
#include "store/RegisterFile.h"
#include "store/sqlite/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>

namespace storetest {

RawDb::RawDb(const QString &path, bool create)
{
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string text = sqlite3_errmsg(db_);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        ADD_FAILURE() << "cannot open " << str(path) << ": " << text;
        throw std::runtime_error(text);
    }
    sqlite3_busy_timeout(db_, 2000);
}

RawDb::~RawDb()
{
    sqlite3_close_v2(db_);
}

int RawDb::tryExec(const QString &sql)
{
    return sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

void RawDb::exec(const QString &sql)
{
    if (tryExec(sql) != SQLITE_OK) {
        const std::string text = sqlite3_errmsg(db_);
        ADD_FAILURE() << str(sql) << ": " << text;
        throw std::runtime_error(text);
    }
}

namespace {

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

QVariant RawDb::scalar(const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << str(sql) << ": " << sqlite3_errmsg(db_);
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
    return sqlite3_last_insert_rowid(db_);
}

Store::Store(const QString &path, int busyTimeoutMs)
    : connection(QStringLiteral("ADOConnection1"),
                 std::make_unique<store::sqlite::SqliteConnection>(path, busyTimeoutMs)),
      rs(QStringLiteral("ADOQuery1"), connection)
{
}

void Store::openWith(const QString &sql)
{
    rs.close();
    rs.clearSql();
    rs.addSql(sql);
    rs.open();
}

StatementLog::StatementLog(store::Connection &connection)
    : db_(dynamic_cast<store::sqlite::SqliteConnection &>(connection.provider()).handle())
{
    if (!db_)
        throw std::runtime_error("the connection is not open");
    sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StatementLog::traced, this);
}

StatementLog::~StatementLog()
{
    sqlite3_trace_v2(db_, 0, nullptr, nullptr);
}

int StatementLog::traced(unsigned, void *context, void *, void *text)
{
    const QString sql = QString::fromUtf8(static_cast<const char *>(text));
    if (!sql.startsWith(QLatin1String("--"))) // trigger programs report their own lines
        static_cast<StatementLog *>(context)->statements_ << sql;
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
    for (const QString &name : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        QFile file(folder.filePath(name));
        QByteArray bytes;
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

QString makeRegister(const QTemporaryDir &dir, const QStringList &names)
{
    const QString path = dir.filePath(QStringLiteral("Contact.db"));
    store::createRegister(path);
    if (!names.isEmpty()) {
        RawDb db(path);
        for (const QString &name : names)
            db.insertContact(name);
    }
    return path;
}

QString storedNames(const QString &path)
{
    RawDb db(path);
    return db.column(QStringLiteral("SELECT 姓名 FROM Contact ORDER BY ID")).join(QLatin1Char(','));
}

} // namespace storetest
