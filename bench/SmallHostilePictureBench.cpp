// What a small hostile picture from outside (a map tile, a picture link)
// costs one decode, beside a plain picture of the same pixels in the same
// run; the ratio is the figure.
//
// BM_TextChunkPng: a 4 x 4 PNG behind 400 compressed text chunks (3 MB of
// file, each chunk 7.6 MB of text), decoded and sized (pixelSize, which the
// tile cache asks first); BM_PlainPng the same pixels without the chunks.
// The counter workingPeak is the most libpng held at once.
//
// BM_CmykClaimJpeg: a few hundred bytes of CMYK JPEG whose header claims
// 16393 x 2560 pixels; BM_RepeatedScanJpeg: a 256 x 256 progressive JPEG
// whose last scan comes 20,000 more times. BM_PlainJpeg: the progressive
// file as written. The counters say what was taken for pixels and how many
// scans were read before the answer.
//
// A 7071 x 7071 flat picture in a few hundred bytes, as libjpeg writes it:
// BM_ArithmeticFlatJpeg in arithmetic coding (colour),
// BM_ArithmeticProgressiveFlatJpeg the same progressive (grey),
// BM_AcScansOnlyFlatJpeg progressive without its DC scans (its first scan an
// AC scan). BM_ClaimPng: 7071 x 7071 over 64
// bytes of image data (69 bytes of file). BM_PanoramaJpegReduced and
// BM_LargePngReduced: a 24000 x 3000 JPEG and an 8000 x 6400 PNG, over the
// whole-picture bounds, read reduced for a clue (shorter side at least 960).
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "kit/gui/Image.h"
#include "kit/testing/JpegOfRows.h"
#include "kit/testing/PngOfZeros.h"

namespace {

std::vector<uint8_t> progressiveGrey() {
  std::vector<uint8_t> row(256);
  for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 7);
  return kit::testing::jpegOfRows(256, 256, 1, row, /*progressive=*/true);
}

constexpr int kClaimSide = 7071;

std::vector<uint8_t> flatRow(int width, int components) {
  std::vector<uint8_t> row;
  for (int x = 0; x < width; ++x) {
    for (int c = 0; c < components; ++c) row.push_back(static_cast<uint8_t>(120 + 40 * c));
  }
  return row;
}

std::vector<uint8_t> cmykClaim() {
  std::vector<uint8_t> jpeg = kit::testing::jpegOfRows(8, 8, 4, std::vector<uint8_t>(32, 0x80));
  kit::testing::claimJpegSize(jpeg, 16393, 2560);
  return jpeg;
}

void report(benchmark::State& state, size_t bytes) {
  const kit::ImageCodec::DecodeStats stats = kit::ImageCodec::lastDecodeStatsForTesting();
  state.counters["fileBytes"] = static_cast<double>(bytes);
  state.counters["workingPeak"] = static_cast<double>(stats.workingPeak);
  state.counters["pixelBytes"] = static_cast<double>(stats.pixelBytes);
  state.counters["scans"] = stats.scans;
}

void decodePngAndSize(benchmark::State& state, const std::vector<uint8_t>& png) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(kit::ImageCodec::pixelSize(png));
    std::optional<kit::Bitmap> bitmap = kit::ImageCodec::decodePng(png);
    if (!bitmap) state.SkipWithError("the picture did not decode");
    benchmark::DoNotOptimize(bitmap);
  }
  report(state, png.size());
}

void decodeJpeg(benchmark::State& state, const std::vector<uint8_t>& jpeg, int minSide = 0) {
  for (auto _ : state) benchmark::DoNotOptimize(kit::ImageCodec::decodeJpeg(jpeg, minSide));
  report(state, jpeg.size());
}

void decodePng(benchmark::State& state, const std::vector<uint8_t>& png, int minSide = 0) {
  for (auto _ : state) benchmark::DoNotOptimize(kit::ImageCodec::decodePng(png, minSide));
  report(state, png.size());
}

void BM_TextChunkPng(benchmark::State& state) {
  decodePngAndSize(state, kit::testing::pngWithTextChunks(400, 7'600'000));
}
BENCHMARK(BM_TextChunkPng)->Unit(benchmark::kMillisecond);

void BM_PlainPng(benchmark::State& state) { decodePngAndSize(state, kit::testing::pngWithTextChunks(0, 0)); }
BENCHMARK(BM_PlainPng)->Unit(benchmark::kMillisecond);

void BM_CmykClaimJpeg(benchmark::State& state) { decodeJpeg(state, cmykClaim()); }
BENCHMARK(BM_CmykClaimJpeg)->Unit(benchmark::kMillisecond);

void BM_RepeatedScanJpeg(benchmark::State& state) {
  decodeJpeg(state, kit::testing::withLastScanRepeated(progressiveGrey(), 20'000));
}
BENCHMARK(BM_RepeatedScanJpeg)->Unit(benchmark::kMillisecond);

void BM_PlainJpeg(benchmark::State& state) { decodeJpeg(state, progressiveGrey()); }
BENCHMARK(BM_PlainJpeg)->Unit(benchmark::kMillisecond);

void BM_ArithmeticFlatJpeg(benchmark::State& state) {
  decodeJpeg(state, kit::testing::arithmeticJpegOfRows(kClaimSide, kClaimSide, 3, flatRow(kClaimSide, 3)));
}
BENCHMARK(BM_ArithmeticFlatJpeg)->Unit(benchmark::kMillisecond);

void BM_ArithmeticProgressiveFlatJpeg(benchmark::State& state) {
  decodeJpeg(state, kit::testing::arithmeticJpegOfRows(kClaimSide, kClaimSide, 1, flatRow(kClaimSide, 1), true));
}
BENCHMARK(BM_ArithmeticProgressiveFlatJpeg)->Unit(benchmark::kMillisecond);

void BM_AcScansOnlyFlatJpeg(benchmark::State& state) {
  decodeJpeg(state, kit::testing::withoutDcScans(
                        kit::testing::jpegOfRows(kClaimSide, kClaimSide, 3, flatRow(kClaimSide, 3), true)));
}
BENCHMARK(BM_AcScansOnlyFlatJpeg)->Unit(benchmark::kMillisecond);

void BM_ClaimPng(benchmark::State& state) {
  decodePng(state, kit::testing::pngOfZeros(kClaimSide, kClaimSide, false, 64));
}
BENCHMARK(BM_ClaimPng)->Unit(benchmark::kMillisecond);

constexpr int kClueMinSide = 960;

void BM_PanoramaJpegReduced(benchmark::State& state) {
  std::vector<uint8_t> row(24000);
  for (size_t x = 0; x < row.size(); ++x) row[x] = static_cast<uint8_t>(x * 7 / 100);
  decodeJpeg(state, kit::testing::jpegOfRows(24000, 3000, 1, row, false, 85), kClueMinSide);
}
BENCHMARK(BM_PanoramaJpegReduced)->Unit(benchmark::kMillisecond);

void BM_LargePngReduced(benchmark::State& state) {
  decodePng(state, kit::testing::pngOfZeros(8000, 6400, false, 6400 * (1 + 8000 * 4)), kClueMinSide);
}
BENCHMARK(BM_LargePngReduced)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
