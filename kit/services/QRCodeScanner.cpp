#include "kit/services/QRCodeScanner.h"

#include <zbar.h>

#include <cstdint>
#include <memory>

namespace kit {
namespace {

struct ScannerDeleter {
  void operator()(zbar::zbar_image_scanner_t* scanner) const { zbar::zbar_image_scanner_destroy(scanner); }
};
struct ImageDeleter {
  void operator()(zbar::zbar_image_t* image) const { zbar::zbar_image_destroy(image); }
};

// Luma of each pixel, drawn over white so that clear parts read as paper.
std::vector<uint8_t> greyPixels(const Bitmap& bitmap) {
  std::vector<uint8_t> grey(static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height));
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      const uint32_t argb = bitmap.pixel(x, y);  // premultiplied
      const uint32_t alpha = argb >> 24;
      const uint32_t r = ((argb >> 16) & 0xFF) + (255 - alpha);
      const uint32_t g = ((argb >> 8) & 0xFF) + (255 - alpha);
      const uint32_t b = (argb & 0xFF) + (255 - alpha);
      grey[static_cast<size_t>(y) * static_cast<size_t>(bitmap.width) + static_cast<size_t>(x)] =
          static_cast<uint8_t>((r * 299 + g * 587 + b * 114) / 1000);
    }
  }
  return grey;
}

}  // namespace

std::vector<std::string> QRCodeScanner::scan(const Image& image) {
  const Bitmap* bitmap = image.upright().bitmap();
  if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0) return {};
  std::vector<uint8_t> grey = greyPixels(*bitmap);

  std::unique_ptr<zbar::zbar_image_scanner_t, ScannerDeleter> scanner(zbar::zbar_image_scanner_create());
  std::unique_ptr<zbar::zbar_image_t, ImageDeleter> frame(zbar::zbar_image_create());
  if (!scanner || !frame) return {};
  zbar::zbar_image_set_format(frame.get(), zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(frame.get(), static_cast<unsigned>(bitmap->width), static_cast<unsigned>(bitmap->height));
  // zbar only reads the pixels; `grey` outlives the image.
  zbar::zbar_image_set_data(frame.get(), grey.data(), grey.size(), nullptr);

  std::vector<std::string> texts;
  if (zbar::zbar_scan_image(scanner.get(), frame.get()) <= 0) return texts;
  for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(frame.get()); symbol;
       symbol = zbar::zbar_symbol_next(symbol)) {
    texts.emplace_back(zbar::zbar_symbol_get_data(symbol), zbar::zbar_symbol_get_data_length(symbol));
  }
  return texts;
}

}  // namespace kit
