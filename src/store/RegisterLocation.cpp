/*
 * Chooses where the register lives: a PostgreSQL server given explicitly or named by the first
 * meaningful line of a config file, otherwise the local SQLite file.
 */
#include "RegisterLocation.h"

#include "MyDataModule.h"
#include "postgres/PgConnection.h"
#include "sqlite/SqliteConnection.h"

#include <QFile>

namespace store {

std::optional<QString> readServerConfig(const QString &configPath)
{
    QFile file(configPath);
    if (!file.exists())
        return std::nullopt;
    // An unreadable file gives an empty connection string rather than nullopt, so the server path
    // is still taken.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString(); // the connection then says what is missing
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            return line;
    }
    return QString();
}

std::unique_ptr<ProviderConnection> registerProvider(const std::optional<QString> &server)
{
    // An explicit server, even an empty string, takes precedence over the config file.
    const std::optional<QString> conninfo = server ? server : readServerConfig();
    if (conninfo)
        return std::make_unique<postgres::PgConnection>(*conninfo);
    return std::make_unique<sqlite::SqliteConnection>(QString::fromLatin1(kRegisterPath));
}

} // namespace store
