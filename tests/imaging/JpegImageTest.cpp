// The JPEG picture on pictures made here: compression settings and colours,
// sharing, refused kinds, header faults, decoding once, faults found while
// decoding, huge headers, paletted output and EXIF orientation.

#include "PictureTestSupport.h"
#include "imaging/ExifOrientation.h"
#include "imaging/JpegImage.h"
#include "imaging/PictureError.h"

#include <QBuffer>
#include <QPainter>
#include <QRegularExpression>
#include <gtest/gtest.h>

using imaging::JpegImage;
using imaging::PictureError;

namespace {

// Takes the path a bitmap takes to the photo column: the image is wrapped in a WindowsBitmap,
// assigned to a JpegImage, which encodes it, and the encoded bytes are returned.
QByteArray compressed(const QImage &image)
{
    imaging::WindowsBitmap bitmap;
    bitmap.setImage(image);
    JpegImage jpeg;
    jpeg.assign(bitmap);
    return jpeg.saveToBytes();
}

// Gives the PictureError's message, or "no error" when the action returns normally, so that tests
// compare plain text. Any other exception passes through to the test.
std::string errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const PictureError &error) {
        return error.message().toStdString();
    }
    return "no error";
}

// True when red, green and blue each differ by at most the tolerance. The default of 12 is what
// the colour checks here accept after compression.
bool near(QRgb a, QRgb b, int tolerance = 12)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Offset of the first byte of the first frame header (FF Cx) payload's height.
qsizetype frameSizeOffset(const QByteArray &jpeg)
{
    // Starts past the two-byte start-of-image marker. Each later segment is FF, a marker byte,
    // then a big-endian length that counts its own two bytes but not the marker.
    qsizetype at = 2;
    while (at + 4 <= jpeg.size()) {
        const int marker = uchar(jpeg[at + 1]);
        // Only baseline (C0) and progressive (C2) frame headers are looked for. at + 5 skips FF,
        // the marker, two length bytes and the precision byte: for a segment at 20, the height is
        // at 25 and the width at 27.
        if (marker == 0xC0 || marker == 0xC2)
            return at + 5;
        // Skips this segment. For example, length bytes 00 10 give 16, so the next marker is at at
        // + 18.
        at += 2 + ((uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]));
    }
    return -1;
}

QByteArray withFrameSize(QByteArray jpeg, int width, int height)
{
    // Writes the height, then the width, each as two big-endian bytes, so the header claims a size
    // the scan data does not hold. For example, 20000 becomes 4E 20.
    const qsizetype at = frameSizeOffset(jpeg);
    jpeg[at] = char(height >> 8), jpeg[at + 1] = char(height);
    jpeg[at + 2] = char(width >> 8), jpeg[at + 3] = char(width);
    return jpeg;
}

TEST(JpegCompression, IsBaselineJfifAtQualityNinetyAndKeepsColours)
{
    // The pixels checked below lie well inside each quadrant of the 64 x 48 picture, away from the
    // edges between colours.
    const QImage image = quadrants(64, 48);
    const QByteArray bytes = compressed(image);
    const JpegStream stream = readJpegStream(bytes);
    EXPECT_TRUE(stream.wellFramed);
    EXPECT_TRUE(stream.jfif);
    EXPECT_EQ(stream.frameMarker, 0xC0);
    EXPECT_EQ(stream.components, 3);
    EXPECT_EQ(QSize(stream.width, stream.height), QSize(64, 48));
    // Quality 90 is checked through the luminance quantisation table, compared with the standard
    // table for that quality.
    EXPECT_EQ(stream.lumaTable, standardLumaTable(90));

    JpegImage shown;
    shown.loadFromBytes(bytes);
    const QImage decoded = shown.bitmap();
    EXPECT_TRUE(near(decoded.pixel(8, 8), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(decoded.pixel(56, 8), qRgb(0, 255, 0)));
    EXPECT_TRUE(near(decoded.pixel(8, 40), qRgb(0, 0, 255)));
    EXPECT_TRUE(near(decoded.pixel(56, 40), qRgb(255, 255, 255)));
}

TEST(JpegCompression, EmptyBitmapGivesZeroBytes)
{
    // A null image, zero width and zero height are all taken as empty: nothing is encoded.
    for (const QImage &image : {QImage(), QImage(0, 10, QImage::Format_RGB32), QImage(10, 0, QImage::Format_RGB32)}) {
        imaging::WindowsBitmap bitmap;
        bitmap.setImage(image);
        JpegImage jpeg;
        jpeg.assign(bitmap);
        EXPECT_TRUE(jpeg.isEmpty());
        EXPECT_TRUE(jpeg.saveToBytes().isEmpty());
    }
}

TEST(JpegPicture, CopyOfAJpegSharesItsBytesAndBitmap)
{
    const QByteArray bytes = compressed(quadrants(40, 30));
    JpegImage original;
    original.loadFromBytes(bytes);
    // The original is decoded before copying, so that the copy can be seen to share the decoded
    // image rather than decode again.
    original.bitmap();
    JpegImage copy;
    copy.assign(original);
    // Comparing the data pointers shows the copy holds the same shared buffer, not merely equal
    // bytes.
    EXPECT_EQ(copy.data().constData(), bytes.constData()); // the very same bytes, not re-encoded
    EXPECT_EQ(copy.saveToBytes(), bytes);
    EXPECT_TRUE(copy.isDecoded());
    EXPECT_EQ(copy.bitmap().cacheKey(), original.bitmap().cacheKey());
}

TEST(JpegPicture, OtherPictureKindsAreRefused)
{
    imaging::WindowsIcon icon;
    imaging::WindowsMetafile metafile;
    imaging::BlankGraphic blank;
    JpegImage jpeg;
    EXPECT_EQ(errorOf([&] { jpeg.assign(icon); }), "Cannot assign a WindowsIcon to a JpegImage");
    EXPECT_EQ(errorOf([&] { jpeg.assign(metafile); }), "Cannot assign a WindowsMetafile to a JpegImage");
    EXPECT_EQ(errorOf([&] { jpeg.assign(blank); }), "Cannot assign a BlankGraphic to a JpegImage");
}

TEST(JpegPicture, BadHeaderFailsWithTheLibraryCodeAndChangesNothing)
{
    const QByteArray good = compressed(quadrants(40, 30));
    JpegImage picture;
    picture.loadFromBytes(good);
    // Text that is no JPEG, the first eighth of a good file, and a bare start and end of image
    // with no frame. Each must fail while the header is read, give only the library's error
    // number, and leave the picture loaded before it as it was.
    for (const QByteArray &bad : {QByteArray("not a picture"), good.left(good.size() / 8), QByteArray("\xFF\xD8\xFF\xD9")}) {
        const std::string error = errorOf([&] { picture.loadFromBytes(bad); });
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^JPEG error #\\d+$")).match(QString::fromStdString(error)).hasMatch())
            << error;
        EXPECT_EQ(picture.data(), good);
        EXPECT_EQ(picture.width(), 40);
    }
}

TEST(JpegPicture, DecodesOnceOnFirstNeed)
{
    JpegImage picture;
    picture.loadFromBytes(compressed(quadrants(40, 30)));
    EXPECT_FALSE(picture.isDecoded());
    // Loading reads only the header, and the first bitmap() decodes. draw() then reuses that
    // bitmap (same cacheKey), and loading new bytes drops it again.
    const qint64 first = picture.bitmap().cacheKey();
    EXPECT_TRUE(picture.isDecoded());
    QImage target(195, 190, QImage::Format_RGB32);
    QPainter painter(&target);
    picture.draw(painter, target.rect());
    EXPECT_EQ(picture.bitmap().cacheKey(), first);
    picture.loadFromBytes(compressed(quadrants(20, 20)));
    EXPECT_FALSE(picture.isDecoded());
}

TEST(JpegPicture, DrawStretchesOverTheWholeRectangle)
{
    JpegImage picture;
    // 400 x 100 drawn into 195 x 190 changes the aspect ratio. Every corner, 2 pixels in, shows
    // its own quadrant's colour rather than the black fill, so the picture is stretched over the
    // rectangle, not fitted inside it.
    picture.loadFromBytes(compressed(quadrants(400, 100)));
    QImage target(195, 190, QImage::Format_RGB32);
    target.fill(Qt::black);
    QPainter painter(&target);
    picture.draw(painter, target.rect());
    painter.end();
    EXPECT_TRUE(near(target.pixel(2, 2), qRgb(255, 0, 0), 20));
    EXPECT_TRUE(near(target.pixel(192, 2), qRgb(0, 255, 0), 20));
    EXPECT_TRUE(near(target.pixel(2, 187), qRgb(0, 0, 255), 20));
    EXPECT_TRUE(near(target.pixel(192, 187), qRgb(255, 255, 255), 20));
}

// A fault in the data, found only while decoding, is reported once; the part
// decoded before it stays for later draws.
TEST(JpegPicture, FaultWhileDecodingIsReportedOnce)
{
    const QByteArray good = compressed(quadrants(64, 64));
    // frameSizeOffset points 5 bytes into the frame segment, so subtracting 5 gives its FF.
    // frameLength adds the two marker bytes to the stored length, giving the whole segment.
    const qsizetype frame = frameSizeOffset(good) - 5;
    const qsizetype frameLength = 2 + ((uchar(good[frame + 2]) << 8) | uchar(good[frame + 3]));
    const qsizetype scan = good.indexOf("\xFF\xDA");
    // The first case keeps the headers and half of the data after the start of scan. The second
    // drops the end-of-image marker, appends a copy of the frame header, then a new end marker.
    const QByteArray cases[] = {
        good.left(scan + (good.size() - scan) / 2),                        // cut short inside the scan
        good.chopped(2) + good.mid(frame, frameLength) + "\xFF\xD9",      // a second frame header after the scan
    };
    const char *expected[] = {"JPEG data is truncated: the end of the picture is missing", "JPEG error #"};
    for (int i = 0; i < 2; ++i) {
        JpegImage picture;
        picture.loadFromBytes(cases[i]);
        // The second case's number is not fixed, so only the prefix is compared.
        EXPECT_TRUE(errorOf([&] { picture.bitmap(); }).starts_with(expected[i])) << i;
        EXPECT_EQ(errorOf([&] { picture.bitmap(); }), "no error") << i;
        // The bitmap keeps its full 64 x 64 size, and its top-left, decoded before the fault, is
        // red.
        EXPECT_EQ(picture.bitmap().size(), QSize(64, 64)) << i;
        EXPECT_TRUE(near(picture.bitmap().pixel(8, 8), qRgb(255, 0, 0))) << i;
    }
}

TEST(JpegPicture, HugeHeaderIsRefusedBeforeDecoding)
{
    const QByteArray small = compressed(quadrants(16, 16));
    JpegImage picture;
    // 20000 x 20000 is 400 million pixels, above the limit. The fresh picture stays empty.
    EXPECT_EQ(errorOf([&] { picture.loadFromBytes(withFrameSize(small, 20000, 20000)); }),
              "Picture too large: 20000 x 20000 pixels (at most 100 million)");
    EXPECT_TRUE(picture.isEmpty());
    // The limit itself is allowed: the header is read, nothing is decoded.
    picture.loadFromBytes(withFrameSize(small, 10000, 10000));
    // 10000 x 10000 is exactly 100 million.
    EXPECT_EQ(picture.width(), 10000);
}

TEST(JpegDecoding, GrayscaleAndLowColourDisplaysArePaletted)
{
    QImage gray(50, 40, QImage::Format_Grayscale8);
    // A horizontal gradient: x * 5 runs from 0 to 245 over the 50 columns, so column 25 is 125.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            gray.scanLine(y)[x] = uchar(x * 5);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Qt's own JPEG writer makes the file, so the input does not come from compressed().
    ASSERT_TRUE(gray.save(&buffer, "JPG", 95));

    JpegImage grayPicture;
    grayPicture.loadFromBytes(buffer.data());
    EXPECT_TRUE(grayPicture.grayscale());
    EXPECT_EQ(grayPicture.bitmap().format(), QImage::Format_Indexed8);
    EXPECT_LE(grayPicture.bitmap().colorCount(), 237); // 236 and the fill colour
    EXPECT_TRUE(near(grayPicture.bitmap().pixel(25, 20), qRgb(125, 125, 125), 6));

    JpegImage colour;
    // Output is set before loading, so a colour picture also decodes to an indexed image. The
    // tolerance of 24 accepts the extra shift the palette brings.
    colour.setOutput(imaging::jpeg::Output::Paletted8);
    colour.loadFromBytes(compressed(quadrants(40, 30)));
    EXPECT_EQ(colour.bitmap().format(), QImage::Format_Indexed8);
    EXPECT_LE(colour.bitmap().colorCount(), 237);
    EXPECT_TRUE(near(colour.bitmap().pixel(5, 5), qRgb(255, 0, 0), 24));
}

// ---- EXIF orientation -------------------------------------------------------

QByteArray exifWithOrientation(bool bigEndian, int value, int entries = 1)
{
    // Writes 16 bits in the chosen byte order; u32 is two such halves, the high one first only in
    // big-endian.
    auto u16 = [bigEndian](int v) {
        QByteArray bytes(2, '\0');
        bytes[bigEndian ? 0 : 1] = char(v >> 8);
        bytes[bigEndian ? 1 : 0] = char(v);
        return bytes;
    };
    auto u32 = [&](int v) { return bigEndian ? u16(v >> 16) + u16(v) : u16(v) + u16(v >> 16); };
    // Layout: the 6-byte "Exif\0\0", the byte-order mark, 42, the offset 8 to the directory
    // (counted from the mark), then the entry count. Each entry is 12 bytes: tag, type, count,
    // value.
    QByteArray exif("Exif\0\0", 6);
    exif += bigEndian ? "MM" : "II";
    exif += u16(42) + u32(8) + u16(entries);
    // With entries = 3, two filler entries come before the orientation entry, so the reader must
    // walk the directory.
    for (int i = 1; i < entries; ++i)
        exif += u16(0x010F) + u16(2) + u32(4) + u32(0); // Make
    // Orientation tag, type 3 (16-bit), count 1. The value fills the first two of its four value
    // bytes.
    exif += u16(0x0112) + u16(3) + u32(1) + u16(value) + u16(0);
    return exif;
}

TEST(ExifOrientation, IsReadFromEitherByteOrderAndDamageGivesNone)
{
    const auto orientationOf = [](const QByteArray &marker) {
        return imaging::exifOrientation(reinterpret_cast<const unsigned char *>(marker.constData()),
                                        std::size_t(marker.size()));
    };
    EXPECT_EQ(orientationOf(exifWithOrientation(false, 6)), 6);
    EXPECT_EQ(orientationOf(exifWithOrientation(true, 8, 3)), 8);
    EXPECT_EQ(orientationOf(exifWithOrientation(false, 9)), 1);        // out of range
    // Removing the last 8 bytes leaves only the tag and type of the orientation entry.
    EXPECT_EQ(orientationOf(exifWithOrientation(true, 6).chopped(8)), 1); // cut inside the entry
    QByteArray wrongOffset = exifWithOrientation(false, 6);
    // Index 10 is the low byte of the little-endian directory offset. 0xF0 makes it 240, while the
    // data after "Exif\0\0" is only 22 bytes.
    wrongOffset[10] = char(0xF0); // directory far past the end
    EXPECT_EQ(orientationOf(wrongOffset), 1);
    // Header and byte-order mark only, with no 42 and no offset.
    EXPECT_EQ(orientationOf(QByteArray("Exif\0\0II", 8)), 1);
    EXPECT_EQ(imaging::exifOrientation(nullptr, 0), 1);
}

} // namespace
