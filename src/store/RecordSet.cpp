/*
 * Keeps a cursor over the rows a provider returns for one statement, with browse, edit and insert
 * states on top of it. addSql and clearSql collect statement lines and turn them into command text
 * with parameter names. open executes that text, and activate builds one Field per column that is
 * not a row identifier. Edits go into a pending row (pending_, changed_, modified_); post writes
 * it through the result's insertRow or updateRow, and cancel drops it. Cursor moves begin with
 * checkBrowseMode, and every change of state or position is sent to the registered DataSource
 * objects.
 */
#include "RecordSet.h"

#include "CommandText.h"
#include "Connection.h"
#include "DataLink.h"
#include "Errors.h"

#include <algorithm>

namespace store {

RecordSet::RecordSet(QString name, Connection &connection) : name_(std::move(name)), connection_(connection)
{
}

RecordSet::~RecordSet()
{
    // close notifies the sources while the fields still exist; the detaching loop then walks a
    // copy of sources_, so it stays valid if setDataSet changes the list.
    close();
    for (DataSource *source : std::vector<DataSource *>(sources_))
        source->setDataSet(nullptr);
}

void RecordSet::fail(const QString &message) const
{
    // Every error raised by the record set itself is prefixed with its name: name "Q" and message
    // "X" give "Q: X".
    throw DatabaseError(name_ + QStringLiteral(": ") + message);
}

void RecordSet::checkActive() const
{
    if (!isOpen())
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void RecordSet::checkCanModify() const
{
    if (!canModify())
        fail(QStringLiteral("Cannot modify a read-only dataset"));
}

bool RecordSet::canModify() const
{
    // A closed record set has no result, so it is never modifiable; otherwise the result decides.
    return result_ && result_->canUpdate();
}

// ---- statement -------------------------------------------------------------

void RecordSet::clearSql()
{
    // Clearing a statement that is already empty neither closes the record set nor rescans it.
    if (sql_.isEmpty())
        return;
    close();
    sql_.clear();
    statementChanged();
}

void RecordSet::addSql(const QString &line)
{
    // Closing first ensures an open result never belongs to a different statement than sql_.
    close();
    sql_.append(line);
    statementChanged();
}

void RecordSet::statementChanged()
{
    // Parameter names are rebuilt from scratch each time; an empty statement leaves both
    // commandText_ and parameters_ empty.
    parameters_.clear();
    const QString joined = joinStatementLines(sql_);
    commandText_ = joined.isEmpty() ? QString() : scanParameters(joined, &parameters_);
    // While loading, or with no command text, the connection is not touched at all.
    if (loading_ || commandText_.isEmpty())
        return;
    // Describing the parameters is only a courtesy to the provider.
    try {
        // Any failure here, including failing to open the connection, is swallowed, so changing
        // the statement never throws from this step.
        connection_.open();
        connection_.provider().describeParameters(commandText_);
    } catch (const std::exception &) {
    }
}

// ---- open and close ---------------------------------------------------------

void RecordSet::open()
{
    // Opening an open record set does nothing, so the cursor and any pending edit stay as they
    // are.
    if (isOpen())
        return;
    if (!connection_.isOpen())
        connection_.open();
    // This check comes after the connection has been opened, so a missing statement can leave the
    // connection open.
    if (commandText_.isEmpty())
        fail(QStringLiteral("Missing %1 property").arg(QStringLiteral("SQL")));
    std::unique_ptr<ProviderResult> result = connection_.provider().execute(commandText_);
    // A null result means the statement gives no rows to browse; the record set stays closed.
    if (!result)
        fail(QStringLiteral("CommandText does not return a result set"));
    activate(std::move(result));
}

void RecordSet::openWith(std::unique_ptr<ProviderResult> result)
{
    // Fields of any previous result are dropped before activate builds new ones; close does
    // nothing when already closed.
    close();
    activate(std::move(result));
}

void RecordSet::activate(std::unique_ptr<ProviderResult> result)
{
    result_ = std::move(result);
    const auto &columns = result_->columns();
    // A field's index counts only the kept columns, while its column keeps the provider's
    // position: with a row identifier at column 0, field 0 maps to column 1.
    for (size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].rowIdentifier)
            continue;
        fields_.push_back(std::make_unique<Field>(*this, int(fields_.size()), int(c), columns[c]));
    }
    // With rows, the cursor starts on row 0 with bof set; with none, current_ is -1 and both bof
    // and eof are set.
    current_ = result_->rowCount() > 0 ? 0 : -1;
    bof_ = true;
    eof_ = current_ < 0;
    // clearPending must run after fields_ is filled, because it sizes pending_ to one slot per
    // field.
    clearPending();
    state_ = DataSetState::Browse;
    notify(DataEvent::ActiveChanged);
}

void RecordSet::close()
{
    if (!isOpen())
        return;
    // The state becomes Closed before the notification, so listeners asking isOpen already see
    // false while fields_ is still valid.
    state_ = DataSetState::Closed;
    clearPending();
    current_ = -1;
    bof_ = eof_ = true;
    // Controls let go of their fields before the fields go away.
    notify(DataEvent::ActiveChanged);
    fields_.clear();
    result_.reset();
}

// ---- cursor -----------------------------------------------------------------

bool RecordSet::isEmpty() const
{
    // A pending insert makes an empty result count as non-empty; a closed record set is always
    // empty.
    return !result_ || (result_->rowCount() == 0 && state_ != DataSetState::Insert);
}

int RecordSet::recordCount() const
{
    checkActive();
    return result_->rowCount();
}

int RecordSet::displayRowCount() const
{
    if (!result_)
        return 0;
    // The pending insert row counts as one extra shown row: 3 stored rows plus an insert give 4.
    return result_->rowCount() + (state_ == DataSetState::Insert ? 1 : 0);
}

void RecordSet::first()
{
    checkBrowseMode();
    current_ = result_->rowCount() > 0 ? 0 : -1;
    bof_ = true;
    eof_ = current_ < 0;
    notify(DataEvent::Scrolled);
}

void RecordSet::last()
{
    checkBrowseMode();
    // On an empty result current_ becomes -1, so bof and eof are both set.
    current_ = result_->rowCount() - 1;
    eof_ = true;
    bof_ = current_ < 0;
    notify(DataEvent::Scrolled);
}

void RecordSet::next()
{
    checkBrowseMode();
    // At eof, next does nothing and sends no notification. Past the last row it only sets eof:
    // with 3 rows and current_ 2, current_ stays 2.
    if (eof_)
        return;
    bof_ = false;
    if (current_ + 1 < result_->rowCount())
        ++current_;
    else
        eof_ = true;
    notify(DataEvent::Scrolled);
}

void RecordSet::prior()
{
    checkBrowseMode();
    // Mirrors next: before row 0 only bof is set, and current_ stays 0.
    if (bof_)
        return;
    eof_ = false;
    if (current_ > 0)
        --current_;
    else
        bof_ = true;
    notify(DataEvent::Scrolled);
}

void RecordSet::moveTo(int row)
{
    checkBrowseMode();
    // checkBrowseMode has already posted or cancelled by now, so a click on the current row or out
    // of range still ends editing, but does not scroll.
    if (row < 0 || row >= result_->rowCount() || row == current_)
        return;
    current_ = row;
    bof_ = eof_ = false;
    notify(DataEvent::Scrolled);
}

// ---- editing ----------------------------------------------------------------

void RecordSet::checkBrowseMode()
{
    checkActive();
    // If post throws, the exception propagates and the state stays Edit or Insert.
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        updateRecord();
        if (modified_)
            post();
        else
            cancel();
    }
}

void RecordSet::updateRecord()
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    notify(DataEvent::UpdateRecord);
}

void RecordSet::clearPending()
{
    // One nullopt per field means no value has been given yet; a field's index selects its slot.
    pending_.assign(fields_.size(), std::nullopt);
    changed_.clear();
    modified_ = false;
}

// Every change between browse, edit and insert starts with no pending row.
void RecordSet::setState(DataSetState state)
{
    clearPending();
    state_ = state;
}

void RecordSet::beginInsert()
{
    // current_ equals rowCount, one past the stored rows: 5 rows put the new row at index 5, which
    // currentValue serves from pending_ alone.
    current_ = result_->rowCount(); // the new row is shown after the last one
    bof_ = eof_ = false;
    setState(DataSetState::Insert);
    notify(DataEvent::StateChanged);
    notify(DataEvent::DataSetChanged);
}

void RecordSet::append()
{
    checkBrowseMode();
    checkCanModify();
    beginInsert();
}

void RecordSet::edit()
{
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return;
    // Editing a closed or empty record set becomes an insert; for a closed one, checkBrowseMode
    // then fails through checkActive.
    if (!isOpen() || result_->rowCount() == 0) {
        checkBrowseMode();
        checkCanModify();
        beginInsert();
        return;
    }
    checkBrowseMode();
    checkCanModify();
    setState(DataSetState::Edit);
    notify(DataEvent::StateChanged);
    notify(DataEvent::DataSetChanged);
}

void RecordSet::post()
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    // updateRecord lets bound controls write their unwritten text through setFieldValue before the
    // values are collected.
    updateRecord();

    ColumnValues values;
    // Values follow the order of first change and include only updatable fields; a field set twice
    // appears once, with its last value.
    for (int index : changed_) {
        const Field &f = *fields_[size_t(index)];
        if (f.isUpdatable())
            values.emplace_back(f.column(), *pending_[size_t(index)]);
    }
    // A failure leaves the state and every typed value as they were.
    if (state_ == DataSetState::Insert)
        current_ = result_->insertRow(values);
    else if (!values.empty())
        result_->updateRow(current_, values);

    // Reached only after the provider write returned; an insert's returned index has become the
    // current row.
    bof_ = eof_ = false;
    setState(DataSetState::Browse);
    notify(DataEvent::StateChanged);
    notify(DataEvent::DataSetChanged);
}

void RecordSet::cancel()
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    if (state_ == DataSetState::Insert)
        current_ = result_->rowCount() - 1;
    bof_ = eof_ = current_ < 0;
    setState(DataSetState::Browse);
    notify(DataEvent::StateChanged);
    notify(DataEvent::DataSetChanged);
}

void RecordSet::remove()
{
    checkActive();
    // Removing the pending insert row only cancels it; nothing reaches the provider.
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (result_->rowCount() == 0)
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    // In Edit, the stored row is deleted and the pending edit is discarded without being posted.
    result_->deleteRow(current_);
    const bool wasEditing = state_ == DataSetState::Edit;
    setState(DataSetState::Browse);
    // The cursor keeps its index, clamped to the new last row: deleting row 4 of 5 leaves current_
    // at 3, and deleting the only row gives -1.
    current_ = std::min(current_, result_->rowCount() - 1);
    bof_ = eof_ = current_ < 0;
    if (wasEditing)
        notify(DataEvent::StateChanged);
    notify(DataEvent::DataSetChanged);
}

// ---- fields -----------------------------------------------------------------

Field *RecordSet::findField(const QString &name) const
{
    // Linear, case-insensitive search; when several fields share a name, the first one wins.
    for (const auto &f : fields_)
        if (f->name().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field &RecordSet::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        fail(QStringLiteral("Field '%1' not found").arg(name));
    return *f;
}

QVariant RecordSet::currentValue(const Field &field) const
{
    // During editing a pending value wins. In Insert, a field with no pending value is null
    // because the row is not in the result yet; in Edit it falls back to the stored cell.
    if (!isOpen() || current_ < 0)
        return QVariant();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        const auto &pending = pending_[size_t(field.index())];
        if (pending)
            return *pending;
        if (state_ == DataSetState::Insert)
            return QVariant();
    }
    return result_->value(current_, field.column());
}

bool RecordSet::currentIsNull(const Field &field) const
{
    if (!isOpen() || current_ < 0)
        return true;
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        const auto &pending = pending_[size_t(field.index())];
        if (pending)
            return pending->isNull();
        if (state_ == DataSetState::Insert)
            return true;
    }
    return result_->isNull(current_, field.column());
}

QVariant RecordSet::rowValue(int row, const Field &field) const
{
    // The current row goes through currentValue so the grid shows pending edits and the insert
    // row; other rows read stored cells directly.
    if (row == current_)
        return currentValue(field);
    if (!result_ || row < 0 || row >= result_->rowCount())
        return QVariant();
    return result_->value(row, field.column());
}

bool RecordSet::rowIsNull(int row, const Field &field) const
{
    if (row == current_)
        return currentIsNull(field);
    if (!result_ || row < 0 || row >= result_->rowCount())
        return true;
    return result_->isNull(row, field.column());
}

void RecordSet::setFieldValue(Field &field, const QVariant &value)
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    // This error is thrown directly rather than through fail, so its message carries no record-set
    // name.
    if (field.isReadOnly())
        throw DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field.name()));
    pending_[size_t(field.index())] = value;
    // changed_ holds each field once, in the order it was first changed.
    if (std::find(changed_.begin(), changed_.end(), field.index()) == changed_.end())
        changed_.push_back(field.index());
    modified_ = true;
    // Giving a field the same value again still marks the row as modified.
    notify(DataEvent::FieldChanged, &field);
}

// ---- notifications ----------------------------------------------------------

void RecordSet::addDataSource(DataSource *source)
{
    // Adding a source that is already registered has no effect.
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
        sources_.push_back(source);
}

void RecordSet::removeDataSource(DataSource *source)
{
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void RecordSet::notify(DataEvent event, Field *field)
{
    // Dispatch walks a copy, so a source may add or remove sources while it is being notified.
    for (DataSource *source : std::vector<DataSource *>(sources_))
        source->notify(event, field);
}

} // namespace store
