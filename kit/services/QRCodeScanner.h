#pragma once

#include <string>
#include <vector>

#include "kit/gui/Image.h"

namespace kit {

// Reads the bar and QR codes of a picture with zbar in its default
// configuration: the picture is turned into 8-bit grey, averaged down by a
// whole factor to at most kMaxScanSide pixels a side, and the texts of all
// symbols found come back in zbar's order (empty when there are none). Any
// thread; each call has a scanner of its own. A camera frame takes tens of
// milliseconds: read frames off the main loop.
class QRCodeScanner {
 public:
  static constexpr int kMaxScanSide = 1280;

  static std::vector<std::string> scan(const Image& image);
};

}  // namespace kit
