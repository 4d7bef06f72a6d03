/*
 * Connects a record set to its bound controls. The record set registers each DataSource, each
 * control's DataLink attaches to one DataSource, and notify passes every record set event to each
 * attached link in turn and then to onDataChange. FieldDataLink finds its field by name whenever
 * the record set opens or closes, and it keeps two flags in step with events: whether the control
 * holds unwritten text and whether the record set is editing. Handlers run inside the sending
 * operation, so an exception from one ends that operation.
 */
#include "DataLink.h"

#include "Errors.h"
#include "RecordSet.h"

#include <algorithm>
#include <exception>

namespace store {

// ---- DataLink ---------------------------------------------------------------

DataLink::~DataLink()
{
    // Detaching here keeps the source from holding a pointer to a destroyed link.
    setDataSource(nullptr);
}

void DataLink::setDataSource(DataSource *source)
{
    if (source_ == source)
        return;
    // The old source drops this link before the new one adds it, so the link is on one list at a
    // time.
    if (source_)
        source_->detach(this);
    source_ = source;
    if (source_)
        source_->attach(this);
    // A control linked to an open record set takes its field at once; this
    // throws when the column is absent, after the link is made.
    if (active())
        dataEvent(DataEvent::ActiveChanged, nullptr);
}

RecordSet *DataLink::dataSet() const
{
    return source_ ? source_->dataSet() : nullptr;
}

bool DataLink::active() const
{
    return source_ && source_->active();
}

// ---- DataSource -------------------------------------------------------------

DataSource::~DataSource()
{
    // Detaching the record set first lets the still-attached controls hear that it is closed for
    // them.
    setDataSet(nullptr);
    // Iterates a copy: each setDataSource(nullptr) calls detach, which erases from links_.
    for (DataLink *link : std::vector<DataLink *>(links_))
        link->setDataSource(nullptr);
}

void DataSource::attach(DataLink *link)
{
    links_.push_back(link);
}

void DataSource::detach(DataLink *link)
{
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

bool DataSource::active() const
{
    return dataSet_ && dataSet_->isOpen();
}

void DataSource::setDataSet(RecordSet *dataSet)
{
    if (dataSet_ == dataSet)
        return;
    if (dataSet_) {
        // Must be read before dataSet_ is cleared; afterwards active() is always false.
        const bool wasActive = active();
        dataSet_->removeDataSource(this);
        // Cleared before notifying, so controls see active() false and notify sends no data change
        // for a close.
        dataSet_ = nullptr;
        if (wasActive)
            notify(DataEvent::ActiveChanged);
    }
    dataSet_ = dataSet;
    if (dataSet_) {
        dataSet_->addDataSource(this);
        if (dataSet_->isOpen())
            notify(DataEvent::ActiveChanged);
    }
}

void DataSource::notify(DataEvent event, Field *field)
{
    if (event == DataEvent::UpdateRecord) {
        // Gathering stops at the first control whose text cannot be written.
        for (DataLink *link : std::vector<DataLink *>(links_))
            link->dataEvent(event, field);
        return;
    }
    // Every control is told, so none is left showing a stale record; the
    // first error then ends the operation before the data-change handler.
    std::exception_ptr error;
    // A copy, because a handler may link or unlink controls while the events go out.
    for (DataLink *link : std::vector<DataLink *>(links_)) {
        try {
            link->dataEvent(event, field);
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    if (error)
        std::rethrow_exception(error);
    // ActiveChanged counts as a data change only when opening; closing and StateChanged reach the
    // controls alone.
    const bool sendsDataChange = event == DataEvent::Scrolled || event == DataEvent::DataSetChanged
                              || event == DataEvent::FieldChanged || (event == DataEvent::ActiveChanged && active());
    if (sendsDataChange && onDataChange)
        onDataChange(field);
}

// ---- FieldDataLink ----------------------------------------------------------

FieldDataLink::FieldDataLink(QString controlName, QString fieldName)
    : controlName_(std::move(controlName)), fieldName_(std::move(fieldName))
{
}

bool FieldDataLink::canModify() const
{
    return field_ && field_->canModify();
}

bool FieldDataLink::editing() const
{
    return editing_;
}

bool FieldDataLink::edit()
{
    // Only a browsing record set is put into edit; the result is editing_, which only dataEvent
    // changes.
    if (canModify() && active() && dataSource()->autoEdit() && dataSet()->state() == DataSetState::Browse)
        dataSet()->edit();
    return editing_;
}

void FieldDataLink::updateRecord()
{
    // The flag is cleared only after the handler returns, so text that failed to convert stays
    // marked modified.
    if (modified_ && field_ && onUpdateData) {
        onUpdateData();
        modified_ = false;
    }
}

void FieldDataLink::reset()
{
    modified_ = false;
    if (onDataChange)
        onDataChange();
}

void FieldDataLink::resolveField()
{
    // Cleared first so that a closed record set or a failed lookup leaves no field from an earlier
    // open.
    field_ = nullptr;
    if (!active() || fieldName_.isEmpty())
        return;
    field_ = dataSet()->findField(fieldName_);
    if (!field_)
        throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(controlName_, fieldName_));
}

void FieldDataLink::dataEvent(DataEvent event, Field *field)
{
    auto refreshEditing = [this] {
        const RecordSet *set = dataSet();
        const bool editing = active() && set
                          && (set->state() == DataSetState::Edit || set->state() == DataSetState::Insert) && canModify();
        if (editing != editing_) {
            editing_ = editing;
            if (onEditingChange)
                onEditingChange();
        }
    };
    switch (event) {
    case DataEvent::ActiveChanged: {
        // A missing column's error is held until the control has updated its editing state and
        // reloaded with no field, then rethrown.
        std::exception_ptr error;
        try {
            resolveField();
        } catch (...) {
            error = std::current_exception();
        }
        modified_ = false;
        refreshEditing();
        if (onActiveChange)
            onActiveChange();
        if (onDataChange)
            onDataChange();
        if (error)
            std::rethrow_exception(error);
        break;
    }
    case DataEvent::StateChanged:
        refreshEditing();
        break;
    case DataEvent::Scrolled:
    case DataEvent::DataSetChanged:
        refreshEditing();
        modified_ = false;
        if (onDataChange)
            onDataChange();
        break;
    case DataEvent::FieldChanged:
        // Assignments to other fields leave this control's text alone.
        if (field == field_) {
            modified_ = false;
            if (onDataChange)
                onDataChange();
        }
        break;
    case DataEvent::UpdateRecord:
        updateRecord();
        break;
    }
}

} // namespace store
