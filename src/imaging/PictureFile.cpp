/*
 * Picks an empty Graphic by file extension, reads the file and loads its bytes into it.
 * jpegBytesOf then converts the loaded picture through a JpegImage, either by reading the bytes
 * raw or by assign, which refuses kinds other than JPEG and bitmap.
 */
#include "PictureFile.h"

#include "JpegImage.h"
#include "PictureError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace imaging {

std::unique_ptr<Graphic> graphicForFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // Only the last dot of the file name counts, so dots in folder names are ignored and "a.b.JPG"
    // gives "jpg"; a name ending in a dot gives no extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    const QString kind = extension.toLower();
    if (kind.isEmpty())
        return std::make_unique<BlankGraphic>();
    if (kind == QLatin1String("bmp"))
        return std::make_unique<WindowsBitmap>();
    if (kind == QLatin1String("jpg") || kind == QLatin1String("jpeg"))
        return std::make_unique<JpegImage>();
    if (kind == QLatin1String("ico"))
        return std::make_unique<WindowsIcon>();
    if (kind == QLatin1String("wmf") || kind == QLatin1String("emf"))
        return std::make_unique<WindowsMetafile>();
    throw PictureError(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    const auto cannotOpen = [&] {
        return PictureError(QStringLiteral("Cannot open file \"%1\". %2")
                                .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        throw cannotOpen();
    QByteArray bytes = file.readAll();
    // A read fault after a successful open is caught here, with the same message as a failed open.
    if (file.error() != QFileDevice::NoError)
        throw cannotOpen();
    return bytes;
}

PictureFile loadPictureFile(const QString &path)
{
    // Braced initialisers run left to right, so the extension is checked before the file is read.
    PictureFile loaded{graphicForFile(path), readWholeFile(path)};
    loaded.graphic->loadFromBytes(loaded.bytes);
    return loaded;
}

PictureFile loadPictureBytes(const QString &path, const QByteArray &bytes)
{
    PictureFile loaded{graphicForFile(path), bytes};
    loaded.graphic->loadFromBytes(loaded.bytes);
    return loaded;
}

QByteArray jpegBytesOfFile(const QString &path)
{
    return jpegBytesOf(loadPictureFile(path));
}

QByteArray jpegBytesOf(const PictureFile &loaded)
{
    JpegImage jpeg;
    // A kind that took nothing from the file (no extension, an empty bitmap)
    // leaves its bytes to be read as JPEG data.
    if (loaded.graphic->isEmpty())
        jpeg.loadFromBytes(loaded.bytes);
    else
        jpeg.assign(*loaded.graphic);
    return jpeg.saveToBytes();
}

} // namespace imaging
