// The EXIF orientation reader on arbitrary files (pictures of the album
// folder): no crash, no read outside the bytes, and an orientation that is
// one of the eight there are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kit/linux/ExifOrientation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kit::ImageOrientation orientation = kit::exifOrientation(std::span<const std::uint8_t>(data, size));
  if (static_cast<int>(orientation) < 0 || static_cast<int>(orientation) > 7) std::abort();
  return 0;
}
