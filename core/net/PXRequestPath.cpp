#include "core/net/PXRequestPath.h"

#include "core/kit/QKURL.h"

std::string PXRequestPath::segment(std::string_view text) {
  if (text == "." || text == "..") {
    std::string dots;
    for (size_t i = 0; i < text.size(); ++i) dots += "%2E";
    return dots;
  }
  return qk_URLEncodedString(text);
}

std::string PXRequestPath::fill(std::string_view format, std::string_view text) {
  std::string out(format);
  if (const size_t at = out.find("%@"); at != std::string::npos) out.replace(at, 2, segment(text));
  return out;
}
