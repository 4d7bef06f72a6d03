#pragma once

#include "FieldKind.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

namespace store {

// A column index with the value to write into it.
using ColumnValues = std::vector<std::pair<int, QVariant>>;

// The provider's client-side static copy of one result. Rows are addressed by
// index 0..rowCount()-1. Values come typed by the column's kind: QString for
// text kinds, qlonglong for integers, double, bool, QDateTime/QDate/QTime,
// QByteArray for large objects; a null value is a null QVariant.
class ProviderResult {
public:
    virtual ~ProviderResult() = default;

    virtual const std::vector<ColumnInfo> &columns() const = 0;
    virtual int rowCount() const = 0;
    // May fetch from the database (large objects are read when asked for).
    virtual QVariant value(int row, int column) const = 0;
    // Cheap: never fetches a large object.
    virtual bool isNull(int row, int column) const = 0;
    // Whether rows of this result can be written back at all.
    virtual bool canUpdate() const = 0;

    // Row updates. Each one writes to the source, then rereads the row as the
    // source now holds it, or throws ProviderError and changes nothing.
    virtual void updateRow(int row, const ColumnValues &changes) = 0;
    // Adds a row at the end of the result and returns its index; columns not
    // given are left to the source's defaults.
    virtual int insertRow(const ColumnValues &values) = 0;
    virtual void deleteRow(int row) = 0;
};

// A connection to the member database.
class ProviderConnection {
public:
    virtual ~ProviderConnection() = default;

    virtual void open() = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    // Runs one statement; nullptr when it produces no rows set.
    virtual std::unique_ptr<ProviderResult> execute(const QString &commandText) = 0;
    // Asks the provider about the statement's parameters; throws on failure.
    virtual void describeParameters(const QString &commandText) = 0;
};

} // namespace store
