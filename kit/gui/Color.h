#pragma once

#include <cstdint>
#include <string>

namespace kit {

// An sRGB colour with straight (not premultiplied) alpha; components 0..1 in
// single precision, as the packed constructors divide each byte by 255.
struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;

  friend bool operator==(const Color&, const Color&) = default;

  static Color fromFloats(float red, float green, float blue, float alpha = 1) { return {red, green, blue, alpha}; }
  static Color fromWhite(float white, float alpha = 1) { return {white, white, white, alpha}; }
  // 0xAARRGGBB: the top byte is alpha.
  static Color fromARGB(uint32_t argb);
  // 0x00RRGGBB, opaque; higher bits ignored.
  static Color fromRGB(uint32_t rgb);
  // 0xRRGGBBAA: the low byte is alpha.
  static Color fromRGBA(uint32_t rgba);

  static Color clear() { return {0, 0, 0, 0}; }
  static Color black() { return {0, 0, 0, 1}; }
  static Color white() { return {1, 1, 1, 1}; }
  static Color red() { return {1, 0, 0, 1}; }
  static Color green() { return {0, 1, 0, 1}; }
  static Color blue() { return {0, 0, 1, 1}; }
  static Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
  static Color lightGray() { return {2.0f / 3, 2.0f / 3, 2.0f / 3, 1}; }
  static Color darkGray() { return {1.0f / 3, 1.0f / 3, 1.0f / 3, 1}; }
  // The grey behind a screen before its own views cover it.
  static Color groupTableViewBackground() { return fromRGB(0xEFEFF4); }

  Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
  bool isClear() const { return a <= 0; }
  // Rounded back to 0xAARRGGBB.
  uint32_t toARGB() const;
  std::string toString() const;  // "#AARRGGBB"
};

}  // namespace kit
