// Arbitrary bytes taken as a camera picture: decoded, scanned for codes and
// searched for an invitation's user id. No crash, no read outside the bytes,
// and an id, when one comes out, is a non-empty run of digits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kit/gui/Image.h"
#include "kit/services/QRCodeScanner.h"
#include "travel/PXQrcodeZbarViewController.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kit::Image picture = kit::Image::decode(std::span<const std::uint8_t>(data, size));
  if (!picture || picture.pixelWidth() * static_cast<int64_t>(picture.pixelHeight()) > 1 << 20) return 0;
  std::string joined;
  for (const std::string& text : kit::QRCodeScanner::scan(picture)) joined += text;
  if (std::optional<std::string> id = PXQrcodeZbarViewController::invitationUserID(joined)) {
    if (id->empty() || id->find_first_not_of("0123456789") != std::string::npos) std::abort();
  }
  return 0;
}
