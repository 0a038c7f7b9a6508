#pragma once

#include <string>
#include <vector>

#include "kit/gui/Image.h"

namespace kit {

// Reads the bar and QR codes of a picture with zbar in its default
// configuration: the picture is turned into 8-bit grey, and the texts of all
// symbols found come back in zbar's order (empty when there are none). Any
// thread; each call has a scanner of its own.
class QRCodeScanner {
 public:
  static std::vector<std::string> scan(const Image& image);
};

}  // namespace kit
