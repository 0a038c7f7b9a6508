// PNG and JPEG decoding of arbitrary files (pictures from the album, the
// camera folder or the network): no crash, no read outside the bytes, no
// pixel memory for sizes a header merely claims; a decoded picture encodes.
// Each file is read reduced too, as the album and the loader read them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <span>

#include "kit/gui/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  for (const auto& reduced : {kit::ImageCodec::decodePng(bytes, 8), kit::ImageCodec::decodeJpeg(bytes, 8)}) {
    if (reduced && (reduced->width <= 0 || reduced->height <= 0)) std::abort();
  }
  const kit::Image image = kit::Image::decode(bytes);
  if (!image) return 0;
  if (image.pixelWidth() <= 0 || image.pixelHeight() <= 0) std::abort();
  if (image.pixelWidth() * image.pixelHeight() <= 4096 && image.pngData().empty()) std::abort();
  return 0;
}
