/*
 * Converts column descriptions and cell values between the attribute form of an ADO-style XML
 * recordset file and the program's own field model. XmlColumn::format turns the column's type and
 * dbType strings into a ValueFormat, and columnInfo, formatValue and parseValue all switch on that
 * result. fromColumnInfo goes the other way and builds the column attributes from a ColumnInfo.
 * formatValue writes a QVariant as the text stored in the file, and parseValue reads that text
 * back, rounding numbers the same way so a value that is written and read again keeps its text.
 * isXmlName checks a candidate column name against XML name character rules.
 */
#include "XmlColumn.h"

#include <QDateTime>
#include <cmath>
#include <limits>

namespace store::xml {

namespace {

// A single-precision value as ADO writes it: the float, to 8 digits
// ("5.3249998"). Text of that form reads back as the same text.
QString singleText(double value)
{
    return QString::number(double(float(value)), 'g', 8);
}

bool is(const QString &value, const char *name)
{
    // Type names from the file may differ in case, so "Int" and "int" both match.
    return value.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// A number with `decimals` digits after the point, the trailing zeros (and a
// trailing point) removed when `trim` is set.
QString fixed(double value, int decimals, bool trim)
{
    // Example with trim: 2.5 at 4 decimals gives "2.5000", then "2.5". 3.0 gives "3.0000", then
    // "3.", then "3". The check for a point keeps "100" at 0 decimals from losing its zeros.
    QString text = QString::number(value, 'f', decimals);
    if (trim && text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A negative value that rounds to zero is written as zero.
    bool allZero = true;
    // Example: -0.00001 at 4 decimals gives "-0.0000" and, trimmed, "-0". Every digit is zero, so
    // the sign is dropped and the result is "0".
    for (QChar c : text)
        if (c.isDigit() && c != QLatin1Char('0'))
            allZero = false;
    if (allZero && text.startsWith(QLatin1Char('-')))
        text.remove(0, 1);
    return text;
}

// The decimals a decimal or numeric column is written with: its scale when
// the file gave a usable one.
int decimalsOf(const XmlColumn &column, int fallback)
{
    // A scale that is unset or out of range (below 0 or above 38) uses the fallback. Decimal
    // columns pass 15 and Numeric columns pass 0.
    return column.scale >= 0 && column.scale <= 38 ? column.scale : fallback;
}

// Bool counts as a number, so booleans format through the numeric branches (true as 1). Strings
// are not numbers, so they fall through to their own text.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isInteger(const QVariant &value)
{
    return isNumber(value) && value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float;
}

// A date alone becomes midnight, and a time alone is put on 1899-12-30. Any other type, strings
// included, gives an invalid QDateTime, so formatValue falls back to the value's own text.
QDateTime dateTimeOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        return QDateTime(QDate(1899, 12, 30), value.toTime());
    default:
        return QDateTime();
    }
}

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// hh:mm:ss, with nine fraction digits when there is a fraction.
QString timeText(const QTime &time)
{
    QString text = time.toString(QStringLiteral("HH:mm:ss"));
    // QTime holds only milliseconds, so six zeros pad the three digits to nine. For example,
    // 12:30:05.250 becomes "12:30:05.250000000". Whole seconds get no fraction.
    if (time.msec() != 0)
        text += QLatin1Char('.') + QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0')) + QLatin1String("000000");
    return text;
}

// Digits of `text` from `at`, exactly `count` of them; -1 when there are not.
int digits(QStringView text, qsizetype at, int count)
{
    if (at + count > text.size())
        return -1;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[at + i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        // At most four digits are read, so n cannot overflow.
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

// "hh:mm:ss" with an optional fraction of 1 to 9 digits, then nothing or a
// time zone (which ADO never writes and which is ignored).
QTime parseTime(QStringView text)
{
    const int h = digits(text, 0, 2), m = digits(text, 3, 2), s = digits(text, 6, 2);
    // digits bounds-checks before anything else, and the || short-circuits, so text[2] and text[5]
    // are read only when all three fields parsed, which needs at least 8 characters.
    if (h < 0 || m < 0 || s < 0 || text[2] != QLatin1Char(':') || text[5] != QLatin1Char(':'))
        return QTime();
    qsizetype at = 8;
    int ms = 0;
    if (at < text.size() && text[at] == QLatin1Char('.')) {
        ++at;
        int count = 0;
        int scale = 100;
        // isDigit alone would accept non-ASCII digits, which the code-point check rejects. Only
        // the first three digits reach ms, and later ones are counted but truncated, not rounded:
        // ".1234567" gives 123 ms.
        while (at < text.size() && text[at].isDigit() && text[at].unicode() < 128) {
            if (count < 3)
                ms += (text[at].unicode() - '0') * scale;
            scale /= 10;
            ++count;
            ++at;
        }
        // A point with no digits after it, or more than nine digits, makes the time invalid.
        if (count == 0 || count > 9)
            return QTime();
    }
    const QStringView rest = text.mid(at);
    // The only accepted trailers are "Z" or six characters starting with a sign, such as "+02:00",
    // whose contents are not checked. The offset is then discarded.
    if (!rest.isEmpty() && rest != QLatin1String("Z") && !(rest.size() == 6 && (rest[0] == QLatin1Char('+') || rest[0] == QLatin1Char('-'))))
        return QTime();
    return QTime(h, m, s, ms);
}

QDate parseDate(QStringView text)
{
    // The exact length of 10 rejects any trailing text. Impossible values such as month 13 give an
    // invalid QDate, which callers test.
    if (text.size() != 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return QDate();
    const int y = digits(text, 0, 4), m = digits(text, 5, 2), d = digits(text, 8, 2);
    if (y < 0 || m < 0 || d < 0)
        return QDate();
    return QDate(y, m, d);
}

// A date and time, a date alone (midnight) or a time alone (on the day
// Automation dates count from).
QDateTime parseDateTime(QStringView text)
{
    // Text is split at the first 'T'. Without one, a date is tried first and then a time.
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    if (t < 0) {
        const QDate date = parseDate(text);
        if (date.isValid())
            return QDateTime(date, QTime(0, 0));
        const QTime time = parseTime(text);
        return time.isValid() ? QDateTime(QDate(1899, 12, 30), time) : QDateTime();
    }
    const QDate date = parseDate(text.left(t));
    const QTime time = parseTime(text.mid(t + 1));
    return date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

} // namespace

ValueFormat XmlColumn::format() const
{
    // A column without a type attribute is treated as text.
    if (type.isEmpty() || is(type, "string") || is(type, "uuid"))
        return ValueFormat::Text;
    if (is(type, "bin.hex"))
        return ValueFormat::Binary;
    if (is(type, "int") || is(type, "i4") || is(type, "i1") || is(type, "i2") || is(type, "i8"))
        return ValueFormat::Signed;
    if (is(type, "ui1") || is(type, "ui2") || is(type, "ui4") || is(type, "ui8"))
        return ValueFormat::Unsigned;
    if (is(type, "r4"))
        return ValueFormat::Single;
    if (is(type, "float") || is(type, "r8"))
        return ValueFormat::Double;
    // "number" is split by dbType, and any dbType other than currency or numeric means Decimal.
    if (is(type, "number")) {
        if (is(dbType, "currency"))
            return ValueFormat::Currency;
        if (is(dbType, "numeric"))
            return ValueFormat::Numeric;
        return ValueFormat::Decimal;
    }
    if (is(type, "boolean"))
        return ValueFormat::Boolean;
    if (is(type, "dateTime"))
        return ValueFormat::DateTime;
    if (is(type, "date"))
        return ValueFormat::Date;
    if (is(type, "time"))
        return ValueFormat::Time;
    return ValueFormat::Text; // bin.base64, dateTime.tz, char, … are shown as their text
}

ColumnInfo XmlColumn::columnInfo() const
{
    ColumnInfo info;
    info.name = name;
    info.updatable = true; // every column of a file can be edited in memory
    info.rowIdentifier = hidden;
    info.baseTable = baseTable;
    info.baseColumn = baseColumn;
    switch (format()) {
    case ValueFormat::Text:
        if (is(type, "uuid")) {
            info.kind = FieldKind::Guid;
            info.size = 38;
        } else if (!type.isEmpty() && !is(type, "string")) {
            info.kind = FieldKind::WideString;
        } else if (isLong || maxLength < 0 || maxLength >= kUnlimitedLength
                   || maxLength > std::numeric_limits<int>::max()) {
            info.kind = FieldKind::Memo;
        } else {
            info.kind = FieldKind::WideString;
            info.size = int(maxLength);
        }
        break;
    case ValueFormat::Binary:
        info.kind = FieldKind::Blob;
        break;
    case ValueFormat::Signed:
        // i8 maps to the 64-bit kind, i1 and i2 to the small one, and int and i4 to Integer.
        info.kind = is(type, "i8") ? FieldKind::LargeInt
                  : (is(type, "i1") || is(type, "i2")) ? FieldKind::SmallInt
                                                        : FieldKind::Integer;
        break;
    case ValueFormat::Unsigned:
        // Unsigned 8- and 16-bit values fit the unsigned 16-bit field; wider
        // ones need the 64-bit one.
        info.kind = (is(type, "ui1") || is(type, "ui2")) ? FieldKind::Word : FieldKind::LargeInt;
        break;
    case ValueFormat::Single:
    case ValueFormat::Double:
        info.kind = FieldKind::Float;
        break;
    case ValueFormat::Currency:
        info.kind = FieldKind::Bcd;
        // fromColumnInfo treats any Bcd with exactly 19 and 4 as currency, so this pair survives
        // the round trip. A numeric column with the same precision and scale also comes back as
        // currency.
        info.precision = 19;
        info.scale = 4;
        break;
    case ValueFormat::Decimal:
    case ValueFormat::Numeric:
        info.kind = FieldKind::Bcd;
        // Precision defaults to 18, and a scale outside 0 to precision becomes 0.
        info.precision = precision > 0 ? precision : 18;
        info.scale = scale >= 0 && scale <= info.precision ? scale : 0;
        break;
    case ValueFormat::Boolean:
        info.kind = FieldKind::Boolean;
        break;
    case ValueFormat::DateTime:
    case ValueFormat::Date:
    case ValueFormat::Time:
        info.kind = FieldKind::DateTime;
        break;
    }
    // isIntegerKind gates the flag, so an auto-increment attribute on a non-integer column keeps
    // that column's kind.
    if (autoIncrement && isIntegerKind(info.kind)) {
        info.kind = FieldKind::AutoInc;
        info.autoIncrement = true;
    }
    return info;
}

XmlColumn XmlColumn::fromColumnInfo(const ColumnInfo &info, bool updatableResult)
{
    XmlColumn c;
    c.name = info.name;
    c.writeUnknown = info.updatable;
    c.hidden = info.rowIdentifier;
    // Either source of the flag is enough, and only auto-increment columns become key columns.
    c.autoIncrement = info.autoIncrement || info.kind == FieldKind::AutoInc;
    c.keyColumn = c.autoIncrement;
    // An auto-increment key never holds NULL; of other columns nothing is known.
    c.nullable = !c.keyColumn;
    c.maybeNull = !c.keyColumn;
    // Base table and column are recorded only for an updatable result that names a base table.
    if (updatableResult && !info.baseTable.isEmpty()) {
        c.baseTable = info.baseTable;
        c.baseColumn = info.baseColumn;
    }
    // Sets the type name, the byte size, the precision and fixedLength together; a precision of -1
    // is used for types that have none.
    auto fixedSize = [&c](const char *type, qint64 size, int precision) {
        c.type = QLatin1String(type);
        c.maxLength = size;
        c.precision = precision;
        c.fixedLength = true;
    };
    switch (info.kind) {
    case FieldKind::WideString:
        c.type = QStringLiteral("string");
        // A positive size gives a bounded string, and anything else is written as an unlimited
        // long string.
        if (info.size > 0) {
            c.maxLength = info.size;
        } else {
            c.maxLength = kUnlimitedLength;
            c.isLong = true;
        }
        break;
    case FieldKind::Memo:
        c.type = QStringLiteral("string");
        c.maxLength = 536870910; // what the desktop database reports for a memo
        c.isLong = true;
        break;
    case FieldKind::Blob:
        c.type = QStringLiteral("bin.hex");
        c.maxLength = 1073741823; // likewise for a long binary (OLE object)
        c.isLong = true;
        break;
    case FieldKind::AutoInc:
    case FieldKind::Integer:
        // AutoInc is written as a plain int, and autoIncrement, set above, carries the rest.
        fixedSize("int", 4, 10);
        break;
    case FieldKind::SmallInt:
        fixedSize("i2", 2, 5);
        break;
    case FieldKind::Word:
        fixedSize("ui2", 2, 5);
        break;
    case FieldKind::LargeInt:
        fixedSize("i8", 8, 19);
        break;
    case FieldKind::Float:
        fixedSize("float", 8, 15);
        break;
    case FieldKind::Bcd:
        // Currency gets no scale attribute. Other Bcd values are numeric with byte size 19,
        // precision defaulting to 18, and the given scale.
        if (info.precision == 19 && info.scale == 4) {
            fixedSize("number", 8, 19);
            c.dbType = QStringLiteral("currency");
        } else {
            fixedSize("number", 19, info.precision > 0 ? info.precision : 18);
            c.dbType = QStringLiteral("numeric");
            c.scale = info.scale;
        }
        break;
    case FieldKind::Boolean:
        fixedSize("boolean", 2, -1);
        break;
    case FieldKind::DateTime:
        fixedSize("dateTime", 16, -1);
        c.dbType = QStringLiteral("variantdate");
        break;
    case FieldKind::Guid:
        fixedSize("uuid", 16, -1);
        break;
    }
    return c;
}

QString formatValue(const QVariant &value, const XmlColumn &column)
{
    switch (column.format()) {
    case ValueFormat::Text:
    case ValueFormat::Binary:
        break;
    case ValueFormat::Signed:
    case ValueFormat::Unsigned:
        // Checked first because toLongLong would wrap values above the qint64 maximum.
        if (value.typeId() == QMetaType::ULongLong)
            return QString::number(value.toULongLong());
        if (isInteger(value))
            return QString::number(value.toLongLong());
        if (value.typeId() == QMetaType::Double) {
            const double d = value.toDouble();
            // Whole doubles inside the qint64 range are written without an exponent: 3.0 gives
            // "3". Other values use 17 significant digits.
            if (std::trunc(d) == d && std::fabs(d) < 9.2e18)
                return QString::number(qint64(d));
            return QString::number(d, 'g', 17);
        }
        break;
    case ValueFormat::Single:
        if (isNumber(value))
            return singleText(value.toDouble());
        break;
    case ValueFormat::Double:
        if (isNumber(value))
            return QString::number(value.toDouble(), 'g', 17);
        break;
    case ValueFormat::Currency:
        if (isNumber(value))
            return fixed(value.toDouble(), 4, true);
        break;
    case ValueFormat::Decimal:
        if (isNumber(value))
            return fixed(value.toDouble(), decimalsOf(column, 15), true);
        break;
    case ValueFormat::Numeric:
        if (isNumber(value)) {
            // Numeric keeps its trailing zeros: at scale 2, 0.5 gives "0.50", and the branch below
            // turns that into ".50".
            QString text = fixed(value.toDouble(), decimalsOf(column, 0), false);
            // No digit before the point when the whole part is zero: ".50", "-.50".
            if (text.startsWith(QLatin1String("0.")))
                text.remove(0, 1);
            else if (text.startsWith(QLatin1String("-0.")))
                text.remove(1, 1);
            return text;
        }
        break;
    case ValueFormat::Boolean:
        if (isNumber(value))
            return value.toDouble() != 0 ? QStringLiteral("True") : QStringLiteral("False");
        break;
    case ValueFormat::DateTime: {
        const QDateTime dt = dateTimeOf(value);
        if (dt.isValid())
            return dateText(dt.date()) + QLatin1Char('T') + timeText(dt.time());
        break;
    }
    case ValueFormat::Date: {
        const QDateTime dt = dateTimeOf(value);
        if (dt.isValid())
            return dateText(dt.date());
        break;
    }
    case ValueFormat::Time: {
        const QDateTime dt = dateTimeOf(value);
        if (dt.isValid())
            return timeText(dt.time());
        break;
    }
    }
    // Text and Binary columns reach here, and so do values whose type does not suit the column's
    // format.
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

QVariant parseValue(const QString &text, const XmlColumn &column)
{
    // Only the parsers use the trimmed view; Text and Binary return the original text with its
    // spaces.
    const QStringView trimmed = QStringView(text).trimmed();
    bool ok = false;
    switch (column.format()) {
    case ValueFormat::Text:
    case ValueFormat::Binary:
        return text;
    case ValueFormat::Signed:
    case ValueFormat::Unsigned: {
        // Signed parsing is tried first. Text above the qint64 maximum, such as
        // "18446744073709551615", fails here and succeeds as unsigned.
        const qlonglong n = trimmed.toLongLong(&ok);
        if (ok)
            return n;
        const qulonglong u = trimmed.toULongLong(&ok);
        if (ok)
            return u;
        break;
    }
    case ValueFormat::Single: {
        // The column holds what a float holds, as in ADO, and as it is
        // written back; more digits in the file change nothing.
        const double d = trimmed.toDouble(&ok);
        if (ok)
            return singleText(d).toDouble();
        break;
    }
    case ValueFormat::Double: {
        const double d = trimmed.toDouble(&ok);
        if (ok)
            return d;
        break;
    }
    case ValueFormat::Currency:
    case ValueFormat::Decimal:
    case ValueFormat::Numeric: {
        // Rounded to the column's decimals, as the column holds it and as it
        // is written back.
        const double d = trimmed.toDouble(&ok);
        if (!ok)
            break;
        // Infinities and NaN are returned unrounded rather than passed through fixed.
        if (!std::isfinite(d))
            return d;
        // Currency uses 4 decimals, Decimal uses its scale or 15, and Numeric uses its scale or 0.
        // Example: "3.14159" at scale 2 becomes "3.14" and then 3.14.
        const int decimals = column.format() == ValueFormat::Currency ? 4
                           : decimalsOf(column, column.format() == ValueFormat::Decimal ? 15 : 0);
        return fixed(d, decimals, false).toDouble();
    }
    case ValueFormat::Boolean:
        // Words are matched in any case before numbers are tried, so "0" reads as false and "-1"
        // as true.
        if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        {
            const double d = trimmed.toDouble(&ok);
            if (ok)
                return d != 0;
        }
        break;
    case ValueFormat::DateTime:
    case ValueFormat::Date:
    case ValueFormat::Time: {
        // All three formats accept every form parseDateTime knows, so a Date column still reads a
        // full date and time.
        const QDateTime dt = parseDateTime(trimmed);
        if (dt.isValid())
            return dt;
        break;
    }
    }
    // Text that fails to parse is kept as its original string rather than dropped.
    return text;
}

bool isXmlName(const QString &name)
{
    // Names starting with "xml" in any case are refused.
    if (name.isEmpty() || name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive))
        return false;
    // Code points rather than UTF-16 units, so a character outside the BMP is checked as one value
    // against the upper range.
    const QList<uint> chars = name.toUcs4();
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const uint c = chars[i];
        const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6)
                        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
                        || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
                        || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
                        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
        // Digits, '-', '.', and the combining ranges may follow the first character but may not
        // start a name. The colon is in neither set, so a name containing one fails.
        const bool inner = start || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
                        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
        if (i == 0 ? !start : !inner)
            return false;
    }
    return true;
}

} // namespace store::xml
