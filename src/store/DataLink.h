#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace store {

class Field;
class RecordSet;
class DataSource;

enum class DataEvent {
    ActiveChanged, // the record set opened or closed
    StateChanged,  // browse, edit and insert changed without anything else
    Scrolled,      // the current row moved
    DataSetChanged,// rows or the current row's values may have changed
    FieldChanged,  // one field's value was assigned
    UpdateRecord,  // controls are asked to write their unwritten text into the fields
};

// A bound control's end of the link. Handlers run synchronously inside the
// record set operation that sent them; an exception they throw travels back
// to the command that started that operation.
class DataLink {
public:
    virtual ~DataLink();
    // Throws when the link becomes active and the control cannot take its field.
    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return source_; }
    RecordSet *dataSet() const;
    bool active() const;

protected:
    friend class DataSource;
    virtual void dataEvent(DataEvent event, Field *field) = 0;

private:
    DataSource *source_ = nullptr;
};

// The link between the record set and every bound control ("DataSource1").
// After the controls have been told, a data change goes to onDataChange with
// the changed field, or nullptr when the whole record may have changed.
class DataSource {
public:
    explicit DataSource(QString name) : name_(std::move(name)) {}
    ~DataSource();
    DataSource(const DataSource &) = delete;
    DataSource &operator=(const DataSource &) = delete;

    const QString &name() const { return name_; }
    RecordSet *dataSet() const { return dataSet_; }
    // Linking an open record set counts as it opening: one data change is sent.
    void setDataSet(RecordSet *dataSet);
    bool active() const;
    bool autoEdit() const { return true; }

    std::function<void(Field *)> onDataChange;

    // Sent by the record set.
    void notify(DataEvent event, Field *field = nullptr);

private:
    friend class DataLink;
    void attach(DataLink *link);
    void detach(DataLink *link);

    QString name_;
    RecordSet *dataSet_ = nullptr;
    std::vector<DataLink *> links_;
};

// A control bound to one field by name, such as a bound edit or the ID text.
class FieldDataLink : public DataLink {
public:
    // controlName goes in front of "Field '%s' not found" when the column is absent.
    FieldDataLink(QString controlName, QString fieldName);

    const QString &fieldName() const { return fieldName_; }
    Field *field() const { return field_; }
    bool editing() const;
    // Whether the control may change its field (not read-only, record set writable).
    bool canModify() const;
    // Auto-edit: puts a browsing record set into edit state when the field can
    // be changed. Returns whether the record set is now editing.
    bool edit();
    // The control's text differs from what it last loaded or wrote.
    void setModified() { modified_ = true; }
    bool isModified() const { return modified_; }
    // Writes the control's text into the field now, if it was changed.
    void updateRecord();
    void reset(); // drops unwritten text by reloading

    std::function<void()> onDataChange;     // reload the control's text
    std::function<void()> onEditingChange;  // browse/edit changed: read-only state
    std::function<void()> onActiveChange;   // opened or closed
    std::function<void()> onUpdateData;     // write the control's text into field()

protected:
    void dataEvent(DataEvent event, Field *field) override;

private:
    void resolveField();

    QString controlName_;
    QString fieldName_;
    Field *field_ = nullptr;
    bool modified_ = false;
    bool editing_ = false;
};

} // namespace store
