#pragma once

#include "../Errors.h"
#include "PgTypes.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

struct pg_conn;
struct pg_result;

namespace store::postgres {

// Frees a libpq result when it goes out of scope.
struct PgResultDeleter {
    void operator()(pg_result *result) const;
};
using PgResultPtr = std::unique_ptr<pg_result, PgResultDeleter>;

// The text of a libpq failure: the server's primary message when there is
// one, else the first line of libpq's own message, without its severity
// word, trailing blanks and full stops.
QString connectionFailureText(const char *libpqMessage);

// Refuses a connection string libpq cannot read, an empty one, and one that
// holds a password (which would then sit in a file or a process list).
void checkConninfo(const QString &conninfo);

// One libpq connection, shared by the provider connection and every result
// read through it, so that results keep working after a reconnect. A
// connection found lost while a statement runs is dropped; the next call
// connects again.
class PgSession {
public:
    // `conninfo` is a libpq connection string; our own settings (a connect
    // time-out, UTF-8, ISO dates) come first so that the user's string wins.
    PgSession(QString conninfo, int connectTimeoutSeconds);
    ~PgSession();
    PgSession(const PgSession &) = delete;
    PgSession &operator=(const PgSession &) = delete;

    void connect(); // throws ProviderError with the server's message
    void close();
    bool isOpen() const { return conn_ != nullptr; }
    const QString &conninfo() const { return conninfo_; }
    // The server process serving this connection, 0 when closed.
    int serverProcess() const;

    // Runs one statement with its parameters ($1, $2 …; QByteArray values go
    // as bytea). Reconnects first after a lost connection. Returns a result
    // that holds rows or a command status; throws ProviderError otherwise.
    PgResultPtr exec(const QString &sql, const std::vector<Parameter> &params = {}, bool binaryResult = false);
    // Prepares an unnamed statement and describes it (columns, parameters).
    PgResultPtr describe(const QString &sql);

    // The open connection for calls of libpq's own (COPY); reconnects after a loss.
    pg_conn *handle() { return ready(); }

    // Every statement sent, for whoever wants to watch (tests).
    std::function<void(const QString &)> onStatement;

private:
    pg_conn *ready();
    PgResultPtr check(pg_result *result);

    QString conninfo_;
    int connectTimeout_;
    pg_conn *conn_ = nullptr;
    bool lost_ = false;
};

} // namespace store::postgres
