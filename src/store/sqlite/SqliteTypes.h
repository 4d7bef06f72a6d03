#pragma once

#include "../FieldKind.h"

#include <QString>

namespace store::sqlite {

// The field kind and size a declared column type gives.
struct DeclaredType {
    FieldKind kind = FieldKind::WideString;
    int size = 0;
    int precision = 0;
    int scale = 0;
    bool autoIncrement = false;
};

// Maps a declared type such as "VARCHAR(50)", "LONGBINARY" or
// "INTEGER PRIMARY KEY AUTOINCREMENT" to its field kind.
DeclaredType mapDeclaredType(const QString &declaredType);

} // namespace store::sqlite
