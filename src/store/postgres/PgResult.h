#pragma once

#include "../Provider.h"
#include "PgSession.h"

#include <QByteArray>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace store::postgres {

// The static copy of one statement's result on the server. Rows stay in the
// libpq result they came in; rows written since are kept beside it. Photos of
// rows that can be located again by key are not read with the rows, only
// their length; the bytes are read when asked for. The optimistic check
// compares a photo by its length, and once its bytes were read (or written)
// also by their MD5, so that a photo of the same length that another desk put
// in meanwhile is noticed.
class PgResult final : public ProviderResult {
public:
    // Runs a statement in the pages' dialect; nullptr when it yields no rows set.
    static std::unique_ptr<ProviderResult> run(const std::shared_ptr<PgSession> &session, const QString &statement);

    const std::vector<ColumnInfo> &columns() const override { return columns_; }
    int rowCount() const override { return int(rows_.size()); }
    QVariant value(int row, int column) const override;
    bool isNull(int row, int column) const override;
    bool canUpdate() const override { return !table_.isEmpty(); }

    void updateRow(int row, const ColumnValues &changes) override;
    int insertRow(const ColumnValues &values) override;
    void deleteRow(int row) override;

private:
    using Cell = std::optional<QByteArray>;
    using OwnRow = std::vector<Cell>;

    explicit PgResult(std::shared_ptr<PgSession> session) : session_(std::move(session)) {}
    void describe(pg_result *description);
    QString selectList() const;
    QString returningList(std::vector<int> &targets) const;
    bool cellIsNull(int row, int slot) const;
    Cell cell(int row, int slot) const;
    QString keyCondition(std::vector<Parameter> &params, int row) const;
    QString originalCondition(std::vector<Parameter> &params, int row) const;
    int keepRow(pg_result *written, const std::vector<int> &targets, OwnRow base);
    void checkCanUpdate() const;

    std::shared_ptr<PgSession> session_;
    std::vector<ColumnInfo> columns_;
    std::vector<unsigned> types_;
    std::vector<unsigned> tables_;  // per column: the table oid it comes from, 0 for expressions
    std::vector<bool> lazy_;        // per column: photo bytes read on demand
    int slots_ = 0;                 // cells per row
    QString table_;                 // quoted name of the table rows are written to; empty: read-only
    unsigned tableOid_ = 0;
    std::vector<int> keys_;         // columns holding its primary key
    PgResultPtr data_;
    std::vector<OwnRow> own_;
    std::vector<quint32> rows_;     // index into data_, or with kOwnRow set into own_
    // MD5 (hex) of photos read or written, by entry of rows_ and column.
    mutable std::map<std::pair<quint32, int>, QByteArray> fingerprints_;
    void rememberWritten(quint32 from, quint32 to, const ColumnValues &written);
    mutable struct {
        int row = -1, column = -1;
        QVariant value;
    } blobCache_;
};

} // namespace store::postgres
