#pragma once

#include <QByteArray>

namespace imaging {

// The JPEG data of a photo column's value. Some programs put an 8-byte header
// in front (16-bit 1, 16-bit 0x0100, 32-bit length of the rest, all little-
// endian); it is skipped when it is exactly that. Any other value is JPEG data
// from its first byte. We never write the header.
QByteArray jpegDataOfColumn(const QByteArray &stored);

} // namespace imaging
