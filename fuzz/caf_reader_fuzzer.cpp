// The CAF reader and the encoder behind it on arbitrary files: no crash and no
// read outside the bytes, whatever sizes the chunks claim.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/audio/PXAmrConversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> caf(data, size);
  const std::size_t offset = cafDataOffset(caf);
  if (offset > size) std::abort();
  if (const std::optional<PXBytes> amr = encodeCafToAmr(caf, 1, 16)) {
    if (amr->size() != 6 + (size - offset) / 320 * 32) std::abort();
  }
  return 0;
}
