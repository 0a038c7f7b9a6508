// Gzip and zlib decompression of outside data: any bytes either fail or give
// UTF-8 text, and that text compresses and decompresses back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/kit/KFExtension.h"
#include "core/kit/QKUTF8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> text = decompressGZip(bytes);
  if (!text) return 0;
  if (!QKIsValidUTF8(*text)) std::abort();
  if (text->empty()) return 0;
  const std::optional<std::string> packed = compressGZip(*text);
  if (!packed || decompressGZip(*packed) != *text) std::abort();
  return 0;
}
