#pragma once

#include "../Provider.h"
#include "PgSession.h"

#include <QString>
#include <memory>

namespace store::postgres {

// A connection to a register kept on a PostgreSQL server, given by a libpq
// connection string. Passwords come from ~/.pgpass or PGPASSWORD, as libpq
// finds them; the program never stores one.
class PgConnection final : public ProviderConnection {
public:
    explicit PgConnection(QString conninfo, int connectTimeoutSeconds = 10);

    void open() override { session_->connect(); }
    bool isOpen() const override { return session_->isOpen(); }
    void close() override { session_->close(); }
    std::unique_ptr<ProviderResult> execute(const QString &commandText) override;
    void describeParameters(const QString &commandText) override;

    PgSession &session() const { return *session_; }

private:
    std::shared_ptr<PgSession> session_;
};

} // namespace store::postgres
