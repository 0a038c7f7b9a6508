#pragma once

#include <cstdint>
#include <span>

#include "kit/gui/Image.h"

namespace kit {

// The orientation a camera recorded in a JPEG's EXIF data (the one tag
// 0x0112 of the first image directory). Up when the file has none, or when
// what it has cannot be read: any bytes are safe to pass.
ImageOrientation exifOrientation(std::span<const uint8_t> jpeg);

}  // namespace kit
