// Decoding every PNG of the bundle: our decoder (libpng's progressive reader,
// bounded by the header's rows, turned into premultiplied ARGB) beside libpng's
// simplified reader alone doing the same decode to RGBA, in the same run. The
// ratio is the figure: the decoder inflates each picture once.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Files.h"
#include "kit/gui/Image.h"

namespace {

std::vector<std::vector<uint8_t>> bundlePngs() {
  std::vector<std::vector<uint8_t>> pictures;
  for (const auto& entry : std::filesystem::directory_iterator(BUNDLE_IMAGES)) {
    if (entry.path().extension() != ".png") continue;
    const std::optional<std::string> bytes = kit::readFile(entry.path().string());
    if (bytes) pictures.emplace_back(bytes->begin(), bytes->end());
  }
  return pictures;
}

void BM_DecodeBundlePngs(benchmark::State& state) {
  const std::vector<std::vector<uint8_t>> pictures = bundlePngs();
  for (auto _ : state) {
    for (const std::vector<uint8_t>& png : pictures) {
      std::optional<kit::Bitmap> bitmap = kit::ImageCodec::decodePng(png);
      if (!bitmap) state.SkipWithError("a bundle picture did not decode");
      benchmark::DoNotOptimize(bitmap);
    }
  }
  state.counters["pictures"] = static_cast<double>(pictures.size());
}
BENCHMARK(BM_DecodeBundlePngs)->Unit(benchmark::kMillisecond);

void BM_PlainLibpngBundlePngs(benchmark::State& state) {
  const std::vector<std::vector<uint8_t>> pictures = bundlePngs();
  std::vector<uint8_t> rgba;
  for (auto _ : state) {
    for (const std::vector<uint8_t>& png : pictures) {
      png_image image;
      std::memset(&image, 0, sizeof image);
      image.version = PNG_IMAGE_VERSION;
      if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) continue;
      image.format = PNG_FORMAT_RGBA;
      rgba.assign(PNG_IMAGE_SIZE(image), 0);
      png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr);
      benchmark::DoNotOptimize(rgba.data());
    }
  }
  state.counters["pictures"] = static_cast<double>(pictures.size());
}
BENCHMARK(BM_PlainLibpngBundlePngs)->Unit(benchmark::kMillisecond);

}  // namespace
