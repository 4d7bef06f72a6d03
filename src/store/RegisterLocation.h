#pragma once

#include "Provider.h"

#include <QString>
#include <memory>
#include <optional>

namespace store {

// A one-line file beside the register that moves it to a PostgreSQL server:
// a libpq connection string ("host=… dbname=… user=…"). Blank lines and lines
// starting with "#" are skipped.
inline constexpr const char *kServerConfigPath = "data/Contact.server";

// The connection string that data/Contact.server (or `configPath`) holds;
// nullopt when there is no such file, "" when it names nothing.
std::optional<QString> readServerConfig(const QString &configPath = QString::fromLatin1(kServerConfigPath));

// The provider of the register: the server given on the command line, else
// the one data/Contact.server names, else the file data/Contact.db.
std::unique_ptr<ProviderConnection> registerProvider(const std::optional<QString> &server);

} // namespace store
