#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace imaging {

// A picture of one kind, as a picture file of that kind loads it. The kinds
// are named by typeName() in the "Cannot assign a %s to a %s" error.
class Graphic {
public:
    virtual ~Graphic() = default;
    virtual QString typeName() const = 0;
    virtual bool isEmpty() const = 0;
    // Reads a whole file's bytes; throws PictureError when they are not valid.
    virtual void loadFromBytes(const QByteArray &bytes) = 0;
};

// A Windows bitmap (.bmp), decoded at once.
class WindowsBitmap final : public Graphic {
public:
    QString typeName() const override { return QStringLiteral("WindowsBitmap"); }
    bool isEmpty() const override { return image_.width() == 0 || image_.height() == 0; }
    // Zero bytes give an empty bitmap; anything not starting "BM" is refused.
    void loadFromBytes(const QByteArray &bytes) override;
    const QImage &image() const { return image_; }
    void setImage(const QImage &image) { image_ = image; }

private:
    QImage image_;
};

// A Windows icon (.ico): its header is checked, nothing more is needed of it.
class WindowsIcon final : public Graphic {
public:
    QString typeName() const override { return QStringLiteral("WindowsIcon"); }
    bool isEmpty() const override { return !loaded_; }
    void loadFromBytes(const QByteArray &bytes) override;

private:
    bool loaded_ = false;
};

// A Windows metafile (.wmf or .emf): its header is checked likewise.
class WindowsMetafile final : public Graphic {
public:
    QString typeName() const override { return QStringLiteral("WindowsMetafile"); }
    bool isEmpty() const override { return !loaded_; }
    void loadFromBytes(const QByteArray &bytes) override;

private:
    bool loaded_ = false;
};

// The kind of a file name without extension: it takes nothing from the file
// and stays empty, so the file is then read as JPEG data.
class BlankGraphic final : public Graphic {
public:
    QString typeName() const override { return QStringLiteral("BlankGraphic"); }
    bool isEmpty() const override { return true; }
    void loadFromBytes(const QByteArray &) override {}
};

} // namespace imaging
