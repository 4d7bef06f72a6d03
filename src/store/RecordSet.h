#pragma once

#include "DataLink.h"
#include "Field.h"
#include "Provider.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace store {

class Connection;
class DataSource;

enum class DataSetState { Closed, Browse, Edit, Insert };

// The client-side record set over one statement ("ADOQuery1"): its cursor,
// editing rules and notifications. Errors of its own read "<name>: <message>".
class RecordSet {
public:
    RecordSet(QString name, Connection &connection);
    ~RecordSet();
    RecordSet(const RecordSet &) = delete;
    RecordSet &operator=(const RecordSet &) = delete;

    const QString &name() const { return name_; }
    Connection &connection() const { return connection_; }

    // Statement lines. Every change closes the record set first.
    const QStringList &sql() const { return sql_; }
    void clearSql();
    void addSql(const QString &line);
    // What the provider receives: the lines joined with CR LF, parameters marked.
    const QString &commandText() const { return commandText_; }
    const QStringList &parameterNames() const { return parameters_; }
    // While the data module is being built, the statement is not described.
    void setLoading(bool loading) { loading_ = loading; }

    void open();
    void close();
    bool isOpen() const { return state_ != DataSetState::Closed; }
    DataSetState state() const { return state_; }
    bool canModify() const;

    void first();
    void last();
    void next();
    void prior();
    void append();
    void edit();
    void post();
    void cancel();
    void remove(); // delete the current row
    // Leaves editing, then makes row `row` current (grid clicks).
    void moveTo(int row);
    // Leaving editing, the step that moving, appending and editing begin
    // with; commands that need stored rows (the backup) call it themselves.
    // Fails on a closed record set. An edit or insert gathers the bound
    // controls' unwritten text, then is posted when a field was changed and
    // cancelled when none was; a failed post leaves it editing.
    void checkBrowseMode();

    int recordCount() const;
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    bool isEmpty() const;
    bool modified() const { return modified_; }
    // Index of the current row among the rows shown (the pending new row is
    // shown after the last one); -1 when there is none.
    int currentRow() const { return current_; }
    // Rows shown: the stored ones plus a pending new row.
    int displayRowCount() const;

    int fieldCount() const { return int(fields_.size()); }
    Field &field(int index) const { return *fields_.at(size_t(index)); }
    Field &fieldByName(const QString &name) const;
    Field *findField(const QString &name) const;

    // Values of any shown row, without moving the cursor (the grid).
    QVariant rowValue(int row, const Field &field) const;
    bool rowIsNull(int row, const Field &field) const;

    // Used by Field.
    QVariant currentValue(const Field &field) const;
    bool currentIsNull(const Field &field) const;
    void setFieldValue(Field &field, const QVariant &value);

    // Replaces the result with one the caller made (rows of a file).
    void openWith(std::unique_ptr<ProviderResult> result);
    // The rows behind the cursor; nullptr while closed.
    const ProviderResult *result() const { return result_.get(); }

    void addDataSource(DataSource *source);
    void removeDataSource(DataSource *source);

    [[noreturn]] void fail(const QString &message) const;

private:
    void checkActive() const;
    void checkCanModify() const;
    void updateRecord();    // gather unwritten text from bound controls
    void beginInsert();
    void activate(std::unique_ptr<ProviderResult> result);
    void setState(DataSetState state);
    void clearPending();
    void notify(DataEvent event, Field *field = nullptr);
    void statementChanged();

    QString name_;
    Connection &connection_;
    QStringList sql_;
    QString commandText_;
    QStringList parameters_;
    bool loading_ = false;

    std::unique_ptr<ProviderResult> result_;
    std::vector<std::unique_ptr<Field>> fields_;
    DataSetState state_ = DataSetState::Closed;
    int current_ = -1;
    bool bof_ = true;
    bool eof_ = true;

    // The pending row while editing: per field, the value given so far.
    std::vector<std::optional<QVariant>> pending_;
    std::vector<int> changed_; // fields in the order of their first change
    bool modified_ = false;

    std::vector<DataSource *> sources_;
};

} // namespace store
