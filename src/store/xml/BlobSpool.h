#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QTemporaryFile>
#include <memory>

namespace store::xml {

// Where a large binary value of an imported file lies in the spool.
struct SpooledBytes {
    qint64 offset = 0;
    qint64 size = 0;
};

// A private temporary file that holds the large binary values (photos) of an
// imported file, so that the rows in memory hold only where each one is: a
// register of many photos is imported without keeping them all in memory.
// Values are only ever added; the file goes with the spool.
class BlobSpool {
public:
    // Values from this size up are spooled; smaller ones stay in memory.
    static constexpr qsizetype kThreshold = 1024;

    // False when no temporary file can be made: values then stay in memory.
    bool usable();
    // Adds a value in pieces: begin, any number of appends, finish.
    void begin();
    void append(const char *bytes, qsizetype n);
    SpooledBytes finish();
    QByteArray read(const SpooledBytes &where) const;

private:
    void fail() const;

    std::unique_ptr<QTemporaryFile> file_;
    bool tried_ = false;
    qint64 end_ = 0;
    qint64 start_ = 0;
};

} // namespace store::xml

Q_DECLARE_METATYPE(store::xml::SpooledBytes)
