/*
 * Wraps one libpq connection for the provider. connect validates the connection string, opens the
 * connection with defaults that the string can override, and fixes how dates and numbers are
 * printed. exec and describe both go through ready, which reopens a connection that check marked
 * as lost. check turns any result that is neither rows nor a command status into a ProviderError
 * carrying the server's or libpq's message. A lost connection is finished inside check, so the
 * failing call throws and the next call connects again.
 */
#include "PgSession.h"

#include <QStringList>
#include <libpq-fe.h>

namespace store::postgres {

void PgResultDeleter::operator()(pg_result *result) const
{
    PQclear(result);
}

namespace {

QString trimmed(QString text)
{
    // Strips trailing characters up to code 32 (spaces, newlines, other controls) and full stops,
    // so "connection refused.\n" becomes "connection refused".
    while (!text.isEmpty() && (text.back().unicode() <= 32 || text.back() == QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

QString connectionFailureText(const char *libpqMessage)
{
    // Only the first line is kept; libpq messages can run over several lines with detail and
    // hints.
    QString text = QString::fromUtf8(libpqMessage).section(QLatin1Char('\n'), 0, 0);
    // libpq puts the server's severity word in front of its message.
    for (const char *severity : {"FATAL:  ", "ERROR:  "})
        text.replace(QLatin1String(severity), QString());
    text = trimmed(text);
    return text.isEmpty() ? QStringLiteral("Unspecified error") : text;
}

void checkConninfo(const QString &conninfo)
{
    if (conninfo.trimmed().isEmpty())
        throw ProviderError(QStringLiteral("No connection string is given for the register's server"));
    char *error = nullptr;
    // PQconninfoParse parses without connecting, so a malformed string is refused before any
    // network work; on failure it may fill error, which is then freed here.
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        const QString text = error ? connectionFailureText(error) : QStringLiteral("Out of memory");
        PQfreemem(error);
        throw ProviderError(text);
    }
    bool password = false;
    // The option array ends at an entry with a null keyword; a password entry counts only when its
    // value is present and non-empty.
    for (const PQconninfoOption *o = options; o->keyword; ++o)
        password = password || (QByteArray(o->keyword) == "password" && o->val && *o->val);
    PQconninfoFree(options);
    if (password)
        throw ProviderError(QStringLiteral(
            "The connection string holds a password: keep it in ~/.pgpass or PGPASSWORD instead"));
}

PgSession::PgSession(QString conninfo, int connectTimeoutSeconds)
    : conninfo_(std::move(conninfo)), connectTimeout_(connectTimeoutSeconds)
{
}

PgSession::~PgSession()
{
    close();
}

void PgSession::connect()
{
    if (conn_)
        return;
    checkConninfo(conninfo_);
    const QByteArray timeout = QByteArray::number(connectTimeout_);
    const QByteArray info = conninfo_.toUtf8();
    // Later entries win, so the administrator's string overrides our defaults.
    const char *keys[] = {"connect_timeout", "client_encoding", "application_name", "dbname", nullptr};
    const char *values[] = {timeout.constData(), "UTF8", "member-register", info.constData(), nullptr};
    // The last argument, expand_dbname = 1, makes libpq read the dbname value as a whole
    // connection string, so the administrator's conninfo is expanded in place and its settings
    // override the defaults listed before it.
    PGconn *conn = PQconnectdbParams(keys, values, 1);
    if (!conn)
        throw ProviderError(QStringLiteral("Out of memory"));
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString text = connectionFailureText(PQerrorMessage(conn));
        PQfinish(conn);
        throw ProviderError(text);
    }
    // Dates and numbers in the forms the provider reads back exactly.
    PGresult *set = PQexec(conn, "SET DateStyle TO ISO, YMD; SET IntervalStyle TO iso_8601; SET extra_float_digits TO 1");
    const bool ok = PQresultStatus(set) == PGRES_COMMAND_OK;
    PQclear(set);
    if (!ok) {
        const QString text = connectionFailureText(PQerrorMessage(conn));
        PQfinish(conn);
        throw ProviderError(text);
    }
    // conn_ is set only after both steps succeed; on any failure the half-open connection is
    // finished and conn_ stays null.
    conn_ = conn;
    lost_ = false;
}

int PgSession::serverProcess() const
{
    return conn_ ? PQbackendPID(conn_) : 0;
}

void PgSession::close()
{
    if (conn_) {
        PQfinish(conn_);
        conn_ = nullptr;
    }
    // Clearing lost_ means a connection closed on purpose is not reopened by ready.
    lost_ = false;
}

pg_conn *PgSession::ready()
{
    // Reconnects only after check marked the connection lost; a session that was never opened, or
    // was closed, throws instead.
    if (!conn_ && lost_)
        connect();
    if (!conn_)
        throw ProviderError(QStringLiteral("Operation is not allowed when the object is closed"));
    return conn_;
}

PgResultPtr PgSession::check(pg_result *raw)
{
    // Owning the result from the start means it is cleared on the throwing path as well.
    PgResultPtr result(raw);
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        return result;
    QString text;
    if (result) {
        if (const char *primary = PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY))
            text = trimmed(QString::fromUtf8(primary));
    }
    // Without a result, or when the server sent no primary message, the connection's own libpq
    // message is used.
    if (text.isEmpty())
        text = connectionFailureText(PQerrorMessage(conn_));
    if (PQstatus(conn_) == CONNECTION_BAD) {
        // The server went away: this call fails, the next one connects again.
        PQfinish(conn_);
        conn_ = nullptr;
        lost_ = true;
    }
    throw ProviderError(text);
}

PgResultPtr PgSession::exec(const QString &sql, const std::vector<Parameter> &params, bool binaryResult)
{
    pg_conn *conn = ready();
    if (onStatement)
        onStatement(sql);
    const QByteArray text = sql.toUtf8();
    std::vector<const char *> values;
    std::vector<int> lengths, formats;
    std::vector<Oid> types;
    for (const Parameter &p : params) {
        values.push_back(p.null ? nullptr : p.bytes.constData());
        lengths.push_back(int(p.bytes.size()));
        formats.push_back(p.binary ? 1 : 0);
        types.push_back(p.type);
    }
    return check(PQexecParams(conn, text.constData(), int(params.size()), types.data(), values.data(),
                              lengths.data(), formats.data(), binaryResult ? 1 : 0));
}

PgResultPtr PgSession::describe(const QString &sql)
{
    pg_conn *conn = ready();
    const QByteArray text = sql.toUtf8();
    // The empty name selects the unnamed prepared statement, which each call replaces; check
    // throws if preparing fails, so describing runs only on a valid statement.
    check(PQprepare(conn, "", text.constData(), 0, nullptr));
    return check(PQdescribePrepared(conn, ""));
}

} // namespace store::postgres
