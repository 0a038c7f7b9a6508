#include "kit/linux/ExifOrientation.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace kit {
namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;

// Reads within one span only; every read says whether it fitted.
class Reader {
 public:
  Reader(std::span<const uint8_t> bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

  std::optional<uint16_t> u16(size_t at) const {
    if (at > bytes_.size() || bytes_.size() - at < 2) return std::nullopt;
    const uint16_t a = bytes_[at];
    const uint16_t b = bytes_[at + 1];
    return static_cast<uint16_t>(bigEndian_ ? (a << 8 | b) : (b << 8 | a));
  }
  std::optional<uint32_t> u32(size_t at) const {
    const std::optional<uint16_t> first = u16(at);
    const std::optional<uint16_t> second = u16(at + 2);
    if (!first || !second) return std::nullopt;
    return bigEndian_ ? static_cast<uint32_t>(*first) << 16 | *second : static_cast<uint32_t>(*second) << 16 | *first;
  }

 private:
  std::span<const uint8_t> bytes_;
  bool bigEndian_;
};

ImageOrientation fromExifValue(uint16_t value) {
  switch (value) {
    case 2: return ImageOrientation::kUpMirrored;
    case 3: return ImageOrientation::kDown;
    case 4: return ImageOrientation::kDownMirrored;
    case 5: return ImageOrientation::kLeftMirrored;
    case 6: return ImageOrientation::kRight;
    case 7: return ImageOrientation::kRightMirrored;
    case 8: return ImageOrientation::kLeft;
    default: return ImageOrientation::kUp;
  }
}

// The TIFF structure that follows "Exif\0\0" in an APP1 segment.
std::optional<ImageOrientation> orientationInTiff(std::span<const uint8_t> tiff) {
  if (tiff.size() < 8) return std::nullopt;
  bool bigEndian;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    bigEndian = false;
  } else if (tiff[0] == 'M' && tiff[1] == 'M') {
    bigEndian = true;
  } else {
    return std::nullopt;
  }
  const Reader read(tiff, bigEndian);
  if (read.u16(2) != 42) return std::nullopt;
  const std::optional<uint32_t> ifd = read.u32(4);
  if (!ifd) return std::nullopt;
  const std::optional<uint16_t> count = read.u16(*ifd);
  if (!count) return std::nullopt;
  for (uint32_t i = 0; i < *count; ++i) {
    const size_t entry = static_cast<size_t>(*ifd) + 2 + static_cast<size_t>(i) * 12;
    const std::optional<uint16_t> tag = read.u16(entry);
    if (!tag) return std::nullopt;
    if (*tag != kOrientationTag) continue;
    if (read.u16(entry + 2) != kTypeShort) return std::nullopt;
    const std::optional<uint16_t> value = read.u16(entry + 8);
    if (!value) return std::nullopt;
    return fromExifValue(*value);
  }
  return std::nullopt;
}

}  // namespace

ImageOrientation exifOrientation(std::span<const uint8_t> jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return ImageOrientation::kUp;
  size_t at = 2;
  // Segments up to the start of the picture data.
  while (at + 4 <= jpeg.size()) {
    if (jpeg[at] != 0xFF) return ImageOrientation::kUp;
    const uint8_t marker = jpeg[at + 1];
    if (marker == 0xFF) {  // Fill byte.
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) break;
    const size_t length = static_cast<size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3];
    if (length < 2 || length > jpeg.size() - at - 2) break;
    const std::span<const uint8_t> body = jpeg.subspan(at + 4, length - 2);
    static constexpr uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
    if (marker == 0xE1 && body.size() >= sizeof kExif && std::equal(std::begin(kExif), std::end(kExif), body.begin())) {
      return orientationInTiff(body.subspan(sizeof kExif)).value_or(ImageOrientation::kUp);
    }
    at += 2 + length;
  }
  return ImageOrientation::kUp;
}

}  // namespace kit
