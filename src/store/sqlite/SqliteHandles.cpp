/*
 * Turns SQLite result codes into ProviderError texts, quotes identifiers and wraps one prepared
 * statement. Statement prepares a single statement, notes whether text follows it, binds QVariant
 * values by their type, and steps, raising every failure through fail.
 */
#include "SqliteHandles.h"

#include <QByteArray>
#include <QDateTime>

namespace store::sqlite {

QString failureText(sqlite3 *db, int code)
{
    QString text;
    // SQLite's message is used only when the connection's last error is this very code, so a
    // message left by an earlier call is never reported for another failure.
    if (db && sqlite3_errcode(db) == code)
        text = QString::fromUtf8(sqlite3_errmsg(db));
    auto trim = [](QString s) {
        // Strips trailing control characters, blanks and full stops: "database is locked." becomes
        // "database is locked".
        while (!s.isEmpty() && (s.back().unicode() <= 32 || s.back() == QLatin1Char('.')))
            s.chop(1);
        return s;
    };
    text = trim(text);
    if (text.isEmpty())
        text = trim(QString::fromUtf8(sqlite3_errstr(code)));
    if (text.isEmpty())
        text = QStringLiteral("OLE error %1").arg(uint(code), 8, 16, QLatin1Char('0'));
    return text;
}

void fail(sqlite3 *db, int code)
{
    throw ProviderError(failureText(db, code));
}

QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

Statement::Statement(sqlite3 *db, const QString &sql) : db_(db)
{
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt_, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        fail(db, rc);
    }
    // Preparing succeeds with a null statement when the text holds only blanks or comments; that
    // case is turned into a misuse error.
    if (!stmt_) // only blanks or comments
        fail(db, SQLITE_MISUSE);
    // Any byte above 32 other than ';' after the first statement counts: "SELECT 1; ;" has no
    // trailing text, "SELECT 1; SELECT 2" has.
    for (const char *p = tail; p && *p; ++p) {
        if (static_cast<unsigned char>(*p) > 32 && *p != ';') {
            trailing_ = true;
            break;
        }
    }
}

void Statement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt_, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(stmt_, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime:
            // A date-time is bound as text in this format by recursing into the default branch.
            return bind(index, value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt_, index, text.constData(), sqlite3_uint64(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        fail(db_, rc);
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // fail never returns, so no value is needed after it.
    fail(db_, rc);
}

} // namespace store::sqlite
