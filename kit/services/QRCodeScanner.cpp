#include "kit/services/QRCodeScanner.h"

#include <zbar.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "kit/base/Log.h"
#include "kit/base/SharedLibrary.h"

namespace kit {
namespace {

// zbar is opened on the first scan: with its camera and D-Bus dependencies it
// is some ten libraries that start-up has no use for.
#define KIT_ZBAR_FUNCTIONS(X)                  \
  X(scannerCreate, image_scanner_create)       \
  X(scannerDestroy, image_scanner_destroy)     \
  X(imageCreate, image_create)                 \
  X(imageDestroy, image_destroy)               \
  X(imageSetFormat, image_set_format)          \
  X(imageSetSize, image_set_size)              \
  X(imageSetData, image_set_data)              \
  X(scanImage, scan_image)                     \
  X(firstSymbol, image_first_symbol)           \
  X(nextSymbol, symbol_next)                   \
  X(symbolData, symbol_get_data)               \
  X(symbolDataLength, symbol_get_data_length)

struct Zbar {
  bool loaded = false;
#define KIT_ZBAR_MEMBER(name, symbol) decltype(&zbar::zbar_##symbol) name = nullptr;
  KIT_ZBAR_FUNCTIONS(KIT_ZBAR_MEMBER)
#undef KIT_ZBAR_MEMBER
};

const Zbar& zbarLibrary() {
  static const Zbar library = [] {
    SharedLibrary opened("libzbar.so.0");
    Zbar found;
#define KIT_ZBAR_FIND(name, symbol) opened.find("zbar_" #symbol, found.name);
    KIT_ZBAR_FUNCTIONS(KIT_ZBAR_FIND)
#undef KIT_ZBAR_FIND
    found.loaded = opened.isOpen();
    if (!found.loaded) KIT_LOG(kWarning) << "no code scanning: " << opened.error();
    return found;
  }();
  return library;
}

struct ScannerDeleter {
  void operator()(zbar::zbar_image_scanner_t* scanner) const { zbarLibrary().scannerDestroy(scanner); }
};
struct ImageDeleter {
  void operator()(zbar::zbar_image_t* image) const { zbarLibrary().imageDestroy(image); }
};

// The grey picture zbar reads: the luma of each block of `factor` x `factor`
// pixels, drawn over white so that clear parts read as paper.
struct GreyPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

GreyPicture greyPicture(const Bitmap& bitmap, int factor) {
  GreyPicture grey;
  grey.width = bitmap.width / factor;
  grey.height = bitmap.height / factor;
  grey.pixels.resize(static_cast<size_t>(grey.width) * static_cast<size_t>(grey.height));
  const uint32_t blockPixels = static_cast<uint32_t>(factor * factor);
  std::vector<uint32_t> sums(static_cast<size_t>(grey.width));
  for (int y = 0; y < grey.height; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int dy = 0; dy < factor; ++dy) {
      const uint8_t* row = bitmap.pixels.data() + static_cast<size_t>(y * factor + dy) * static_cast<size_t>(bitmap.stride);
      for (int x = 0; x < grey.width * factor; ++x) {
        uint32_t argb;  // premultiplied, in the machine's byte order
        std::memcpy(&argb, row + static_cast<size_t>(x) * 4, sizeof argb);
        const uint32_t alpha = argb >> 24;
        const uint32_t r = ((argb >> 16) & 0xFF) + (255 - alpha);
        const uint32_t g = ((argb >> 8) & 0xFF) + (255 - alpha);
        const uint32_t b = (argb & 0xFF) + (255 - alpha);
        sums[static_cast<size_t>(x / factor)] += (r * 299 + g * 587 + b * 114) / 1000;
      }
    }
    uint8_t* out = grey.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(grey.width);
    for (int x = 0; x < grey.width; ++x) out[x] = static_cast<uint8_t>(sums[static_cast<size_t>(x)] / blockPixels);
  }
  return grey;
}

}  // namespace

std::vector<std::string> QRCodeScanner::scan(const Image& image) {
  const Bitmap* bitmap = image.upright().bitmap();
  if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0) return {};
  const Zbar& zbar = zbarLibrary();
  if (!zbar.loaded) return {};
  // A camera frame is read at a bounded size: a code a person holds up keeps
  // several pixels a module, and the reading takes a bounded time.
  const int longest = std::max(bitmap->width, bitmap->height);
  const int factor = (longest + kMaxScanSide - 1) / kMaxScanSide;
  const GreyPicture grey = greyPicture(*bitmap, factor);
  if (grey.width <= 0 || grey.height <= 0) return {};

  std::unique_ptr<zbar::zbar_image_scanner_t, ScannerDeleter> scanner(zbar.scannerCreate());
  std::unique_ptr<zbar::zbar_image_t, ImageDeleter> frame(zbar.imageCreate());
  if (!scanner || !frame) return {};
  zbar.imageSetFormat(frame.get(), zbar_fourcc('Y', '8', '0', '0'));
  zbar.imageSetSize(frame.get(), static_cast<unsigned>(grey.width), static_cast<unsigned>(grey.height));
  // zbar only reads the pixels; `grey` outlives the image.
  zbar.imageSetData(frame.get(), grey.pixels.data(), grey.pixels.size(), nullptr);

  std::vector<std::string> texts;
  if (zbar.scanImage(scanner.get(), frame.get()) <= 0) return texts;
  for (const zbar::zbar_symbol_t* symbol = zbar.firstSymbol(frame.get()); symbol; symbol = zbar.nextSymbol(symbol)) {
    texts.emplace_back(zbar.symbolData(symbol), zbar.symbolDataLength(symbol));
  }
  return texts;
}

}  // namespace kit
