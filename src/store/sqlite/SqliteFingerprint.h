#pragma once

#include <QByteArray>

struct sqlite3;

namespace store::sqlite {

// A fingerprint of a stored value's bytes. A large object that this copy has
// read is checked by it when the row is written back, so that a picture that
// another program replaced by one of the same length is noticed without
// keeping the picture itself.
QByteArray fingerprint(const QByteArray &bytes);

// The SQL function that gives the same fingerprint of a stored value (null
// for null), registered on every connection by addFingerprintFunction.
inline constexpr char kFingerprintFunction[] = "member_register_fingerprint";
void addFingerprintFunction(sqlite3 *db); // throws ProviderError

} // namespace store::sqlite
