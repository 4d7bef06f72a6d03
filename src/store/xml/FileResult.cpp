#include "FileResult.h"

namespace store::xml {

FileResult::FileResult(std::vector<XmlColumn> columns) : fileColumns_(std::move(columns))
{
    for (const XmlColumn &c : fileColumns_)
        columns_.push_back(c.columnInfo());
}

QVariant FileResult::resolve(const QVariant &stored) const
{
    if (stored.userType() == qMetaTypeId<SpooledBytes>())
        return spool_.read(stored.value<SpooledBytes>());
    return stored;
}

QVariant FileResult::value(int row, int column) const
{
    const QVariant &v = rows_.at(size_t(row)).values.at(size_t(column));
    if (v.userType() != qMetaTypeId<SpooledBytes>())
        return v;
    if (cache_.row != row || cache_.column != column) {
        cache_.value = resolve(v);
        cache_.row = row;
        cache_.column = column;
    }
    return cache_.value;
}

bool FileResult::isNull(int row, int column) const
{
    return !rows_.at(size_t(row)).values.at(size_t(column)).isValid();
}

// Values are kept typed as the column's kind; large binary values go to the
// spool like those read from the file.
QVariant FileResult::stored(const QVariant &value, int column)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    if (columns_[size_t(column)].kind == FieldKind::Blob) {
        const QByteArray bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
        if (bytes.size() >= BlobSpool::kThreshold && spool_.usable()) {
            spool_.begin();
            spool_.append(bytes.constData(), bytes.size());
            return QVariant::fromValue(spool_.finish());
        }
        return bytes;
    }
    if (isTextKind(columns_[size_t(column)].kind) && value.typeId() != QMetaType::QString)
        return value.toString();
    return value;
}

void FileResult::addRow(Row row)
{
    if (row.status == Status::Deleted)
        deleted_.push_back(std::move(row));
    else
        rows_.push_back(std::move(row));
}

void FileResult::updateRow(int row, const ColumnValues &changes)
{
    Row &r = rows_.at(size_t(row));
    if (r.status == Status::Unmodified) {
        r.status = Status::Modified;
        r.original = r.values;
        r.assigned.assign(r.values.size(), 0);
    }
    r.assigned.resize(r.values.size(), 0);
    for (const auto &[column, value] : changes) {
        r.values.at(size_t(column)) = stored(value, column);
        r.assigned[size_t(column)] = 1;
    }
    cache_.row = -1;
}

int FileResult::insertRow(const ColumnValues &values)
{
    Row r;
    r.status = Status::New;
    r.values.resize(columns_.size());
    r.assigned.assign(columns_.size(), 0);
    for (const auto &[column, value] : values) {
        r.values.at(size_t(column)) = stored(value, column);
        r.assigned.at(size_t(column)) = 1;
    }
    rows_.push_back(std::move(r));
    return int(rows_.size()) - 1;
}

void FileResult::deleteRow(int row)
{
    Row r = std::move(rows_.at(size_t(row)));
    rows_.erase(rows_.begin() + row);
    cache_.row = -1;
    // A row added since the import simply goes; any other is kept as it was
    // read, to be written as a pending deletion.
    if (r.status == Status::New)
        return;
    if (r.status == Status::Modified)
        r.values = std::move(r.original);
    r.original.clear();
    r.assigned.clear();
    r.status = Status::Deleted;
    deleted_.push_back(std::move(r));
}

} // namespace store::xml
