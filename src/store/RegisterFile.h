#pragma once

#include <QString>

namespace store {

// The columns of a new member register, in the order the query list shows them.
extern const char *const kContactSchema;

// Why `path` cannot name a register file to create, or an empty text when it
// can. SQLite gives the empty name, ":memory:" and "file:" names meanings of
// their own (a temporary or in-memory database, a URI): a register made
// there would be gone when the program ends.
QString unusableRegisterPath(const QString &path);

// Creates an empty register at `path` (WAL journal, so that two running copies
// can share it), and the folders above it that are missing. Throws
// ProviderError; never touches anything that was there before: an existing
// file, folder or link, even a link to nothing, is refused, and on failure
// only what this call made (the file, new folders) is removed again.
void createRegister(const QString &path);

} // namespace store
