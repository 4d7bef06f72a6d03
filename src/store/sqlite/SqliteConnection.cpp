#include "SqliteConnection.h"

#include "SqliteFingerprint.h"
#include "SqliteHandles.h"
#include "SqliteResult.h"

#include <QFile>
#include <sqlite3.h>

namespace store::sqlite {

SqliteConnection::SqliteConnection(QString path, int busyTimeoutMs)
    : path_(std::move(path)), busyTimeoutMs_(busyTimeoutMs)
{
}

SqliteConnection::~SqliteConnection()
{
    close();
}

void SqliteConnection::open()
{
    if (db_)
        return;
    sqlite3 *db = nullptr;
    // No SQLITE_OPEN_CREATE: a missing register is an error, never a new empty file.
    const int rc = sqlite3_open_v2(QFile::encodeName(path_).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto failWith = [db](int code) {
        const QString text = failureText(db, code);
        sqlite3_close_v2(db);
        throw ProviderError(text);
    };
    if (rc != SQLITE_OK)
        failWith(rc);
    sqlite3_extended_result_codes(db, 0);
    sqlite3_busy_timeout(db, busyTimeoutMs_);
    // SQLite's own page cache and reads are kept as they are. Mapping the file
    // into memory (mmap_size) made a full open a few percent quicker at a
    // million members (and slower at 100,000) while every page read stayed
    // resident in this process, the whole file after a full open; a larger
    // page cache made a full open slower, a smaller one saved under 2 MB.
    // SQLite falls back to read-only when the file cannot be written; the
    // register must be writable, so refuse it here rather than at the first save.
    if (sqlite3_db_readonly(db, "main") == 1)
        failWith(SQLITE_READONLY);
    // Opening is lazy: read the schema now so that a file that is no database,
    // or one locked by another process, fails at connect time.
    const int check = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (check != SQLITE_OK)
        failWith(check);
    try {
        addFingerprintFunction(db);
    } catch (const ProviderError &) {
        sqlite3_close_v2(db);
        throw;
    }
    db_ = db;
}

void SqliteConnection::close()
{
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

std::unique_ptr<ProviderResult> SqliteConnection::execute(const QString &commandText)
{
    if (!db_)
        throw ProviderError(QStringLiteral("Operation is not allowed when the object is closed"));
    return SqliteResult::run(db_, commandText);
}

void SqliteConnection::describeParameters(const QString &commandText)
{
    if (!db_)
        throw ProviderError(QStringLiteral("Operation is not allowed when the object is closed"));
    Statement statement(db_, commandText);
    (void)sqlite3_bind_parameter_count(statement.get());
}

} // namespace store::sqlite
