/*
 * Turns a declared SQL column type into a field kind with size, precision, scale and an
 * auto-increment flag. One regular expression splits the text into a type name, up to two numbers
 * in parentheses and whatever follows. The upper-cased name is then matched against fixed lists of
 * names, and the first list that matches decides the kind.
 */
#include "SqliteTypes.h"

#include <QRegularExpression>

namespace store::sqlite {

DeclaredType mapDeclaredType(const QString &declaredType)
{
    // The type name is one word, or one of the two-word names SQLite knows
    // ("DOUBLE PRECISION", "VARYING CHARACTER"); whatever follows the size
    // (such as "PRIMARY KEY AUTOINCREMENT") is the rest.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*([A-Za-z_][A-Za-z_0-9]*(?:\s+(?:CHARACTER|PRECISION)\b)?)\s*)"
                       R"((?:\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))?\s*(.*)$)"),
        QRegularExpression::CaseInsensitiveOption);
    // When the text does not match the pattern, this default is returned unchanged: a wide string
    // with no size.
    DeclaredType result;
    const auto match = pattern.match(declaredType);
    if (!match.hasMatch())
        return result;
    // simplified collapses the spaces inside a two-word name, so "double   precision" becomes
    // "DOUBLE PRECISION" and equals the list entry.
    const QString name = match.captured(1).toUpper().simplified();
    const QString rest = match.captured(4).toUpper();
    // An absent capture converts to 0, which is why hasLength tests the capture itself. For
    // example, "VARCHAR(50)" gives first 50, second 0 and hasLength true.
    const int first = match.captured(2).toInt();
    const int second = match.captured(3).toInt();
    const bool hasLength = !match.captured(2).isEmpty();

    auto is = [&name](std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (name == QLatin1String(n))
                return true;
        return false;
    };

    // Branch order matters here, because INTEGER, INT and LONG also appear in the integer list
    // below. "INTEGER PRIMARY KEY AUTOINCREMENT" is caught here as AutoInc. Plain "INTEGER" falls
    // through to Integer.
    if (is({"COUNTER", "AUTOINCREMENT", "AUTONUMBER"})
        || (is({"INTEGER", "INT", "LONG"}) && rest.contains(QLatin1String("AUTOINCREMENT")))) {
        result.kind = FieldKind::AutoInc;
        result.autoIncrement = true;
    } else if (is({"VARCHAR", "NVARCHAR", "CHAR", "NCHAR", "CHARACTER", "VARYING CHARACTER",
                   "NATIVE CHARACTER", "TEXT", "STRING"})) {
        result.kind = FieldKind::WideString;
        // A size of 0 means no declared length, as for "TEXT" or a bare "VARCHAR".
        result.size = hasLength ? first : 0;
    } else if (is({"MEMO", "LONGTEXT", "NOTE", "CLOB", "NTEXT", "LONGCHAR"})) {
        result.kind = FieldKind::Memo;
    } else if (is({"BLOB", "LONGBINARY", "IMAGE", "OLEOBJECT", "VARBINARY", "BINARY"})) {
        result.kind = FieldKind::Blob;
    } else if (is({"INTEGER", "INT", "LONG", "INTEGER4", "MEDIUMINT"})) {
        result.kind = FieldKind::Integer;
    } else if (is({"SMALLINT", "SHORT", "INTEGER2", "INT2"})) {
        result.kind = FieldKind::SmallInt;
    } else if (is({"BYTE", "TINYINT", "INTEGER1"})) {
        result.kind = FieldKind::Word; // unsigned 8-bit widens to the unsigned 16-bit field
    } else if (is({"BIGINT", "INT8", "INTEGER8"})) {
        result.kind = FieldKind::LargeInt;
    } else if (is({"REAL", "DOUBLE", "DOUBLE PRECISION", "FLOAT", "SINGLE", "FLOAT4", "FLOAT8"})) {
        result.kind = FieldKind::Float;
    } else if (is({"CURRENCY", "MONEY"})) {
        result.kind = FieldKind::Bcd;
        // Money names always get these fixed figures, whatever numbers follow the name.
        result.precision = 19;
        result.scale = 4;
    } else if (is({"DECIMAL", "NUMERIC", "DEC"})) {
        result.kind = FieldKind::Bcd;
        // "DECIMAL(10,2)" gives precision 10 and scale 2. "DECIMAL(10)" gives scale 0, because the
        // missing second capture converts to 0. A bare "DECIMAL" gives 18 and 0.
        result.precision = hasLength ? first : 18;
        result.scale = second;
    } else if (is({"BIT", "BOOLEAN", "BOOL", "YESNO", "LOGICAL"})) {
        result.kind = FieldKind::Boolean;
    } else if (is({"DATETIME", "TIMESTAMP", "DATE", "TIME"})) {
        // Access keeps every date and time as one kind, so these do too.
        result.kind = FieldKind::DateTime;
    } else if (is({"GUID", "UNIQUEIDENTIFIER"})) {
        result.kind = FieldKind::Guid;
        result.size = 38;
    }
    return result;
}

} // namespace store::sqlite
