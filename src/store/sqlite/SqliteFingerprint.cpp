/*
 * Computes a SHA-256 digest of a value's bytes and registers the same digest as a one-argument SQL
 * function, so a digest taken of bytes held in memory and one taken by a query of the same stored
 * value compare equal.
 */
#include "SqliteFingerprint.h"

#include "SqliteHandles.h"

#include <QCryptographicHash>
#include <sqlite3.h>

namespace store::sqlite {

QByteArray fingerprint(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

namespace {

void fingerprintOf(sqlite3_context *context, int, sqlite3_value **arguments)
{
    sqlite3_value *value = arguments[0];
    if (sqlite3_value_type(value) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // Text gives its UTF-8 bytes, as the record set reads them.
    const void *data = sqlite3_value_blob(value);
    // Read after sqlite3_value_blob, so the count is that of the bytes just fetched; fromRawData
    // wraps them without a copy, and SQLITE_TRANSIENT makes SQLite copy the digest before `print`
    // goes away.
    const int size = sqlite3_value_bytes(value);
    const QByteArray print = fingerprint(QByteArray::fromRawData(static_cast<const char *>(data), size));
    sqlite3_result_blob(context, print.constData(), int(print.size()), SQLITE_TRANSIENT);
}

} // namespace

void addFingerprintFunction(sqlite3 *db)
{
    // SQLITE_DIRECTONLY keeps the function out of triggers, views and schema; SQLITE_DETERMINISTIC
    // states the same input always gives the same digest.
    const int rc = sqlite3_create_function_v2(db, kFingerprintFunction, 1,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                                              fingerprintOf, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(db, rc);
}

} // namespace store::sqlite
