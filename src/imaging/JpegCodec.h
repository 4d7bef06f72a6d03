#pragma once

#include <QByteArray>
#include <QImage>

// The project's use of libjpeg: reading a stream's header, decoding it for
// display and compressing a bitmap. Every library error becomes a
// PictureError; the library never exits the program and never jumps across
// C++ frames.
namespace imaging::jpeg {

struct Header {
    int width = 0;
    int height = 0;
    bool grayscale = false;   // one component
    bool cmyk = false;        // CMYK or YCCK: libjpeg cannot make RGB of it itself
    bool adobeInverted = false;
    bool progressive = false; // more than one scan
    int orientation = 1;      // EXIF orientation tag, 1 when absent
};

enum class Output {
    Color32,  // 32-bit colour (QImage::Format_RGB32)
    Paletted8 // 8-bit paletted, at most 236 colours, dithered
};

struct Decoded {
    QImage image;          // full size; rows after a fault keep their fill
    QString fault;         // the error found while decoding, or empty
    bool truncated = false; // the data ended before the picture did
};

// Throws PictureError ("JPEG error #%d" and the like).
Header readHeader(const QByteArray &data);
// Never throws for a fault in the data: what was decoded before it is kept.
// Grayscale streams come out paletted whatever `output` asks for.
Decoded decode(const QByteArray &data, Output output);
// Baseline YCbCr JFIF at `quality` with baseline-compatible tables; an empty
// image gives zero bytes.
QByteArray compress(const QImage &image, int quality);

} // namespace imaging::jpeg
