/*
 * Presents one column of a record set's current or pending row and converts it to and from text.
 * Values, nulls and writes all go through the owning RecordSet, so a Field holds only its position
 * and column description. Text out follows the kind and the user's locale, and large objects are
 * only named by kind. Text in is parsed by kind, with integer range checks, locale decimals,
 * prefix-matched booleans and locale date formats; any text that cannot be parsed raises
 * ConversionError, which names the text and the field.
 */
#include "Field.h"

#include "Errors.h"
#include "RecordSet.h"

#include <QDateTime>
#include <QLocale>
#include <limits>

namespace store {

namespace {

// Time in the user's long format, without the zone that Qt's long format adds.
QString timeFormat()
{
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // Dropping every 't' and simplifying removes the zone and the blank it leaves; for example
    // "h:mm:ss AP t" becomes "h:mm:ss AP".
    format.remove(QLatin1Char('t'));
    format = format.simplified();
    return format.isEmpty() ? QStringLiteral("HH:mm:ss") : format;
}

// Qt reads a two-digit year as 19xx, so a date shown as "1/2/20" would come
// back as 1920. Put such a year into the hundred years that start fifty years
// ago instead, as the system's own date functions do.
QDate inCenturyWindow(const QDate &date, const QString &format)
{
    // Only two-digit year formats are shifted; a "yyyy" format already gives the full year.
    if (!format.contains(QLatin1String("yy")) || format.contains(QLatin1String("yyyy")))
        return date;
    const int earliest = QDate::currentDate().year() - 50;
    // With the current year 2025, earliest is 1975; a parsed 1920 gives 1900 + 20 = 1920, below
    // 1975, so 2020; a parsed 1999 stays 1999.
    int year = earliest - earliest % 100 + date.year() % 100;
    if (year < earliest)
        year += 100;
    return QDate(year, date.month(), date.day());
}

// The first `size` UTF-16 units of a longer text, one fewer where the cut
// would split a character made of a surrogate pair.
QString cutToSize(const QString &text, qsizetype size)
{
    // The caller passes only a text longer than size, so at(size) exists; with size 5 and a pair
    // at units 4 and 5, four units are kept.
    if (text.at(size - 1).isHighSurrogate() && text.at(size).isLowSurrogate())
        --size;
    return text.left(size);
}

QString number(double value)
{
    // Formats with up to 15 significant digits and no grouping, then uses the user's decimal
    // point: 0.5 gives "0.5", or "0,5" where the comma is the decimal point.
    return QLocale::c().toString(value, 'g', 15).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

} // namespace

Field::Field(RecordSet &owner, int index, int column, const ColumnInfo &info)
    : owner_(owner), index_(index), column_(column), info_(info)
{
}

bool Field::canModify() const
{
    return !isReadOnly() && owner_.canModify();
}

int Field::displayWidth() const
{
    // A text column with no defined size (0) also falls back to 10.
    if (info_.kind == FieldKind::WideString && info_.size > 0)
        return info_.size;
    return 10;
}

QVariant Field::value() const
{
    return owner_.currentValue(*this);
}

bool Field::isNull() const
{
    return owner_.currentIsNull(*this);
}

QString Field::displayText() const
{
    return rowText(owner_.currentRow());
}

QString Field::editText() const
{
    return rowText(owner_.currentRow(), true);
}

QString Field::rowText(int row, bool forEditing) const
{
    // Large objects are only named: a photo is never fetched for that.
    if (info_.kind == FieldKind::Blob || info_.kind == FieldKind::Memo)
        return textOf(owner_.rowIsNull(row, *this) ? QVariant() : QVariant(QByteArray("x")));
    return textOf(owner_.rowValue(row, *this), forEditing);
}

QString Field::textOf(const QVariant &value, bool forEditing) const
{
    if (info_.kind == FieldKind::Blob || info_.kind == FieldKind::Memo) {
        const QString name = QLatin1Char('(') + kindName(info_.kind) + QLatin1Char(')');
        // A filled cell shows the name in capitals, "(BLOB)", and an empty one shows "(Blob)".
        return value.isNull() ? name : name.toUpper();
    }
    if (value.isNull())
        return QString();
    switch (info_.kind) {
    case FieldKind::Float:
    case FieldKind::Bcd:
        // Each kind is formatted specially only when the value has the expected type; any other
        // type falls through to toString.
        if (value.typeId() == QMetaType::Double)
            return number(value.toDouble());
        break;
    case FieldKind::Boolean:
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        break;
    case FieldKind::DateTime:
        if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            QString text = QLocale().toString(dt.date(), QLocale::ShortFormat);
            // Midnight is left out of the shown text but always written for editing; 1 Jan 2020
            // 00:00 shows as the short date alone.
            if (dt.time() != QTime(0, 0) || forEditing)
                text += QLatin1Char(' ') + QLocale().toString(dt.time(), timeFormat());
            return text;
        }
        break;
    default:
        break;
    }
    return value.toString();
}

bool Field::acceptsCharacter(QChar c) const
{
    const bool sign = c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
    // Compared as a string because the locale's decimal point is a string.
    const bool separator = QString(c) == QLocale().decimalPoint();
    switch (info_.kind) {
    case FieldKind::AutoInc:
    case FieldKind::Integer:
    case FieldKind::SmallInt:
    case FieldKind::Word:
    case FieldKind::LargeInt:
        return sign;
    case FieldKind::Bcd:
        return sign || separator;
    case FieldKind::Float:
        return sign || separator || c == QLatin1Char('e') || c == QLatin1Char('E');
    default:
        return true;
    }
}

void Field::setValue(const QVariant &value)
{
    owner_.setFieldValue(*this, value);
}

void Field::setAsString(const QString &text)
{
    setValue(valueFromText(text));
}

QVariant Field::valueFromText(const QString &text) const
{
    const QString &name = info_.name;
    switch (info_.kind) {
    case FieldKind::WideString:
    case FieldKind::Memo:
    case FieldKind::Guid:
        // Text kinds never fail and never become null; empty text stays an empty string, and
        // longer text is cut to the defined size.
        return info_.size > 0 && text.size() > info_.size ? cutToSize(text, info_.size) : text;
    case FieldKind::Blob:
        return text.toUtf8();
    default:
        break;
    }
    // For every other kind, empty text clears the field.
    if (text.isEmpty())
        return QVariant();

    switch (info_.kind) {
    case FieldKind::AutoInc:
    case FieldKind::Integer:
    case FieldKind::SmallInt:
    case FieldKind::Word:
    case FieldKind::LargeInt: {
        // Leading blanks are allowed, trailing ones are not.
        qsizetype start = 0;
        while (start < text.size() && text.at(start) == QLatin1Char(' '))
            ++start;
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        const qlonglong n = c.toLongLong(QStringView(text).mid(start), &ok);
        // The 32-bit bound is checked for every integer kind except LargeInt, so "3000000000"
        // fails for Integer but passes for LargeInt.
        const bool fits = info_.kind == FieldKind::LargeInt
                       || (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max());
        if (!ok || !fits)
            throw ConversionError(QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(text, name));
        double low = 0, high = 0;
        if (info_.kind == FieldKind::SmallInt)
            low = -32768, high = 32767;
        else if (info_.kind == FieldKind::Word)
            low = 0, high = 65535;
        // Both bounds zero means Integer and AutoInc need no further check; "40000" for SmallInt
        // fails with the range -32768 to 32767.
        if ((low != 0 || high != 0) && (n < low || n > high))
            throw ConversionError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                                      .arg(number(double(n)), name, number(low), number(high)));
        return QVariant(n);
    }
    case FieldKind::Float:
    case FieldKind::Bcd: {
        QLocale locale;
        locale.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        // Unlike integers, floats use the user's locale and allow blanks at both ends; grouping
        // separators are rejected, so "1,000.5" fails in a locale whose decimal point is '.'.
        const double d = locale.toDouble(text.trimmed(), &ok);
        if (!ok)
            throw ConversionError(
                QStringLiteral("'%1' is not a valid floating point value for field '%2'").arg(text, name));
        return QVariant(d);
    }
    case FieldKind::Boolean: {
        const QString t = text.trimmed();
        // Any prefix of the words matches regardless of case: "t" and "TR" give true, "f" gives
        // false, and "yes" fails.
        if (QStringLiteral("True").startsWith(t, Qt::CaseInsensitive))
            return QVariant(true);
        if (QStringLiteral("False").startsWith(t, Qt::CaseInsensitive))
            return QVariant(false);
        throw ConversionError(QStringLiteral("'%1' is not a valid boolean value for field '%2'").arg(text, name));
    }
    case FieldKind::DateTime: {
        const QLocale locale;
        const QString t = text.simplified();
        const QString date = locale.dateFormat(QLocale::ShortFormat);
        // The long time format is tried before the short one; if neither matches, the text is
        // tried as a date alone, at midnight.
        for (const QString &time : {timeFormat(), locale.timeFormat(QLocale::ShortFormat)}) {
            const QDateTime dt = locale.toDateTime(t, date + QLatin1Char(' ') + time);
            if (dt.isValid())
                return QDateTime(inCenturyWindow(dt.date(), date), dt.time());
        }
        const QDate d = locale.toDate(t, date);
        if (d.isValid())
            return QDateTime(inCenturyWindow(d, date), QTime(0, 0));
        throw ConversionError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    }
    default:
        return text;
    }
}

} // namespace store
