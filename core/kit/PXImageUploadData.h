#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "kit/gui/Image.h"

// The bytes a photograph is uploaded as, shared by every form that sends
// pictures: JPEG, its quality stepped down from 0.8 by tenths to 0.1 while the
// data is over 150 KiB (the last encoding goes whatever its size), or the PNG
// encoding, unreduced, when JPEG encoding gives nothing. Empty when neither
// works. Main thread or any other: it touches no shared state.
//
//   std::vector<uint8_t> data = PXImageUploadData::encode(item.defaultImage);
struct PXImageUploadData {
  static constexpr size_t kMaxBytes = 153600;
  // Qualities in tenths: 0.8 down to 0.1.
  static constexpr int kFirstTenths = 8;
  static constexpr int kLastTenths = 1;

  // The codecs used; a test may count or fail encodings.
  struct Encoder {
    std::function<std::vector<uint8_t>(const kit::Image& image, double quality)> jpeg;
    std::function<std::vector<uint8_t>(const kit::Image& image)> png;
    static Encoder standard();
  };

  static std::vector<uint8_t> encode(const kit::Image& image);
  static std::vector<uint8_t> encode(const kit::Image& image, const Encoder& encoder);
};
