#pragma once

#include <cstddef>

namespace imaging {

// The orientation tag (1 to 8) of an APP1 "Exif" marker's first image
// directory, or 1 when the marker holds none or is damaged. Plain code
// without exceptions or allocation: it runs inside the JPEG decoder.
int exifOrientation(const unsigned char *marker, std::size_t length) noexcept;

} // namespace imaging
