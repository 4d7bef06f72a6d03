/*
 * Reads and writes a database file through short-lived SQLite connections of its own, apart from
 * any connection the program holds. storedRows flattens each row to text joined by "|", and
 * storedValue takes the first cell of that. storedBytes and writeBytes move one blob out or in.
 */
#include "StoredValues.h"

#include <QFile>
#include <sqlite3.h>

QStringList storedRows(const QString &databasePath, const QString &sql)
{
    sqlite3 *db = nullptr;
    QStringList rows;
    // A file that cannot be opened or a statement that fails to prepare gives an empty list, not
    // an error.
    if (sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                QStringList cells;
                for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                    cells << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
                rows << cells.join(QLatin1Char('|'));
            }
        }
        // Finalizing a null statement does nothing, so this runs whether or not prepare succeeded.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
}

QString storedValue(const QString &databasePath, const QString &sql)
{
    // With no rows, value(0) is empty; section keeps the text before the first "|", so a cell
    // holding "a|b" reads as "a".
    return storedRows(databasePath, sql).value(0).section(QLatin1Char('|'), 0, 0);
}

std::optional<QByteArray> storedBytes(const QString &databasePath, const QString &sql)
{
    sqlite3 *db = nullptr;
    std::optional<QByteArray> bytes;
    if (sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        // A failed prepare, no row, or a NULL first cell all leave nullopt.
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
            bytes = QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return bytes;
}

bool writeBytes(const QString &databasePath, const QString &sql, const std::optional<QByteArray> &bytes)
{
    sqlite3 *db = nullptr;
    bool ok = false;
    // Opened without CREATE, so a missing file makes the call fail instead of being created.
    if (sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            // When there are no bytes, the parameter stays unbound, which SQLite treats as NULL.
            if (bytes)
                sqlite3_bind_blob(stmt, 1, bytes->constData(), int(bytes->size()), SQLITE_TRANSIENT);
            // Only a statement that completes in one step succeeds; one that yields a row returns
            // SQLITE_ROW and so false.
            ok = sqlite3_step(stmt) == SQLITE_DONE;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return ok;
}
