#pragma once

#include <cstdint>

#include "kit/gui/Color.h"

// Colours from packed integers, each component divided by 255 in single
// precision: 0xAARRGGBB (alpha in the top byte; callers write 0xFF... for
// opaque colours), 0x00RRGGBB (opaque) and 0xRRGGBBAA (alpha in the low byte).
struct PXColor {
  static kit::Color colorWithHex(uint32_t argb) { return kit::Color::fromARGB(argb); }
  static kit::Color colorWithRGB(uint32_t rgb) { return kit::Color::fromRGB(rgb); }
  static kit::Color colorWithRGBA(uint32_t rgba) { return kit::Color::fromRGBA(rgba); }
  // Red, green and blue each a random whole number 0..254 over 255 (never 1), alpha 1.
  static kit::Color randomColor();
};
