/*
 * Appends large binary values to one temporary file, created on first need, and reads them back by
 * offset and length. Each value is written in one pass: begin, appends, finish.
 */
#include "BlobSpool.h"

#include "../Errors.h"

#include <QDir>

namespace store::xml {

bool BlobSpool::usable()
{
    // Only one attempt is made to create the file; after a failure, every call returns false.
    if (!tried_) {
        tried_ = true;
        auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/member-register-XXXXXX.spool"));
        if (file->open())
            file_ = std::move(file);
    }
    return file_ != nullptr;
}

void BlobSpool::fail() const
{
    throw ProviderError(QStringLiteral("Cannot keep a binary value in the temporary file %1: %2")
                            .arg(QDir::toNativeSeparators(file_->fileName()), file_->errorString()));
}

void BlobSpool::begin()
{
    start_ = end_;
    // read moves the file position, so begin seeks back to the end before writing.
    if (file_->pos() != end_ && !file_->seek(end_))
        fail();
}

void BlobSpool::append(const char *bytes, qsizetype n)
{
    if (n > 0 && file_->write(bytes, n) != n)
        fail();
    end_ += n;
}

SpooledBytes BlobSpool::finish()
{
    return SpooledBytes{start_, end_ - start_};
}

QByteArray BlobSpool::read(const SpooledBytes &where) const
{
    QByteArray bytes(where.size, Qt::Uninitialized);
    if (!file_->flush() || !file_->seek(where.offset) || file_->read(bytes.data(), where.size) != where.size)
        fail();
    return bytes;
}

} // namespace store::xml
