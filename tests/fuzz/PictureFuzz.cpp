// One picture loader of the photo box, given any bytes as the file a user
// picks: PICTURE_FILE names the kind (photo.jpg, photo.bmp, photo.ico,
// photo.wmf), so that each kind is its own fuzz target with its own corpus.
// Beyond not crashing: a fault in the bytes is a PictureError and nothing
// else; a JPEG picture decodes to the size its header gives (turned upright);
// and a bitmap stored in the photo column reads back as a JPEG picture of the
// bitmap's size.
#include "imaging/Graphic.h"
#include "imaging/JpegImage.h"
#include "imaging/PictureError.h"
#include "imaging/PictureFile.h"

#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

// Decodes and draws the way the photo box does, in both outputs.
void show(const imaging::JpegImage &loaded)
{
    for (const imaging::jpeg::Output output : {imaging::jpeg::Output::Color32, imaging::jpeg::Output::Paletted8}) {
        imaging::JpegImage picture;
        picture.assign(loaded);
        picture.setOutput(output);
        try {
            picture.bitmap();
        } catch (const imaging::PictureError &) {
            // What was decoded before the fault is kept and shown.
        }
        const QImage &bitmap = picture.bitmap(); // throws only once
        if (!bitmap.isNull()) {
            const bool turned = picture.orientation() >= 5;
            check(bitmap.size() == (turned ? QSize(picture.height(), picture.width()) : QSize(picture.width(), picture.height())),
                  "the decoded bitmap is not the size the header gives");
        }
        QImage box(24, 18, QImage::Format_RGB32);
        QPainter painter(&box);
        try {
            picture.draw(painter, box.rect());
        } catch (const imaging::PictureError &) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const imaging::PictureFile loaded = imaging::loadPictureBytes(QStringLiteral(PICTURE_FILE), bytes);
        if (const auto *jpeg = dynamic_cast<const imaging::JpegImage *>(loaded.graphic.get()))
            show(*jpeg);
        const QByteArray stored = imaging::jpegBytesOf(loaded);
        if (const auto *bitmap = dynamic_cast<const imaging::WindowsBitmap *>(loaded.graphic.get());
            bitmap && !bitmap->isEmpty()) {
            imaging::JpegImage back;
            back.loadFromBytes(stored);
            check(back.width() == bitmap->image().width() && back.height() == bitmap->image().height(),
                  "the stored bitmap does not read back at its size");
            show(back);
        }
    } catch (const imaging::PictureError &) {
        // The error box shows its text; the photo column is left alone.
    }
    return 0;
}
