/*
 * Converts between PostgreSQL's text forms and the provider's values. mapColumnType turns a type
 * oid and its type modifier into a FieldKind with size, precision and scale. valueFromText reads a
 * cell's text into a QVariant of that kind. parameterFrom turns a QVariant into a statement
 * parameter. Types without a mapping of their own are carried as text both ways.
 */
#include "PgTypes.h"

#include <QDateTime>
#include <QTimeZone>

namespace store::postgres {

namespace {

enum Oid : unsigned {
    Bool = 16, Bytea = 17, Char = 18, Name = 19, Int8 = 20, Int2 = 21, Int4 = 23, Text = 25, ObjectId = 26,
    Float4 = 700, Float8 = 701, Money = 790, BpChar = 1042, VarChar = 1043, Date = 1082, Time = 1083,
    Timestamp = 1114, TimestampTz = 1184, Numeric = 1700, Uuid = 2950,
};

constexpr int kVarHeader = 4; // varchar(n) and numeric(p,s) keep their sizes 4 bytes up

// Every kind of date and time becomes a QDateTime; a time alone is pinned to the day used as
// Access's zero date.
QDateTime parseTimestamp(const QByteArray &text, unsigned oid)
{
    const QString s = QString::fromLatin1(text);
    if (oid == Date)
        return QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0));
    if (oid == Time) // a time without a date, as Access keeps it
        return QDateTime(QDate(1899, 12, 30), QTime::fromString(s.left(12), Qt::ISODateWithMs));
    if (oid == TimestampTz) {
        // "2024-05-01 10:00:00+08" or "+05:30": Qt wants a full offset.
        QString iso = s;
        iso.replace(10, 1, QLatin1Char('T'));
        // The sign is the last '+' or '-'. Position 10 is the date/time separator, so hyphens in
        // the date itself are not taken for an offset. For "2024-05-01T10:00:00+08" the '+' is at
        // 19 and the size is 22, so ":00" is appended; an offset like "+05:30" already has six
        // characters and is kept.
        const qsizetype sign = std::max(iso.lastIndexOf(QLatin1Char('+')), iso.lastIndexOf(QLatin1Char('-')));
        if (sign > 10 && iso.size() - sign == 3)
            iso += QStringLiteral(":00");
        return QDateTime::fromString(iso, Qt::ISODateWithMs).toLocalTime();
    }
    QString iso = s;
    if (iso.size() > 10)
        iso[10] = QLatin1Char('T');
    // Cutting to 23 characters keeps milliseconds and drops any further fractional digits.
    return QDateTime::fromString(iso.left(23), Qt::ISODateWithMs);
}

} // namespace

ColumnType mapColumnType(unsigned oid, int typmod)
{
    ColumnType t;
    switch (oid) {
    case VarChar:
    case BpChar:
        // For varchar and char the modifier is the length plus 4, so varchar(20) has typmod 24 and
        // size 20. A typmod of -1 (no length) gives size 0.
        t.size = typmod >= kVarHeader ? typmod - kVarHeader : 0;
        break;
    case Name:
        t.size = 63;
        break;
    case Char:
        t.size = 1;
        break;
    case Text:
        break;
    case Bytea:
        t.kind = FieldKind::Blob;
        break;
    case Int4:
        t.kind = FieldKind::Integer;
        break;
    case Int2:
        t.kind = FieldKind::SmallInt;
        break;
    case Int8:
    case ObjectId:
        t.kind = FieldKind::LargeInt;
        break;
    case Float4:
    case Float8:
        t.kind = FieldKind::Float;
        break;
    case Money:
        t.kind = FieldKind::Bcd;
        t.precision = 19;
        t.scale = 2;
        break;
    case Numeric:
        t.kind = FieldKind::Bcd;
        if (typmod >= kVarHeader) {
            // For numeric(10,2) the typmod is (10 << 16 | 2) + 4 = 655366. Subtracting 4 gives
            // 655362, whose high half is 10 (the precision) and whose low half is 2 (the scale).
            t.precision = ((typmod - kVarHeader) >> 16) & 0xffff;
            t.scale = (typmod - kVarHeader) & 0xffff;
        } else {
            // An unconstrained numeric has no precision of its own, so 18 is used and the scale
            // keeps its default.
            t.precision = 18;
        }
        break;
    case Bool:
        t.kind = FieldKind::Boolean;
        break;
    case Date:
    case Time:
    case Timestamp:
    case TimestampTz:
        // Access keeps every date and time as one kind, so these do too.
        t.kind = FieldKind::DateTime;
        break;
    case Uuid:
        t.kind = FieldKind::Guid;
        t.size = 38;
        break;
    default: // anything else (json, intervals, arrays …) shows as its text
        break;
    }
    return t;
}

QVariant valueFromText(const QByteArray &text, unsigned oid, FieldKind kind)
{
    switch (kind) {
    case FieldKind::Blob:
        // bytea in text output arrives as "\x" followed by hex digits; anything else is returned
        // as its raw bytes.
        if (oid == Bytea && text.startsWith("\\x"))
            return QByteArray::fromHex(text.mid(2));
        return text;
    case FieldKind::AutoInc:
    case FieldKind::Integer:
    case FieldKind::SmallInt:
    case FieldKind::Word:
    case FieldKind::LargeInt: {
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        // A value that does not parse as a number is returned as its text rather than lost.
        return ok ? QVariant(n) : QVariant(QString::fromUtf8(text));
    }
    case FieldKind::Float:
    case FieldKind::Bcd: {
        bool ok = false;
        const double d = text.toDouble(&ok);
        return ok ? QVariant(d) : QVariant(QString::fromUtf8(text));
    }
    case FieldKind::Boolean:
        // PostgreSQL prints booleans as "t" or "f"; anything other than "t" reads as false.
        return QVariant(text == "t");
    case FieldKind::DateTime: {
        const QDateTime dt = parseTimestamp(text, oid);
        return dt.isValid() ? QVariant(dt) : QVariant(QString::fromUtf8(text));
    }
    default:
        return QString::fromUtf8(text);
    }
}

Parameter parameterFrom(const QVariant &value)
{
    Parameter p;
    // A null QVariant returns the Parameter unchanged; every other path below marks it non-null.
    if (value.isNull())
        return p;
    p.null = false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        p.bytes = value.toBool() ? "true" : "false";
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULongLong:
        p.bytes = QByteArray::number(value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits are enough for a double to be read back to the same value.
        p.bytes = QByteArray::number(value.toDouble(), 'g', 17);
        break;
    case QMetaType::QByteArray:
        p.bytes = value.toByteArray();
        // Bytes go in binary format with the bytea type, so exec sends them with their length and
        // no text escaping.
        p.binary = true;
        p.type = Bytea;
        break;
    case QMetaType::QDateTime:
        // DateTimes are sent without a zone offset, as the local wall-clock time the QDateTime
        // shows.
        p.bytes = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
        break;
    case QMetaType::QDate:
        p.bytes = value.toDate().toString(Qt::ISODate).toLatin1();
        break;
    case QMetaType::QTime:
        p.bytes = value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
        break;
    default:
        p.bytes = value.toString().toUtf8();
    }
    return p;
}

} // namespace store::postgres
