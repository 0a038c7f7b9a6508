// The AMR (and 3GP) decoding path on arbitrary files: truncated, oversized or
// random frames never crash or read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/audio/PXAmrConversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<PXBytes> wav = decodeAmrToWav(std::span<const std::uint8_t>(data, size));
  if (wav && wav->size() >= kPXWavHeaderSize && (*wav)[0] == 'R' && (wav->size() - kPXWavHeaderSize) % 320 != 0) {
    std::abort();
  }
  return 0;
}
