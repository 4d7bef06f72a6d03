/*
 * Helpers for the imaging tests. readJpegStream walks a JPEG's marker segments by hand and
 * collects framing, JFIF, frame size and the first 8-bit quantisation table. standardLumaTable
 * builds the table a given quality should produce, so the two can be compared. quadrants makes a
 * four-colour source picture, encoded turns it into file bytes, and meanDifference scores how far
 * a decoded picture drifted from it.
 */
#include "PictureTestSupport.h"

#include <QBuffer>
#include <QPainter>

namespace {

int be16(const QByteArray &b, qsizetype at)
{
    return (uchar(b[at]) << 8) | uchar(b[at + 1]);
}

// Annex K, table K.1, in zigzag order.
constexpr int kLumaZigzag[64] = {
    16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40, 26, 24, 22, 22, 24, 49,
    35, 37, 29, 40, 58, 51, 61, 60, 57, 51, 56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55,
    56, 80, 109, 81, 87, 95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99,
};

} // namespace

JpegStream readJpegStream(const QByteArray &bytes)
{
    JpegStream s;
    const qsizetype n = bytes.size();
    if (n < 4)
        return s;
    s.wellFramed = uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8 && uchar(bytes[n - 2]) == 0xFF
                && uchar(bytes[n - 1]) == 0xD9;
    qsizetype at = 2;
    while (at + 4 <= n && uchar(bytes[at]) == 0xFF) {
        const int marker = uchar(bytes[at + 1]);
        const int length = be16(bytes, at + 2);
        // A segment length counts its own two bytes, so the payload is length-2 bytes; mid clips
        // at the end of the data.
        const QByteArray payload = bytes.mid(at + 4, length - 2);
        if (marker == 0xE0 && payload.startsWith("JFIF"))
            s.jfif = true;
        // Only the first table whose leading byte is 0 (8-bit precision, table 0) is kept; its 64
        // values follow.
        if (marker == 0xDB && s.lumaTable.isEmpty() && payload.size() >= 65 && payload[0] == 0)
            s.lumaTable = payload.mid(1, 64);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC
            && payload.size() >= 6) {
            s.frameMarker = marker;
            s.height = be16(payload, 1);
            s.width = be16(payload, 3);
            s.components = uchar(payload[5]);
        }
        // Data after start of scan is not split into segments, so the walk stops here.
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return s;
}

QByteArray standardLumaTable(int quality)
{
    // Example: quality 75 gives scale 50, so 16 becomes (800+50)/100 = 8; quality 100 gives scale
    // 0, clamped to 1.
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    QByteArray table;
    for (int q : kLumaZigzag)
        table.append(char(qBound(1, (q * scale + 50) / 100, 255)));
    return table;
}

double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size() || x.isNull())
        return 255;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    // Example: a red pixel against a green one adds 255+255+0, a mean of 170.
    return sum / (3.0 * x.width() * x.height());
}

QImage quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height / 2, Qt::red);
    // The right and bottom parts take the remainder, so width 5 splits 2 and 3.
    p.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
    p.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
    p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::white);
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return buffer.data();
}
