#pragma once

#include <QByteArray>

namespace store {

class Field;
class RecordSet;

// A binary column read and written as one byte stream, as the photo column is.
// The bytes of the current (or pending) value; empty for null.
QByteArray readBlob(const Field &field);
// Stores `bytes` as the field's value; zero bytes make it null. A read-only
// field fails with the record set's name in front of its message.
void writeBlob(RecordSet &dataSet, Field &field, const QByteArray &bytes);

} // namespace store
