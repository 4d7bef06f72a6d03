#pragma once

#include "../Provider.h"
#include "EncodedRows.h"

#include <QByteArray>
#include <map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace store::sqlite {

class Statement;

// The static copy of one statement's result. Rows are kept compactly encoded;
// large objects of rows that can be located again by their key are not kept at
// all and are read from the database when asked for.
class SqliteResult final : public ProviderResult {
public:
    static std::unique_ptr<ProviderResult> run(sqlite3 *db, const QString &sql);

    const std::vector<ColumnInfo> &columns() const override { return columns_; }
    int rowCount() const override { return rows_.size(); }
    QVariant value(int row, int column) const override;
    bool isNull(int row, int column) const override;
    bool canUpdate() const override { return !baseTable_.isEmpty(); }

    void updateRow(int row, const ColumnValues &changes) override;
    int insertRow(const ColumnValues &values) override;
    void deleteRow(int row) override;

private:
    explicit SqliteResult(sqlite3 *db) : db_(db) {}
    void describe(sqlite3_stmt *stmt);
    void findBaseTable();
    std::unique_ptr<Statement> leanStatement(const QString &sql) const;
    RawValue raw(int row, int column) const;
    std::vector<RawValue> rawRow(int row) const;
    QString keyCondition(std::vector<QVariant> &binds, const std::vector<RawValue> &row) const;
    QString originalCondition(std::vector<QVariant> &binds, int rowIndex, const std::vector<RawValue> &row) const;
    int changeOneRow(Statement &statement, const QString &tooMany) const;
    void rememberWrittenBlobs(int row, const ColumnValues &written);
    void reread(std::vector<RawValue> &row, const QString &where, const std::vector<QVariant> &binds) const;
    QVariant typed(const RawValue &value, const ColumnInfo &column) const;

    sqlite3 *db_;
    std::vector<ColumnInfo> columns_;
    EncodedRows rows_;
    QString baseTable_;             // empty: rows cannot be written back
    std::vector<int> keyColumns_;   // result columns holding the base table's primary key
    std::vector<bool> lazy_;        // per column: blobs read on demand
    mutable struct {
        int row = -1, column = -1;
        QVariant value;
    } blobCache_;
    // By row and column: the fingerprint of each large object as this copy
    // first read or wrote it, checked besides its length when the row is
    // written back.
    mutable std::map<std::pair<int, int>, QByteArray> fingerprints_;
};

} // namespace store::sqlite
