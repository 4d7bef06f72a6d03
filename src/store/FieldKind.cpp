/*
 * Groups the column kinds for conversion and display: every integer kind is also numeric, text
 * kinds are the three that hold strings, and only Blob and Memo have a name, which textOf puts in
 * brackets in grid cells.
 */
#include "FieldKind.h"

namespace store {

bool isIntegerKind(FieldKind kind)
{
    switch (kind) {
    case FieldKind::AutoInc:
    case FieldKind::Integer:
    case FieldKind::SmallInt:
    case FieldKind::Word:
    case FieldKind::LargeInt:
        return true;
    default:
        return false;
    }
}

bool isNumericKind(FieldKind kind)
{
    return isIntegerKind(kind) || kind == FieldKind::Float || kind == FieldKind::Bcd;
}

bool isTextKind(FieldKind kind)
{
    return kind == FieldKind::WideString || kind == FieldKind::Memo || kind == FieldKind::Guid;
}

QString kindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Blob:
        return QStringLiteral("Blob");
    case FieldKind::Memo:
        return QStringLiteral("Memo");
    default:
        // Other kinds get an empty name; only the two large-object kinds are named in cells.
        return QString();
    }
}

} // namespace store
