#pragma once

#include <cstdint>
#include <vector>

namespace kit::testing {

// `jpeg` with an EXIF segment after its start marker whose first image
// directory holds `orientation` (1 to 8, as cameras write it), in Intel or
// Motorola byte order, after a few other entries.
std::vector<uint8_t> withExifOrientation(const std::vector<uint8_t>& jpeg, uint16_t orientation,
                                         bool bigEndian = false);
// `jpeg` with an EXIF segment after its start marker that holds
// `thumbnail` (a JPEG of at most 64 KB) as its embedded thumbnail.
std::vector<uint8_t> withExifThumbnail(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& thumbnail);

}  // namespace kit::testing
