#include "kit/gui/Color.h"

#include <cmath>
#include <cstdio>

namespace kit {

namespace {
float byteAt(uint32_t v, int shift) { return static_cast<float>((v >> shift) & 0xFF) / 255.0f; }
uint32_t toByte(float f) {
  const float clamped = f < 0 ? 0 : (f > 1 ? 1 : f);
  return static_cast<uint32_t>(std::lround(clamped * 255.0f));
}
}  // namespace

Color Color::fromARGB(uint32_t v) { return {byteAt(v, 16), byteAt(v, 8), byteAt(v, 0), byteAt(v, 24)}; }
Color Color::fromRGB(uint32_t v) { return {byteAt(v, 16), byteAt(v, 8), byteAt(v, 0), 1}; }
Color Color::fromRGBA(uint32_t v) { return {byteAt(v, 24), byteAt(v, 16), byteAt(v, 8), byteAt(v, 0)}; }

uint32_t Color::toARGB() const {
  return toByte(a) << 24 | toByte(r) << 16 | toByte(g) << 8 | toByte(b);
}

std::string Color::toString() const {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "#%08X", static_cast<unsigned>(toARGB()));
  return buffer;
}

}  // namespace kit
