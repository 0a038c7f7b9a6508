#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit::testing {

// A PNG written chunk by chunk: an RGBA header of `width` x `height`
// (interlaced or not) and image data that inflate to `rawBytes` zeros, which
// are transparent black rows whatever their number. With more bytes than the
// header promises it is a decompression bomb: a gigabyte packs into about a
// megabyte.
std::vector<uint8_t> pngOfZeros(uint32_t width, uint32_t height, bool interlaced, size_t rawBytes);
// A 4 x 4 transparent PNG behind `chunks` compressed text chunks, each
// inflating to `textBytes` bytes (8 MB pack into about 8 KB).
std::vector<uint8_t> pngWithTextChunks(int chunks, size_t textBytes);

}  // namespace kit::testing
