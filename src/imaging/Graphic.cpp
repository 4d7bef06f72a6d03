#include "Graphic.h"

#include "PictureError.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

namespace imaging {

namespace {

quint32 le32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 le16(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// The size a bitmap's header announces, read before Qt is given the bytes so
// that a huge one is refused before anything is allocated for it.
void refuseHugeBitmap(const QByteArray &bytes)
{
    constexpr qsizetype kInfoHeader = 14;
    if (bytes.size() < kInfoHeader + 12)
        return;
    qint64 width, height;
    if (le32(bytes, kInfoHeader) == 12) { // OS/2 1.x: 16-bit sizes
        width = le16(bytes, kInfoHeader + 4);
        height = le16(bytes, kInfoHeader + 6);
    } else {
        width = qint32(le32(bytes, kInfoHeader + 4));
        height = qint32(le32(bytes, kInfoHeader + 8));
    }
    width = qAbs(width), height = qAbs(height); // negative height: top-down rows
    if (width * height > kMaxPixels)
        throw tooLargeError(width, height);
}

} // namespace

PictureError tooLargeError(qint64 width, qint64 height)
{
    return PictureError(QStringLiteral("Picture too large: %1 x %2 pixels (at most %3 million)")
                            .arg(width)
                            .arg(height)
                            .arg(kMaxPixels / 1'000'000));
}

void WindowsBitmap::loadFromBytes(const QByteArray &bytes)
{
    image_ = QImage();
    if (bytes.isEmpty())
        return;
    const PictureError invalid(QStringLiteral("Bitmap image is not valid"));
    if (!bytes.startsWith("BM"))
        throw invalid;
    refuseHugeBitmap(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAllocationLimit(int(kMaxPixels * 4 / (1024 * 1024)) + 1);
    QImage image = reader.read();
    if (image.isNull())
        throw invalid;
    image_ = image;
}

void WindowsIcon::loadFromBytes(const QByteArray &bytes)
{
    loaded_ = false;
    // ICONDIR: reserved 0, type 1, at least one 16-byte entry.
    const bool valid = bytes.size() >= 6 && le16(bytes, 0) == 0 && le16(bytes, 2) == 1 && le16(bytes, 4) > 0
                    && bytes.size() >= 6 + 16 * qsizetype(le16(bytes, 4));
    if (!valid)
        throw PictureError(QStringLiteral("Icon image is not valid"));
    loaded_ = true;
}

void WindowsMetafile::loadFromBytes(const QByteArray &bytes)
{
    loaded_ = false;
    constexpr quint32 kPlaceableKey = 0x9AC6CDD7, kEmfHeader = 1, kEmfSignature = 0x464D4520; // " EMF"
    const bool placeable = bytes.size() >= 22 + 18 && le32(bytes, 0) == kPlaceableKey;
    const bool enhanced = bytes.size() >= 88 && le32(bytes, 0) == kEmfHeader && le32(bytes, 40) == kEmfSignature;
    // A plain metafile: type 1 (memory) or 2 (disk), a 9-word header.
    const bool plain = bytes.size() >= 18 && (le16(bytes, 0) == 1 || le16(bytes, 0) == 2) && le16(bytes, 2) == 9;
    if (!placeable && !enhanced && !plain)
        throw PictureError(QStringLiteral("Metafile is not valid"));
    loaded_ = true;
}

} // namespace imaging
