#include "kit/services/testing/QRCodePicture.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace kit::testing {

Image qrCodePicture(const std::string& text, int moduleSize) {
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(
      QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
  if (!code) return Image();
  constexpr int kQuietModules = 4;
  const int side = (code->width + 2 * kQuietModules) * moduleSize;
  auto bitmap = std::make_shared<Bitmap>(side, side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) bitmap->setPixel(x, y, 0xFFFFFFFF);
  }
  for (int row = 0; row < code->width; ++row) {
    for (int column = 0; column < code->width; ++column) {
      if (!(code->data[row * code->width + column] & 1)) continue;
      for (int dy = 0; dy < moduleSize; ++dy) {
        for (int dx = 0; dx < moduleSize; ++dx) {
          bitmap->setPixel((column + kQuietModules) * moduleSize + dx, (row + kQuietModules) * moduleSize + dy,
                           0xFF000000);
        }
      }
    }
  }
  return Image(std::move(bitmap));
}

Image qrCodesSideBySide(const std::string& left, const std::string& right) {
  const Image a = qrCodePicture(left);
  const Image b = qrCodePicture(right);
  auto bitmap = std::make_shared<Bitmap>(a.pixelWidth() + b.pixelWidth(), std::max(a.pixelHeight(), b.pixelHeight()));
  for (int y = 0; y < bitmap->height; ++y) {
    for (int x = 0; x < bitmap->width; ++x) {
      const bool inA = x < a.pixelWidth();
      const Image& source = inA ? a : b;
      const int sx = inA ? x : x - a.pixelWidth();
      bitmap->setPixel(x, y, y < source.pixelHeight() ? source.bitmap()->pixel(sx, y) : 0xFFFFFFFF);
    }
  }
  return Image(std::move(bitmap));
}

}  // namespace kit::testing
