#pragma once

#include "Connection.h"
#include "RecordSet.h"

#include <exception>
#include <functional>

namespace store {

// Where the register lives, relative to the current directory.
inline constexpr const char *kRegisterPath = "data/Contact.db";
inline constexpr const char *kStartStatement = "select * from Contact";

// The data module: the connection and the one shared record set. Both open
// while it is built; a failure of either is handed to `report` and building
// goes on, so the program starts with a closed record set.
class MyDataModule {
public:
    using Reporter = std::function<void(const std::exception &)>;

    explicit MyDataModule(const Reporter &report, const QString &path = QString::fromLatin1(kRegisterPath),
                          int busyTimeoutMs = 5000);
    // The same over any provider (a register on a server).
    MyDataModule(const Reporter &report, std::unique_ptr<ProviderConnection> provider);
    ~MyDataModule();

    Connection ADOConnection1;
    RecordSet ADOQuery1;
};

} // namespace store
