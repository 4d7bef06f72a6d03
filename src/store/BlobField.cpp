/*
 * Converts between a field's value and one byte array: a null field reads as empty bytes, and
 * empty bytes are stored as null, so the two map onto each other both ways.
 */
#include "BlobField.h"

#include "Field.h"
#include "RecordSet.h"

namespace store {

QByteArray readBlob(const Field &field)
{
    return field.isNull() ? QByteArray() : field.value().toByteArray();
}

void writeBlob(RecordSet &dataSet, Field &field, const QByteArray &bytes)
{
    const DataSetState state = dataSet.state();
    // The read-only check applies only while editing or inserting; in browse state the value goes
    // straight to setValue.
    if ((state == DataSetState::Edit || state == DataSetState::Insert) && field.isReadOnly())
        dataSet.fail(QStringLiteral("Field '%1' cannot be modified").arg(field.name()));
    field.setValue(bytes.isEmpty() ? QVariant() : QVariant(bytes));
}

} // namespace store
