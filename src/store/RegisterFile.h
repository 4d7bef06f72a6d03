#pragma once

#include <QString>

namespace store {

// The columns of a new member register, in the order the query list shows them.
extern const char *const kContactSchema;

// Creates an empty register at `path` (WAL journal, so that two running copies
// can share it). Throws ProviderError; refuses to touch an existing file.
void createRegister(const QString &path);

} // namespace store
