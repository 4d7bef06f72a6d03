#pragma once

#include "../FieldKind.h"

#include <QByteArray>
#include <QVariant>

namespace store::postgres {

// The field kind, size and precision of a column of PostgreSQL type `oid`
// with type modifier `typmod` (as PQftype and PQfmod report them).
struct ColumnType {
    FieldKind kind = FieldKind::WideString;
    int size = 0;
    int precision = 0;
    int scale = 0;
};
ColumnType mapColumnType(unsigned oid, int typmod);

// Type oids the provider treats specially.
inline constexpr unsigned kByteaOid = 17;

// A value in the server's text output turned into the column's kind.
QVariant valueFromText(const QByteArray &text, unsigned oid, FieldKind kind);

// A value as a parameter in text form; bytea travels as binary instead.
struct Parameter {
    QByteArray bytes;
    bool null = true;
    bool binary = false;
    unsigned type = 0; // 0: the server infers it
};
Parameter parameterFrom(const QVariant &value);

} // namespace store::postgres
