// The 3GP extraction on arbitrary files: the AMR it returns always lies within
// the input, or the input comes back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/audio/PXAmrConversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const PXBytes amr = amrFrom3gpData(std::span<const std::uint8_t>(data, size));
  if (amr.size() > size + 6) std::abort();
  return 0;
}
