#pragma once

#include "Graphic.h"
#include "JpegCodec.h"

#include <QByteArray>
#include <QImage>

class QPainter;
class QRect;

namespace imaging {

// The picture that carries a photo between the photo column, files and the
// photo box: the bytes of one JPEG stream, or a bitmap waiting to be
// compressed. Copies share the bytes (nothing is re-encoded); the stream is
// decoded once, on first need, and the decoded bitmap serves every later draw.
class JpegImage final : public Graphic {
public:
    static constexpr int kQuality = 90;

    QString typeName() const override { return QStringLiteral("JpegImage"); }
    // No JPEG data and no non-empty bitmap.
    bool isEmpty() const override;
    // Keeps the bytes as the JPEG data and drops any bitmap; reads the header
    // when there is at least one byte. On an error nothing changes.
    void loadFromBytes(const QByteArray &bytes) override;
    // The JPEG data, compressed first from a held bitmap when there is none.
    QByteArray saveToBytes();
    // From another JPEG picture: shares its data and bitmap. From a bitmap:
    // holds a copy, compressed when written out. Other kinds are refused.
    void assign(const Graphic &source);

    const QByteArray &data() const { return data_; }
    int width() const;
    int height() const;
    bool grayscale() const { return header_.grayscale; }
    bool progressive() const { return header_.progressive; }
    // EXIF orientation of the stream; the decoded bitmap is already turned upright.
    int orientation() const { return header_.orientation; }

    void setOutput(jpeg::Output output) { output_ = output; }
    jpeg::Output output() const { return output_; }

    // The bitmap to show, decoded on first need. Throws PictureError once for
    // a fault in the data; afterwards it is the part decoded before the fault.
    const QImage &bitmap();
    bool isDecoded() const { return decoded_; }
    // Stretches the bitmap over `target`, then throws a decoding fault (once).
    void draw(QPainter &painter, const QRect &target);

private:
    QByteArray data_;
    jpeg::Header header_;
    QImage bitmap_;
    bool decoded_ = false; // bitmap_ is what data_ decodes to (or all there is)
    jpeg::Output output_ = jpeg::Output::Color32;
};

} // namespace imaging
