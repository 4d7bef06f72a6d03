#pragma once

#include "Provider.h"

#include <QString>
#include <memory>

namespace store {

// The program's database connection ("ADOConnection1"). It stays open when the
// record set closes; opening the record set reconnects it when it is closed.
class Connection {
public:
    Connection(QString name, std::unique_ptr<ProviderConnection> provider);

    const QString &name() const { return name_; }
    void open() { provider_->open(); }
    void close() { provider_->close(); }
    bool isOpen() const { return provider_->isOpen(); }
    ProviderConnection &provider() const { return *provider_; }

private:
    QString name_;
    std::unique_ptr<ProviderConnection> provider_;
};

} // namespace store
