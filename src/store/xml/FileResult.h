#pragma once

#include "../Provider.h"
#include "../sqlite/EncodedRows.h"
#include "BlobSpool.h"
#include "XmlColumn.h"

#include <vector>

namespace store::xml {

// The rows of an imported file, in memory only. The record set edits them
// with its usual rules; with batch locking every change is only recorded
// here, as ADO's client cursor records it until a batch update that this
// program never sends: original values of updated rows, deleted rows, new
// rows. Writing the record set again writes these as pending changes.
//
// Values are kept packed as the SQLite result keeps its rows (a few bytes a
// cell); large binary values lie in a temporary file (BlobSpool).
class FileResult final : public ProviderResult {
public:
    enum class Status { Unmodified, Modified, New, Deleted };

    explicit FileResult(std::vector<XmlColumn> columns);

    const std::vector<ColumnInfo> &columns() const override { return columns_; }
    int rowCount() const override { return rows_.size(); }
    QVariant value(int row, int column) const override;
    bool isNull(int row, int column) const override;
    bool canUpdate() const override { return true; }
    void updateRow(int row, const ColumnValues &changes) override;
    int insertRow(const ColumnValues &values) override;
    void deleteRow(int row) override;

    // The columns as the file described them (hidden ones included).
    const std::vector<XmlColumn> &fileColumns() const { return fileColumns_; }
    Status status(int row) const { return state_.at(size_t(row)).status; }
    // A modified row's value before its changes.
    QVariant originalValue(int row, int column) const;
    // The columns given a value since the row was read (modified rows) or
    // made (new rows); empty for the others.
    const std::vector<char> &assigned(int row) const { return state_.at(size_t(row)).assigned; }
    // Rows deleted since they were read, with the values they were read with.
    int deletedCount() const { return deleted_.size(); }
    QVariant deletedValue(int row, int column) const;

    // Used while reading a file: the spool for large binary values (a value
    // made with it is a SpooledBytes), and a finished row.
    BlobSpool &spool() { return spool_; }
    void addRow(Status status, const std::vector<QVariant> &values, const std::vector<QVariant> &original = {},
                std::vector<char> assigned = {});

private:
    struct RowState {
        Status status = Status::Unmodified;
        int original = -1; // row in originals_ of a modified row
        std::vector<char> assigned;
    };

    std::vector<sqlite::RawValue> packed(const std::vector<QVariant> &values);
    sqlite::RawValue pack(const QVariant &value, int column);
    QVariant unpack(const sqlite::RawValue &raw, int column) const;

    std::vector<XmlColumn> fileColumns_;
    std::vector<ColumnInfo> columns_;
    sqlite::EncodedRows rows_;      // current values of the rows shown
    std::vector<RowState> state_;   // one per row shown
    sqlite::EncodedRows originals_; // of modified rows
    sqlite::EncodedRows deleted_;
    BlobSpool spool_;
    std::vector<SpooledBytes> spooled_; // a lazy blob's number is its index here
    mutable struct {
        int row = -1, column = -1;
        QVariant value;
    } cache_; // the last spooled value read, as a photo is asked for repeatedly
};

} // namespace store::xml
