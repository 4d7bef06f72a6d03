/*
 * Reads the orientation from an Exif APP1 payload. It checks the "Exif" identifier, the TIFF
 * byte-order mark and the magic 42, follows the offset to the first directory, and scans its
 * 12-byte entries for tag 0x0112 of type SHORT. Any bounds or format failure yields 1, the
 * no-rotation value.
 */
#include "ExifOrientation.h"

#include <cstring>

namespace imaging {

namespace {

unsigned read16(const unsigned char *p, bool bigEndian)
{
    return bigEndian ? unsigned(p[0]) << 8 | p[1] : unsigned(p[1]) << 8 | p[0];
}

unsigned long read32(const unsigned char *p, bool bigEndian)
{
    return bigEndian ? (unsigned long)read16(p, true) << 16 | read16(p + 2, true)
                     : (unsigned long)read16(p + 2, false) << 16 | read16(p, false);
}

} // namespace

int exifOrientation(const unsigned char *marker, std::size_t length) noexcept
{
    constexpr std::size_t kExifId = 6; // "Exif\0\0"
    // At least 14 bytes are needed: the 6-byte identifier plus the 8-byte TIFF header read below.
    if (!marker || length < kExifId + 8 || std::memcmp(marker, "Exif\0\0", kExifId) != 0)
        return 1;
    const unsigned char *tiff = marker + kExifId;
    const std::size_t size = length - kExifId;
    bool bigEndian;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else if (tiff[0] == 'I' && tiff[1] == 'I')
        bigEndian = false;
    else
        return 1;
    if (read16(tiff + 2, bigEndian) != 42)
        return 1;
    const unsigned long directory = read32(tiff + 4, bigEndian);
    // Leaves room for the two-byte entry count; size is at least 8, so size - 2 cannot wrap.
    if (directory > size - 2)
        return 1;
    const unsigned entries = read16(tiff + directory, bigEndian);
    for (unsigned i = 0; i < entries; ++i) {
        const unsigned long entry = directory + 2 + 12ul * i;
        // Entries beyond the buffer end the scan. For example, with the directory at 8, entry 1
        // starts at 22 and needs a size of at least 34.
        if (entry + 12 > size)
            break;
        const unsigned char *p = tiff + entry;
        constexpr unsigned kOrientationTag = 0x0112, kShortType = 3;
        if (read16(p, bigEndian) == kOrientationTag && read16(p + 2, bigEndian) == kShortType) {
            const unsigned value = read16(p + 8, bigEndian);
            return value >= 1 && value <= 8 ? int(value) : 1;
        }
    }
    return 1;
}

} // namespace imaging
