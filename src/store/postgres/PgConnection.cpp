/*
 * Adapts one shared PgSession to the provider interface; each result receives the same session
 * pointer, so it can keep running queries after execution.
 */
#include "PgConnection.h"

#include "PgDialect.h"
#include "PgResult.h"

namespace store::postgres {

PgConnection::PgConnection(QString conninfo, int connectTimeoutSeconds)
    : session_(std::make_shared<PgSession>(std::move(conninfo), connectTimeoutSeconds))
{
}

std::unique_ptr<ProviderResult> PgConnection::execute(const QString &commandText)
{
    return PgResult::run(session_, commandText);
}

void PgConnection::describeParameters(const QString &commandText)
{
    // Parameters are described in the server dialect, where "?" marks have become $n.
    session_->describe(toServerDialect(commandText).sql);
}

} // namespace store::postgres
