#pragma once

#include <QString>

namespace store {

// What a column holds, as far as fields, bound edits and the grid care.
enum class FieldKind {
    WideString, // text with a defined size (0: no limit)
    Memo,       // long text
    Blob,       // binary large object (photos)
    AutoInc,    // auto-increment integer, never written by the program
    Integer,    // 32-bit
    SmallInt,   // 16-bit signed
    Word,       // 16-bit unsigned
    LargeInt,   // 64-bit
    Float,
    Bcd,        // fixed-point decimal
    Boolean,
    DateTime,
    Guid,
};

bool isIntegerKind(FieldKind kind);
bool isNumericKind(FieldKind kind);
bool isTextKind(FieldKind kind);
// Name used in the grid's "(Blob)" / "(Memo)" cells.
QString kindName(FieldKind kind);

// One column of an open result as the provider describes it.
struct ColumnInfo {
    QString name;
    FieldKind kind = FieldKind::WideString;
    int size = 0;      // defined size of text columns, characters
    int precision = 0; // fixed-point decimals
    int scale = 0;
    bool updatable = false;     // comes straight from a column the provider can write back
    bool autoIncrement = false;
    bool rowIdentifier = false; // hidden key column: gets no field
    QString baseTable;          // origin of the column, empty for expressions
    QString baseColumn;
};

} // namespace store
