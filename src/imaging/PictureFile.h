#pragma once

#include "Graphic.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace imaging {

// A picture file as loaded by the kind its extension names: bmp, jpg, jpeg,
// ico, wmf, emf, or none (a name without extension or ending in a dot).
struct PictureFile {
    std::unique_ptr<Graphic> graphic;
    QByteArray bytes; // the whole file as read
};

// The empty picture of the kind for `path`'s extension (any case); throws
// "Unknown picture file extension (.%s)" for any other.
std::unique_ptr<Graphic> graphicForFile(const QString &path);

// Reads the whole file in one go; throws "Cannot open file "%s". %s".
QByteArray readWholeFile(const QString &path);

// The extension is checked before the file is opened.
PictureFile loadPictureFile(const QString &path);
// The same for bytes already read, of a file named `path`.
PictureFile loadPictureBytes(const QString &path, const QByteArray &bytes);

// What a photo file gives the photo column: the file's own bytes for a JPEG
// (and for any kind that took nothing from it), a bitmap compressed to JPEG
// at quality 90; icons and metafiles are refused. Empty for an empty file.
QByteArray jpegBytesOfFile(const QString &path);
QByteArray jpegBytesOf(const PictureFile &loaded);

} // namespace imaging
