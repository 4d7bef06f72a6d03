#pragma once

#include <QString>
#include <functional>

namespace store::postgres {

// The Contact table on a server: the columns of the embedded register, ID as
// an identity primary key, the photo as bytea. Text columns sort and match
// by code point (the "C" collation), as on SQLite, whatever the database's
// locale. Comments on ID and QQ keep the spelling of those names, which the
// server folds to lower case.
extern const char *const kServerContactSchema;

// Makes an empty Contact table on the server `conninfo` names. Throws
// ProviderError with the server's message; refuses when the table exists.
void createServerRegister(const QString &conninfo);

// Copies the register file `sqlitePath` to a new Contact table on the server,
// IDs and photos unchanged, in one transaction: on any failure nothing stays
// behind. `progress(copied, total)` is called now and then. Returns the
// number of members copied.
int copyRegisterToServer(const QString &sqlitePath, const QString &conninfo,
                         const std::function<void(int copied, int total)> &progress = {});

} // namespace store::postgres
