// Real BMP and JPEG files written by other software, read in place: what the
// photo column receives from each, and what the photo box then shows.

#include "PictureTestSupport.h"
#include "imaging/Graphic.h"
#include "imaging/JpegImage.h"
#include "imaging/PictureError.h"
#include "imaging/PictureFile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

enum class Expect {
    Bitmap,        // decodes like its reference picture; stored as a quality-90 baseline JPEG
    OddBitmap,     // damaged, yet decodes without harm to its full size; stored likewise
    Jpeg,          // stored byte for byte; decodes to the size shown
    DrawFault,     // stored byte for byte; decoding reports the fault and keeps what it got
    Empty,         // nothing to store: the column becomes null
    Refused,       // a clear error, nothing stored
};

struct Sample {
    int x = -1, y = -1;
    QRgb rgb = 0;
};

struct Case {
    const char *file;
    Expect expect;
    const char *detail = ""; // reference picture, or the error text
    int width = 0;           // as shown (EXIF orientation applied)
    int height = 0;
    int bitmapTolerance = 0; // per channel, decoded bitmap against its reference
    Sample sample = {};      // one pixel of the shown picture, within JPEG loss
};

const Case kCases[] = {
    {"bmp/rgb24.bmp", Expect::Bitmap, "rgb24.png", 127, 64},
    {"bmp/rgb32.bmp", Expect::Bitmap, "rgb24.png", 127, 64},
    {"bmp/rgb32bf.bmp", Expect::Bitmap, "rgb24.png", 127, 64},
    {"bmp/rgb16-565.bmp", Expect::Bitmap, "rgb16-565.png", 127, 64, 1},
    {"bmp/pal8.bmp", Expect::Bitmap, "pal8.png", 127, 64},
    {"bmp/pal4.bmp", Expect::Bitmap, "pal4.png", 127, 64},
    {"bmp/pal1.bmp", Expect::Bitmap, "pal1.png", 127, 64},
    {"bmp/pal8topdown.bmp", Expect::Bitmap, "pal8.png", 127, 64},
    {"bmp/pal8rle.bmp", Expect::Bitmap, "pal8.png", 127, 64},
    {"bmp/pal4rle.bmp", Expect::Bitmap, "pal4.png", 127, 64},
    {"bmp/pal8os2.bmp", Expect::Bitmap, "pal8.png", 127, 64},
    {"bmp/pal8os2v2.bmp", Expect::Bitmap, "pal8.png", 127, 64},
    {"bmp/badrle.bmp", Expect::OddBitmap, "", 127, 64},
    {"bmp/pal8badindex.bmp", Expect::OddBitmap, "", 127, 64},
    {"bmp/rgb24jpeg.bmp", Expect::Refused, "Bitmap image is not valid"},
    {"bmp/shortfile.bmp", Expect::Refused, "Bitmap image is not valid: the file is truncated"},
    {"bmp/badheadersize.bmp", Expect::Refused, "Bitmap image is not valid"},
    {"bmp/badbitcount.bmp", Expect::Refused, "Bitmap image is not valid"},
    {"bmp/badwidth.bmp", Expect::Refused, "Bitmap image is not valid"},
    {"bmp/reallybig.bmp", Expect::Refused, "Picture too large: 3000000 x 2000000 pixels (at most 100 million)"},

    {"jpeg/testorig.jpg", Expect::Jpeg, "", 227, 149},
    {"jpeg/testimgint.jpg", Expect::Jpeg, "", 227, 149},
    {"jpeg/testimgari.jpg", Expect::Jpeg, "", 227, 149},
    {"jpeg/jpg-progressive.jpg", Expect::Jpeg, "", 32, 32},
    {"jpeg/jpg-size-1x1.jpg", Expect::Jpeg, "", 1, 1},
    {"jpeg/hopper_gray.jpg", Expect::Jpeg, "", 128, 128, 0, {64, 64, qRgb(99, 99, 99)}},
    {"jpeg/jpg-cmyk-1.jpg", Expect::Jpeg, "", 32, 32, 0, {30, 30, qRgb(8, 8, 239)}},
    {"jpeg/pil_sample_cmyk.jpg", Expect::Jpeg, "", 100, 100, 0, {45, 40, qRgb(255, 13, 25)}},
    {"jpeg/Landscape_6.jpg", Expect::Jpeg, "", 1800, 1200, 0, {100, 100, qRgb(129, 170, 222)}},
    {"jpeg/orientation_rectangle.jpg", Expect::Jpeg, "", 1, 2},
    {"jpeg/truncated_jpeg.jpg", Expect::DrawFault, "JPEG data is truncated: the end of the picture is missing", 100,
     100},
    {"jpeg/empty.jpg", Expect::Empty},
    {"jpeg/testorig12.jpg", Expect::Refused, "JPEG error #15: 12-bit JPEG pictures are not supported"},
    {"jpeg/max_size.jpg", Expect::Refused, "Picture too large: 65535 x 65535 pixels (at most 100 million)"},
    {"jpeg/missing-frame-image-1410.jpg", Expect::Refused, "JPEG error #51"},
    {"jpeg/missing-sof.jpg", Expect::Refused, "JPEG error #51"},
    {"jpeg/missing-sos.jpg", Expect::Refused, "JPEG error #59"},
    {"jpeg/null_height.jpg", Expect::Refused, "JPEG error #32"},
    {"jpeg/derive-huffman-codes-overflow.jpg", Expect::Refused, "JPEG error #8"},
};

QString imagesDir()
{
    return QStringLiteral(SHARED_FIXTURES_DIR "/images");
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int maxChannelDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int most = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            most = std::max({most, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q))});
        }
    return most;
}

// The picture as the photo box would show it, and the fault its decoding reported.
QImage shown(const QByteArray &stored, QString *fault = nullptr)
{
    imaging::JpegImage picture;
    picture.loadFromBytes(stored);
    try {
        picture.bitmap();
    } catch (const imaging::PictureError &error) {
        if (fault)
            *fault = error.message();
    }
    return picture.bitmap(); // reported once: the second look does not throw
}

class Fixture : public ::testing::TestWithParam<Case> {};

TEST_P(Fixture, GivesThePhotoColumnWhatItShould)
{
    if (!QDir(imagesDir()).exists())
        GTEST_SKIP() << "the shared fixtures are not at " << imagesDir().toStdString();
    const Case &c = GetParam();
    const QString path = imagesDir() + QLatin1Char('/') + QLatin1String(c.file);
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();

    if (c.expect == Expect::Refused) {
        try {
            imaging::jpegBytesOfFile(path);
            FAIL() << "no error";
        } catch (const imaging::PictureError &error) {
            EXPECT_EQ(error.message().toStdString(), c.detail);
        }
        return;
    }

    const QByteArray stored = imaging::jpegBytesOfFile(path);
    if (c.expect == Expect::Empty) {
        EXPECT_TRUE(stored.isEmpty());
        return;
    }
    if (c.expect == Expect::Bitmap || c.expect == Expect::OddBitmap) {
        const imaging::PictureFile loaded = imaging::loadPictureFile(path);
        const auto *bitmap = dynamic_cast<const imaging::WindowsBitmap *>(loaded.graphic.get());
        ASSERT_TRUE(bitmap);
        ASSERT_EQ(bitmap->image().size(), QSize(c.width, c.height));
        const JpegStream stream = readJpegStream(stored);
        EXPECT_TRUE(stream.wellFramed && stream.jfif);
        EXPECT_EQ(stream.frameMarker, 0xC0);
        EXPECT_EQ(stream.components, 3);
        EXPECT_EQ(QSize(stream.width, stream.height), QSize(c.width, c.height));
        EXPECT_EQ(stream.lumaTable, standardLumaTable(90));
        if (c.expect == Expect::Bitmap) {
            const QImage reference(imagesDir() + QStringLiteral("/bmp/reference/") + QLatin1String(c.detail));
            ASSERT_FALSE(reference.isNull());
            EXPECT_LE(maxChannelDifference(bitmap->image(), reference), c.bitmapTolerance);
            // Dithered colours do not survive chroma subsampling pixel by
            // pixel; seen from a little distance the picture is the same.
            const auto distant = [](const QImage &image) {
                return image.convertToFormat(QImage::Format_RGB32)
                    .scaled(image.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            };
            EXPECT_LT(meanDifference(distant(shown(stored)), distant(reference)), 6.0);
        }
    } else {
        EXPECT_EQ(stored, fileBytes(path));
    }

    QString fault;
    const QImage picture = shown(stored, &fault);
    EXPECT_EQ(picture.size(), QSize(c.width, c.height));
    EXPECT_EQ(fault.toStdString(), c.expect == Expect::DrawFault ? c.detail : "");
    if (c.sample.x >= 0) {
        const QRgb got = picture.pixel(c.sample.x, c.sample.y);
        EXPECT_LE(qAbs(qRed(got) - qRed(c.sample.rgb)) + qAbs(qGreen(got) - qGreen(c.sample.rgb))
                      + qAbs(qBlue(got) - qBlue(c.sample.rgb)),
                  9)
            << std::hex << got;
    }
}

std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    std::string name = QFileInfo(QLatin1String(info.param.file)).completeBaseName().toStdString();
    for (char &ch : name)
        if (!std::isalnum(uchar(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Images, Fixture, ::testing::ValuesIn(kCases), caseName);

} // namespace
