// Unicode-escape decoding of reply texts: any bytes either fail or decode to
// well-formed UTF-8, and text without backslashes or quotes comes back as
// its UTF-8 reading.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/kit/KFExtension.h"
#include "core/kit/QKUTF8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> decoded = decodeUnicode(text);
  if (decoded && !QKIsValidUTF8(*decoded)) std::abort();
  if (text.find_first_of("\\\"") == std::string_view::npos && QKIsValidUTF8(text)) {
    if (decoded != std::string(text)) std::abort();
  }
  return 0;
}
