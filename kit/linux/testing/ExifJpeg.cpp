#include "kit/linux/testing/ExifJpeg.h"

#include <cstddef>

namespace kit::testing {

std::vector<uint8_t> withExifOrientation(const std::vector<uint8_t>& jpeg, uint16_t orientation, bool bigEndian) {
  std::vector<uint8_t> tiff;
  auto u16 = [&](uint16_t v) {
    if (bigEndian) {
      tiff.push_back(static_cast<uint8_t>(v >> 8));
      tiff.push_back(static_cast<uint8_t>(v));
    } else {
      tiff.push_back(static_cast<uint8_t>(v));
      tiff.push_back(static_cast<uint8_t>(v >> 8));
    }
  };
  auto u32 = [&](uint32_t v) {
    if (bigEndian) {
      u16(static_cast<uint16_t>(v >> 16));
      u16(static_cast<uint16_t>(v));
    } else {
      u16(static_cast<uint16_t>(v));
      u16(static_cast<uint16_t>(v >> 16));
    }
  };
  tiff.push_back(bigEndian ? 'M' : 'I');
  tiff.push_back(bigEndian ? 'M' : 'I');
  u16(42);
  u32(8);
  // Three entries: image width, the orientation, resolution unit.
  u16(3);
  u16(0x0100), u16(4), u32(1), u32(640);
  u16(0x0112), u16(3), u32(1), u16(orientation), u16(0);
  u16(0x0128), u16(3), u32(1), u16(2), u16(0);
  u32(0);
  std::vector<uint8_t> segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  segment.insert(segment.end(), tiff.begin(), tiff.end());
  const size_t length = segment.size() - 2;
  segment[2] = static_cast<uint8_t>(length >> 8);
  segment[3] = static_cast<uint8_t>(length);
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), segment.begin(), segment.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

std::vector<uint8_t> withExifThumbnail(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& thumbnail) {
  // Intel byte order: an empty first directory, then the thumbnail's
  // directory giving where its bytes start (from the TIFF header) and how many.
  std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto u16 = [&](uint32_t v) {
    tiff.push_back(static_cast<uint8_t>(v));
    tiff.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  u16(0);   // first directory: no entries
  u32(14);  // the next directory
  constexpr uint32_t kThumbnailAt = 14 + 2 + 2 * 12 + 4;
  u16(2);
  u16(0x0201);  // JPEGInterchangeFormat
  u16(4);       // LONG
  u32(1);
  u32(kThumbnailAt);
  u16(0x0202);  // JPEGInterchangeFormatLength
  u16(4);
  u32(1);
  u32(static_cast<uint32_t>(thumbnail.size()));
  u32(0);
  tiff.insert(tiff.end(), thumbnail.begin(), thumbnail.end());

  const size_t length = 2 + 6 + tiff.size();
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), {0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
  out.insert(out.end(), {'E', 'x', 'i', 'f', 0, 0});
  out.insert(out.end(), tiff.begin(), tiff.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

}  // namespace kit::testing
