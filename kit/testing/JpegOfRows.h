#pragma once

#include <cstdint>
#include <vector>

namespace kit::testing {

// JPEGs written by libjpeg for tests and benchmarks, a row at a time: a
// camera-sized picture costs its file's bytes and one row, not its pixels.

// `row` (`components` samples a pixel: 1 grey, 3 RGB, 4 CMYK inks) on every
// line, baseline or progressive.
std::vector<uint8_t> jpegOfRows(int width, int height, int components, const std::vector<uint8_t>& row,
                                bool progressive = false, int quality = 95);
// The same in arithmetic coding, which packs a flat picture of millions of
// pixels into a few bytes; with a restart marker every `restartRows` rows of
// blocks when not 0.
std::vector<uint8_t> arithmeticJpegOfRows(int width, int height, int components, const std::vector<uint8_t>& row,
                                          bool progressive = false, int restartRows = 0);
// A progressive file without its DC scans: its first scan is an AC scan,
// which a run of a few bits carries over all the blocks of a picture.
std::vector<uint8_t> withoutDcScans(const std::vector<uint8_t>& jpeg);
// Grey, all of `level`.
std::vector<uint8_t> greyJpeg(int width, int height, uint8_t level);
// The file with its frame header saying `width` x `height`, the data unchanged.
void claimJpegSize(std::vector<uint8_t>& jpeg, uint16_t width, uint16_t height);
// The file with its last scan coming `repeats` more times before its end.
std::vector<uint8_t> withLastScanRepeated(const std::vector<uint8_t>& jpeg, int repeats);

}  // namespace kit::testing
