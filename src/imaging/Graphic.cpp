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

// Checks what a bitmap's header announces before Qt is given the bytes: a huge
// picture is refused before anything is allocated for it, and uncompressed
// pixel rows must all be in the file (Qt would leave the missing rows as
// whatever the memory held).
void checkBitmapHeader(const QByteArray &bytes)
{
    constexpr qsizetype kInfoHeader = 14;
    if (bytes.size() < kInfoHeader + 12)
        return;
    const bool os2 = le32(bytes, kInfoHeader) == 12; // OS/2 1.x: 16-bit sizes
    qint64 width = os2 ? le16(bytes, kInfoHeader + 4) : qint32(le32(bytes, kInfoHeader + 4));
    qint64 height = os2 ? le16(bytes, kInfoHeader + 6) : qint32(le32(bytes, kInfoHeader + 8));
    width = qAbs(width), height = qAbs(height); // negative height: top-down rows
    if (width * height > kMaxPixels)
        throw tooLargeError(width, height);

    if (!os2 && bytes.size() < kInfoHeader + 20)
        return;
    const int bitCount = le16(bytes, kInfoHeader + (os2 ? 10 : 14));
    const quint32 compression = os2 ? 0 : le32(bytes, kInfoHeader + 16);
    constexpr quint32 kRgb = 0, kBitFields = 3;
    if (compression != kRgb && compression != kBitFields)
        return; // run-length data has no fixed size
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return; // Qt refuses it
    const qint64 rowBytes = (width * bitCount + 31) / 32 * 4;
    if (qint64(le32(bytes, 10)) + rowBytes * height > bytes.size())
        throw PictureError(QStringLiteral("Bitmap image is not valid: the file is truncated"));
}

// Qt widens a channel of n < 8 bits (16-bit bitmaps, narrow bit-field masks)
// by shifting, so full intensity 31 becomes 248 instead of 255. Scale such
// channels to the whole 0..255 range instead.
QImage withFullRangeChannels(const QImage &image, const QByteArray &bytes)
{
    constexpr qsizetype kInfoHeader = 14, kMasks = 54;
    if (bytes.size() < kMasks || le32(bytes, kInfoHeader) < 40)
        return image;
    const int bitCount = le16(bytes, kInfoHeader + 14);
    const quint32 compression = le32(bytes, kInfoHeader + 16);
    quint32 masks[3];
    if (compression == 3 && bytes.size() >= kMasks + 12) {
        for (int i = 0; i < 3; ++i)
            masks[i] = le32(bytes, kMasks + 4 * i);
    } else if (compression == 0 && bitCount == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else {
        return image;
    }
    uchar table[3][256];
    bool narrow = false;
    for (int c = 0; c < 3; ++c) {
        const int bits = qPopulationCount(masks[c]);
        narrow = narrow || (bits > 0 && bits < 8);
        const int top = (1 << qBound(1, bits, 8)) - 1;
        for (int v = 0; v < 256; ++v)
            table[c][v] = bits > 0 && bits < 8 ? uchar(((v >> (8 - bits)) * 255 + top / 2) / top) : uchar(v);
    }
    if (!narrow)
        return image;
    QImage widened = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < widened.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(widened.scanLine(y));
        for (int x = 0; x < widened.width(); ++x)
            line[x] = qRgb(table[0][qRed(line[x])], table[1][qGreen(line[x])], table[2][qBlue(line[x])]);
    }
    return widened;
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
    checkBitmapHeader(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAllocationLimit(int(kMaxPixels * 4 / (1024 * 1024)) + 1);
    QImage image = reader.read();
    if (image.isNull())
        throw invalid;
    image_ = withFullRangeChannels(image, bytes);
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
