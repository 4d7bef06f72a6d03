#pragma once

#include "FieldKind.h"

#include <QString>
#include <QVariant>

namespace store {

class RecordSet;

// One column of the open result. Fields exist only while the record set is
// open; their value is that of the current row (or of the pending row while
// editing).
class Field {
public:
    Field(RecordSet &owner, int index, int column, const ColumnInfo &info);

    const QString &name() const { return info_.name; }
    FieldKind kind() const { return info_.kind; }
    int size() const { return info_.size; }
    int index() const { return index_; }   // position among the fields
    int column() const { return column_; } // position in the provider's result
    // Never written: auto-increment, or a column the provider cannot write back.
    bool isReadOnly() const { return info_.autoIncrement || !info_.updatable; }
    bool isUpdatable() const { return info_.updatable; }
    bool isNumeric() const { return isNumericKind(info_.kind); }
    // Whether a bound control may change it now that the record set is as it is.
    bool canModify() const;
    // Characters a bound edit shows at once for a column: 10 for numbers and
    // large objects, the defined size for text.
    int displayWidth() const;

    QVariant value() const;
    bool isNull() const;
    QString displayText() const;
    QString editText() const;
    // The text of this field in any shown row (the grid), without moving.
    QString rowText(int row, bool forEditing = false) const;
    // Text of a value of this field's kind, as the grid and the edits show it.
    QString textOf(const QVariant &value, bool forEditing = false) const;
    // Whether a bound edit lets this printable character through.
    bool acceptsCharacter(QChar c) const;

    void setValue(const QVariant &value);
    void clear() { setValue(QVariant()); }
    // Converts text by the field's kind; throws ConversionError.
    void setAsString(const QString &text);
    QVariant valueFromText(const QString &text) const;

private:
    RecordSet &owner_;
    int index_;
    int column_;
    ColumnInfo info_;
};

} // namespace store
