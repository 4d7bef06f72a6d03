/*
 * Holds either the bytes of a JPEG stream with their parsed header, or a bitmap awaiting
 * compression; while data_ is non-empty, width and height come from the header. loadFromBytes and
 * assign replace the whole state, saveToBytes compresses a held bitmap once, and bitmap() decodes
 * lazily, so draw and later calls reuse that result.
 */
#include "JpegImage.h"

#include "PictureError.h"

#include <QPainter>

namespace imaging {

bool JpegImage::isEmpty() const
{
    return data_.isEmpty() && (bitmap_.width() == 0 || bitmap_.height() == 0);
}

int JpegImage::width() const
{
    return data_.isEmpty() ? bitmap_.width() : header_.width;
}

int JpegImage::height() const
{
    return data_.isEmpty() ? bitmap_.height() : header_.height;
}

void JpegImage::loadFromBytes(const QByteArray &bytes)
{
    // The header is read into a local first, so a throw leaves every member unchanged.
    const jpeg::Header header = bytes.isEmpty() ? jpeg::Header{} : jpeg::readHeader(bytes);
    data_ = bytes;
    header_ = header;
    bitmap_ = QImage();
    decoded_ = false;
}

QByteArray JpegImage::saveToBytes()
{
    if (data_.isEmpty() && !bitmap_.isNull()) {
        data_ = jpeg::compress(bitmap_, kQuality);
        // Re-read from the new bytes so that width, height and the other header fields match them.
        if (!data_.isEmpty())
            header_ = jpeg::readHeader(data_);
        decoded_ = true; // the held bitmap stays what is shown
    }
    return data_;
}

void JpegImage::assign(const Graphic &source)
{
    if (const auto *jpeg = dynamic_cast<const JpegImage *>(&source)) {
        data_ = jpeg->data_;
        header_ = jpeg->header_;
        bitmap_ = jpeg->bitmap_;
        decoded_ = jpeg->decoded_;
    } else if (const auto *bitmap = dynamic_cast<const WindowsBitmap *>(&source)) {
        data_.clear();
        header_ = {};
        bitmap_ = bitmap->image();
        decoded_ = true;
    } else {
        throw PictureError(QStringLiteral("Cannot assign a %1 to a %2").arg(source.typeName(), typeName()));
    }
}

const QImage &JpegImage::bitmap()
{
    if (!decoded_ && !data_.isEmpty()) {
        jpeg::Decoded decoded = jpeg::decode(data_, output_);
        bitmap_ = std::move(decoded.image);
        // Set before any throw, so the fault is thrown only once and later calls return the
        // partial bitmap.
        decoded_ = true;
        if (!decoded.fault.isEmpty())
            throw PictureError(decoded.fault);
        if (decoded.truncated)
            throw PictureError(QStringLiteral("JPEG data is truncated: the end of the picture is missing"));
    }
    return bitmap_;
}

void JpegImage::draw(QPainter &painter, const QRect &target)
{
    QString fault;
    try {
        bitmap();
    } catch (const PictureError &error) {
        fault = error.message();
    }
    // The bitmap is drawn even after a fault, showing what was decoded before it.
    if (!bitmap_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, bitmap_);
    }
    if (!fault.isEmpty())
        throw PictureError(fault);
}

} // namespace imaging
