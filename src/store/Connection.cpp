/*
 * The connection owns its provider and hands open, close and state queries to it.
 */
#include "Connection.h"

namespace store {

Connection::Connection(QString name, std::unique_ptr<ProviderConnection> provider)
    : name_(std::move(name)), provider_(std::move(provider))
{
}

} // namespace store
