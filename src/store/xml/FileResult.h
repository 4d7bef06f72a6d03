#pragma once

#include "../Provider.h"
#include "BlobSpool.h"
#include "XmlColumn.h"

#include <vector>

namespace store::xml {

// The rows of an imported file, in memory only. The record set edits them
// with its usual rules; with batch locking every change is only recorded
// here, as ADO's client cursor records it until a batch update that this
// program never sends: original values of updated rows, deleted rows, new
// rows. Writing the record set again writes these as pending changes.
class FileResult final : public ProviderResult {
public:
    enum class Status { Unmodified, Modified, New, Deleted };

    // One row with what is known of its changes.
    struct Row {
        Status status = Status::Unmodified;
        std::vector<QVariant> values;   // current values (the original ones of a deleted row)
        std::vector<QVariant> original; // a modified row's values before its changes
        std::vector<char> assigned;     // a modified row: columns given a value since
    };

    explicit FileResult(std::vector<XmlColumn> columns);

    const std::vector<ColumnInfo> &columns() const override { return columns_; }
    int rowCount() const override { return int(rows_.size()); }
    QVariant value(int row, int column) const override;
    bool isNull(int row, int column) const override;
    bool canUpdate() const override { return true; }
    void updateRow(int row, const ColumnValues &changes) override;
    int insertRow(const ColumnValues &values) override;
    void deleteRow(int row) override;

    // The columns as the file described them (hidden ones included).
    const std::vector<XmlColumn> &fileColumns() const { return fileColumns_; }
    // The rows shown, in order, and the deleted ones.
    const std::vector<Row> &rows() const { return rows_; }
    const std::vector<Row> &deletedRows() const { return deleted_; }
    // A stored value as the provider gives it (spooled bytes read back).
    QVariant resolve(const QVariant &stored) const;

    // Used while reading a file: a value as stored (large binary values go
    // to the spool), and a finished row.
    BlobSpool &spool() { return spool_; }
    void addRow(Row row);

private:
    QVariant stored(const QVariant &value, int column);

    std::vector<XmlColumn> fileColumns_;
    std::vector<ColumnInfo> columns_;
    std::vector<Row> rows_;
    std::vector<Row> deleted_;
    BlobSpool spool_;
    mutable struct {
        int row = -1, column = -1;
        QVariant value;
    } cache_; // the last spooled value read, as a photo is asked for repeatedly
};

} // namespace store::xml
