// PNG and JPEG decoding of arbitrary files (pictures from the album, the
// camera folder or the network): no crash, no read outside the bytes, no
// pixel memory for sizes a header merely claims; a decoded picture encodes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kit/gui/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kit::Image image = kit::Image::decode(std::span<const std::uint8_t>(data, size));
  if (!image) return 0;
  if (image.pixelWidth() <= 0 || image.pixelHeight() <= 0) std::abort();
  if (image.pixelWidth() * image.pixelHeight() <= 4096 && image.pngData().empty()) std::abort();
  return 0;
}
