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

void decodeJpeg(benchmark::State& state, const std::vector<uint8_t>& jpeg) {
  for (auto _ : state) benchmark::DoNotOptimize(kit::ImageCodec::decodeJpeg(jpeg));
  report(state, jpeg.size());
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

}  // namespace

BENCHMARK_MAIN();
