// Picture files by their extension, with their messages, and the photo
// column's read tolerance for an 8-byte header.

#include "PictureTestSupport.h"
#include "imaging/PhotoColumn.h"
#include "imaging/PictureError.h"
#include "imaging/PictureFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

QImage sample(int width, int height)
{
    // A flat red fill with a yellow left third.
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(QColor(200, 30, 40));
    // The temporary QPainter ends with this statement, so painting is finished before the image is
    // returned.
    QPainter(&image).fillRect(0, 0, width / 3, height, Qt::yellow);
    return image;
}

const QByteArray &jpegFile()
{
    // Encoded once and shared by every case, so the stored bytes are compared against this very
    // file.
    static const QByteArray bytes = encoded(sample(30, 20), "JPG");
    return bytes;
}

QByteArray le16(int v)
{
    // Little-endian 16 bits. le32 is the low half, then the high half: le32(54) gives 36 00 00 00.
    QByteArray bytes(2, '\0');
    qToLittleEndian(quint16(v), bytes.data());
    return bytes;
}
QByteArray le32(int v) { return le16(v) + le16(v >> 16); }

// Reserved 0, type 1, one image, then 16 zero bytes for its directory entry.
QByteArray iconFile() { return le16(0) + le16(1) + le16(1) + QByteArray(16, '\0'); }
QByteArray placeableMetafile() { return le32(int(0x9AC6CDD7)) + QByteArray(40, '\0'); }

// A bitmap header announcing `width` x `height` at 24 bits, with no pixels.
QByteArray bitmapHeader(int width, int height)
{
    // The 14-byte file header and the 40-byte info header make 54 bytes, and the pixels are said
    // to start at 54, where the file ends. A negative height marks rows stored top-down.
    return "BM" + le32(54) + le32(0) + le32(54) + le32(40) + le32(width) + le32(height) + le16(1) + le16(24) + le32(0)
         + QByteArray(20, '\0');
}

struct FileCase {
    const char *name;
    QByteArray content;
    // Empty both for an error and for an empty file.
    QByteArray stored;       // what the column receives, when no error
    const char *error = "";  // the error, %1 standing for the full path
};

class PictureFiles : public ::testing::TestWithParam<FileCase> {
protected:
    // A fresh directory for each case, removed with the test.
    QTemporaryDir dir;
};

TEST_P(PictureFiles, KindFollowsTheExtension)
{
    ASSERT_TRUE(dir.isValid());
    const FileCase &c = GetParam();
    const QString path = dir.filePath(QString::fromUtf8(c.name));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.content);
    file.close();
    // If no error is thrown, the case must expect none; if one is thrown, its message must match.
    // A case expecting an error that gets none fails on the EXPECT_STREQ.
    try {
        EXPECT_EQ(imaging::jpegBytesOfFile(path), c.stored);
        EXPECT_STREQ(c.error, "");
    } catch (const imaging::PictureError &error) {
        EXPECT_EQ(error.message().toStdString(), QString::fromUtf8(c.error).replace(QLatin1String("%1"), path).toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(
    ByExtension, PictureFiles,
    ::testing::Values(FileCase{"photo.jpg", jpegFile(), jpegFile()}, FileCase{"photo.JPG", jpegFile(), jpegFile()},
                      FileCase{"photo.jpeg", jpegFile(), jpegFile()}, FileCase{"photo", jpegFile(), jpegFile()},
                      FileCase{"photo.", jpegFile(), jpegFile()}, FileCase{"empty.jpg", {}, {}},
                      FileCase{"empty.bmp", {}, {}}, FileCase{"empty", {}, {}},
                      FileCase{"photo.png", encoded(sample(4, 4), "PNG"), {}, "Unknown picture file extension (.png)"},
                      FileCase{"photo.PnG", jpegFile(), {}, "Unknown picture file extension (.PnG)"},
                      FileCase{"photo.tar.gz", jpegFile(), {}, "Unknown picture file extension (.gz)"},
                      FileCase{"jpeg.bmp", jpegFile(), {}, "Bitmap image is not valid"},
                      FileCase{"text", "hello", {}, "JPEG error #53"},
                      FileCase{"icon.ico", iconFile(), {}, "Cannot assign a WindowsIcon to a JpegImage"},
                      FileCase{"icon.ICO", "BM", {}, "Icon image is not valid"},
                      FileCase{"drawing.wmf", placeableMetafile(), {}, "Cannot assign a WindowsMetafile to a JpegImage"},
                      FileCase{"drawing.emf", "junk", {}, "Metafile is not valid"},
                      FileCase{"huge.bmp", bitmapHeader(20000, -20000), {},
                               "Picture too large: 20000 x 20000 pixels (at most 100 million)"},
                      FileCase{"short.bmp", bitmapHeader(10, 10), {}, "Bitmap image is not valid: the file is truncated"}),
    [](const ::testing::TestParamInfo<FileCase> &info) {
        // The index keeps names unique, and characters other than letters and digits become
        // underscores, which are all gtest accepts. photo.tar.gz shows that only the last suffix
        // counts, and photo and photo. are read as JPEG.
        std::string name = std::to_string(info.index) + "_" + info.param.name;
        for (char &ch : name)
            if (!std::isalnum(uchar(ch)))
                ch = '_';
        return name;
    });

TEST(PictureFile, BitmapIsStoredAsBaselineJpegOfItsSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("member.bmp"));
    // Written by Qt's BMP writer at 320 x 240.
    ASSERT_TRUE(sample(320, 240).save(path, "BMP"));
    const JpegStream stream = readJpegStream(imaging::jpegBytesOfFile(path));
    EXPECT_TRUE(stream.wellFramed && stream.jfif);
    EXPECT_EQ(stream.frameMarker, 0xC0);
    EXPECT_EQ(QSize(stream.width, stream.height), QSize(320, 240));
    EXPECT_EQ(stream.lumaTable, standardLumaTable(90));
}

TEST(PictureFile, MissingFileNamesItsPathAndTheReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gone.jpg"));
    try {
        imaging::jpegBytesOfFile(path);
        FAIL() << "no error";
    } catch (const imaging::PictureError &error) {
        // The message gives the path with the platform's separators, then the reason.
        EXPECT_EQ(error.message(),
                  QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(QDir::toNativeSeparators(path)));
    }
}

// ---- the photo column --------------------------------------------------------

struct ColumnCase {
    const char *what;
    QByteArray stored;
    QByteArray jpeg;
};

// Named by its description: the default printout of the bytes' addresses
// would give the test another name in every build.
void PrintTo(const ColumnCase &c, std::ostream *out) { *out << c.what; }

class ColumnValue : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnValue, HeaderIsSkippedOnlyWhenExact)
{
    // An 8-byte header is dropped only when its fields are exactly as expected. Otherwise the
    // value is returned unchanged.
    EXPECT_EQ(imaging::jpegDataOfColumn(GetParam().stored), GetParam().jpeg) << GetParam().what;
}

// Two little-endian words, 1 and 0x0100, then the length of what follows. "header alone" with
// length 0 leaves nothing, while a wrong length, fewer than 8 bytes or a different first word
// leave the bytes as stored.
QByteArray header(int length) { return le16(1) + le16(0x0100) + le32(length); }

INSTANTIATE_TEST_SUITE_P(
    ReadTolerance, ColumnValue,
    ::testing::Values(ColumnCase{"plain JPEG", jpegFile(), jpegFile()},
                      ColumnCase{"header in front", header(int(jpegFile().size())) + jpegFile(), jpegFile()},
                      ColumnCase{"header with a wrong length", header(3) + jpegFile(), header(3) + jpegFile()},
                      ColumnCase{"header alone", header(0), {}},
                      ColumnCase{"shorter than a header", header(0).left(7), header(0).left(7)},
                      ColumnCase{"other first words", le16(2) + le16(0x0100) + le32(4) + "abcd",
                                 le16(2) + le16(0x0100) + le32(4) + "abcd"}));

} // namespace
