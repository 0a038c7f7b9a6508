#pragma once

#include <string>

#include "kit/gui/Image.h"

namespace kit::testing {

// A QR code of `text` drawn black on white with libqrencode, `moduleSize`
// pixels a module and a quiet zone of four modules; null when the text does
// not fit a QR code.
Image qrCodePicture(const std::string& text, int moduleSize = 4);

// The QR codes of `left` and `right` side by side on one white picture.
Image qrCodesSideBySide(const std::string& left, const std::string& right);

}  // namespace kit::testing
