#pragma once

#include "../FieldKind.h"

#include <QString>
#include <QVariant>

namespace store::xml {

// How the values of a column are written in the rows of a file.
enum class ValueFormat {
    Text,      // string, uuid and every type shown as its text
    Binary,    // bin.hex
    Signed,    // i1, i2, int, i8
    Unsigned,  // ui1, ui2, ui4, ui8
    Single,    // r4
    Double,    // float, r8
    Currency,  // number + currency: up to 4 decimals
    Decimal,   // number + decimal (and varnumeric): no trailing zeros
    Numeric,   // number + numeric: exactly `scale` decimals, no leading zero
    Boolean,   // True / False
    DateTime,  // dateTime: variantdate, timestamp, filetime
    Date,      // date
    Time,      // time
};

// One column as a file describes it (s:AttributeType with its s:datatype).
// A column read from a file keeps what the file said, so that writing it
// again gives the same description; a column of a database result is
// described the way ADO describes a provider's column.
struct XmlColumn {
    QString name;    // the real column name (rs:name, else name)
    QString xmlName; // the name the rows of the file use for it (name)
    QString type;    // dt:type as written, empty when the file gave none
    QString dbType;  // rs:dbtype
    qint64 maxLength = -1; // dt:maxLength, -1 when absent
    int scale = -1;        // rs:scale, -1 when absent
    int precision = -1;    // rs:precision, -1 when absent
    bool fixedLength = false;
    bool isLong = false;
    bool maybeNull = true; // rs:maybenull (absent means true)
    bool nullable = false; // rs:nullable
    bool write = false;    // rs:write: a field made by the record set itself
    bool writeUnknown = false;
    bool mayDefer = false;
    bool rowId = false;
    bool keyColumn = false;
    bool hidden = false;
    bool autoIncrement = false;
    QString baseCatalog, baseSchema, baseTable, baseColumn;

    // The value format the type gives.
    ValueFormat format() const;
    // Whether NULL is allowed (rs:nullable, or rs:maybenull not false).
    bool acceptsNull() const { return nullable || maybeNull; }
    // The field this column becomes.
    ColumnInfo columnInfo() const;
    // How ADO describes a column of a database result with this field kind.
    static XmlColumn fromColumnInfo(const ColumnInfo &info, bool updatableResult);
};

// The largest dt:maxLength: "unknown or unlimited".
inline constexpr qint64 kUnlimitedLength = 4294967295LL;

// Values in the form the rows of a file hold them, and back. Parsing gives
// the value typed as the column's field kind expects it (QString, qlonglong,
// double, bool, QDateTime, QByteArray); a text that is no valid value of the
// column's type is kept as the text, as the database results keep what does
// not fit their column. Binary values are not handled here (see HexCoding.h).
QString formatValue(const QVariant &value, const XmlColumn &column);
QVariant parseValue(const QString &text, const XmlColumn &column);

// Whether `name` can be used as it is as an attribute name in the rows: an XML
// name without a colon.
bool isXmlName(const QString &name);

} // namespace store::xml
