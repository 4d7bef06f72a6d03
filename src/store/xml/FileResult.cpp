/*
 * Keeps the rows of an imported file in memory as packed RawValue cells, with per-row edit state
 * so that changes can be written back as modified, new or deleted rows. pack converts a QVariant
 * into a cell according to its column's field kind, and unpack reverses it. Large binary values
 * move into the BlobSpool, and their cells keep only an index into spooled_. addRow loads the
 * imported rows; updateRow, insertRow and deleteRow then record edits. Modified rows keep their
 * first version in originals_, and removed rows go to deleted_. The one-cell cache_ holds the last
 * spooled value read and is reset whenever rows change.
 */
#include "FileResult.h"

#include <QDateTime>

namespace store::xml {

using sqlite::RawValue;

namespace {

// Milliseconds in a day, used to combine the Julian day and the time of day into one number.
constexpr qint64 kMsPerDay = 86400000;

// A date and time kept as a number without any time zone: the Julian day and
// the milliseconds into it, so that a local time in a daylight-saving change
// is kept as it was written.
qint64 packDateTime(const QDateTime &dt)
{
    // Any time zone of dt is dropped. For example, 2 January 2000 at 00:00:01 is Julian day
    // 2451546 and packs to 2451546 × 86400000 + 1000.
    return dt.date().toJulianDay() * kMsPerDay + dt.time().msecsSinceStartOfDay();
}

QDateTime unpackDateTime(qint64 n)
{
    // Division and remainder undo packDateTime, and the result is built as a local time.
    return QDateTime(QDate::fromJulianDay(n / kMsPerDay), QTime::fromMSecsSinceStartOfDay(int(n % kMsPerDay)));
}

} // namespace

FileResult::FileResult(std::vector<XmlColumn> columns) : fileColumns_(std::move(columns))
{
    for (const XmlColumn &c : fileColumns_)
        columns_.push_back(c.columnInfo());
}

RawValue FileResult::pack(const QVariant &value, int column)
{
    RawValue raw;
    // Invalid and null variants both become a Null cell.
    if (!value.isValid() || value.isNull())
        return raw;
    const FieldKind kind = columns_[size_t(column)].kind;
    // The cell stores only the value's position in spooled_, so the row stays small; unpack
    // fetches the bytes from the spool.
    if (value.userType() == qMetaTypeId<SpooledBytes>()) {
        raw.type = RawValue::LazyBlob;
        raw.integer = qint64(spooled_.size());
        spooled_.push_back(value.value<SpooledBytes>());
        return raw;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // (A number in a date column is kept as its text: packed dates are numbers.)
        if (isTextKind(kind) || kind == FieldKind::DateTime)
            break;
        raw.type = RawValue::Integer;
        raw.integer = value.toLongLong();
        return raw;
    case QMetaType::Double:
    case QMetaType::Float:
        if (isTextKind(kind))
            break;
        raw.type = RawValue::Real;
        raw.real = value.toDouble();
        return raw;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: {
        if (kind != FieldKind::DateTime)
            break;
        // Bare dates and times are rebuilt as full date-times before packing: a date at midnight,
        // and a time on 30 December 1899.
        QDateTime dt = value.toDateTime();
        if (value.typeId() == QMetaType::QDate)
            dt = QDateTime(value.toDate(), QTime(0, 0));
        else if (value.typeId() == QMetaType::QTime)
            dt = QDateTime(QDate(1899, 12, 30), value.toTime());
        // A value that cannot form a valid date-time falls through and is kept as text.
        if (!dt.isValid())
            break;
        raw.type = RawValue::Integer;
        raw.integer = packDateTime(dt);
        return raw;
    }
    case QMetaType::QByteArray:
        if (isTextKind(kind))
            break;
        raw.type = RawValue::Blob;
        raw.bytes = value.toByteArray();
        // Bytes are spooled only in Blob columns, only from kThreshold (1024) bytes up, and only
        // when a temporary file exists. Otherwise they stay in the cell. The recursive call packs
        // the returned SpooledBytes as a LazyBlob.
        if (kind == FieldKind::Blob && raw.bytes.size() >= BlobSpool::kThreshold && spool_.usable()) {
            // Large binary values edited in go where those read from the file are.
            spool_.begin();
            spool_.append(raw.bytes.constData(), raw.bytes.size());
            return pack(QVariant::fromValue(spool_.finish()), column);
        }
        return raw;
    default:
        break;
    }
    // Any other value in a Blob column is packed again as its UTF-8 bytes, so it too is spooled
    // when large.
    if (kind == FieldKind::Blob)
        return pack(value.toString().toUtf8(), column);
    raw.type = RawValue::Text;
    raw.bytes = value.toString().toUtf8();
    return raw;
}

QVariant FileResult::unpack(const RawValue &raw, int column) const
{
    const FieldKind kind = columns_[size_t(column)].kind;
    switch (raw.type) {
    case RawValue::Null:
        return QVariant();
    case RawValue::Integer:
        // Integer cells serve three kinds: booleans, packed date-times and plain integers.
        if (kind == FieldKind::Boolean)
            return raw.integer != 0;
        if (kind == FieldKind::DateTime)
            return unpackDateTime(raw.integer);
        return qlonglong(raw.integer);
    case RawValue::Real:
        return raw.real;
    case RawValue::Text: {
        const QString text = QString::fromUtf8(raw.bytes);
        if (isIntegerKind(kind)) {
            // An unsigned 64-bit value too large for a signed one.
            bool ok = false;
            const qulonglong n = text.toULongLong(&ok);
            if (ok)
                return n;
        }
        return text;
    }
    case RawValue::Blob:
        return raw.bytes;
    case RawValue::LazyBlob:
        // Each read flushes and seeks the spool file, which is why value() caches the result.
        return spool_.read(spooled_.at(size_t(raw.integer)));
    }
    return QVariant();
}

std::vector<RawValue> FileResult::packed(const std::vector<QVariant> &values)
{
    // Values missing at the end stay Null cells, and values beyond the column count are ignored.
    std::vector<RawValue> raw(columns_.size());
    for (size_t c = 0; c < columns_.size() && c < values.size(); ++c)
        raw[c] = pack(values[c], int(c));
    return raw;
}

void FileResult::addRow(Status status, const std::vector<QVariant> &values, const std::vector<QVariant> &original,
                        std::vector<char> assigned)
{
    // A row the file marks as deleted goes only to deleted_; it never appears in rows_ or state_.
    if (status == Status::Deleted) {
        deleted_.append(packed(values));
        return;
    }
    RowState state;
    state.status = status;
    if (status == Status::Modified) {
        // originalValue treats a negative index as meaning the row has no saved original.
        state.original = originals_.size();
        originals_.append(packed(original));
    }
    if (status == Status::Modified || status == Status::New) {
        // The flags are padded to one per column so that they can be indexed by column number.
        assigned.resize(columns_.size(), 0);
        state.assigned = std::move(assigned);
    }
    rows_.append(packed(values));
    state_.push_back(std::move(state));
}

QVariant FileResult::value(int row, int column) const
{
    const RawValue raw = rows_.cell(row, column);
    if (raw.type != RawValue::LazyBlob)
        return unpack(raw, column);
    // Only spooled cells are cached, since they cost a file read, and just one cell at a time.
    if (cache_.row != row || cache_.column != column) {
        cache_.value = unpack(raw, column);
        cache_.row = row;
        cache_.column = column;
    }
    return cache_.value;
}

bool FileResult::isNull(int row, int column) const
{
    return rows_.type(row, column) == RawValue::Null;
}

QVariant FileResult::originalValue(int row, int column) const
{
    const int original = state_.at(size_t(row)).original;
    // New and unmodified rows have no saved original, so their current value is returned.
    return original < 0 ? value(row, column) : unpack(originals_.cell(original, column), column);
}

QVariant FileResult::deletedValue(int row, int column) const
{
    return unpack(deleted_.cell(row, column), column);
}

void FileResult::updateRow(int row, const ColumnValues &changes)
{
    RowState &state = state_.at(size_t(row));
    std::vector<RawValue> values = rows_.row(row, int(columns_.size()));
    // Only the first update saves the original; later updates leave it as it was before any
    // change.
    if (state.status == Status::Unmodified) {
        state.status = Status::Modified;
        state.original = originals_.size();
        originals_.append(values);
    }
    state.assigned.resize(columns_.size(), 0);
    for (const auto &[column, value] : changes) {
        values.at(size_t(column)) = pack(value, column);
        state.assigned[size_t(column)] = 1;
    }
    rows_.replace(row, values);
    // The cached cell may belong to this row and hold an overwritten value.
    cache_.row = -1;
}

int FileResult::insertRow(const ColumnValues &values)
{
    std::vector<QVariant> row(columns_.size());
    std::vector<char> assigned(columns_.size(), 0);
    for (const auto &[column, value] : values) {
        row.at(size_t(column)) = value;
        assigned.at(size_t(column)) = 1;
    }
    addRow(Status::New, row, {}, std::move(assigned));
    // The row is appended, so its index is the last one.
    return rows_.size() - 1;
}

void FileResult::deleteRow(int row)
{
    // The state is copied because its entry in state_ is erased below.
    const RowState state = state_.at(size_t(row));
    // A row added since the import simply goes; any other is kept as it was
    // read, to be written as a pending deletion.
    if (state.status != Status::New)
        deleted_.append(state.status == Status::Modified ? originals_.row(state.original, int(columns_.size()))
                                                         : rows_.row(row, int(columns_.size())));
    rows_.erase(row);
    state_.erase(state_.begin() + row);
    // Erasing shifts later rows down by one, so a cached row number could now point at a different
    // row.
    cache_.row = -1;
}

} // namespace store::xml
