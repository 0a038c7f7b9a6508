// Reading an invitation code from a camera frame: our scanner (the frame
// averaged down to grey of at most 1280 pixels a side, then zbar) beside plain
// zbar on the whole frame in grey, in the same run, at the two frame sizes of
// the machine's cameras (1920 x 1080 and 2592 x 1936). The code fills about a
// third of the frame's height, as a code held up to the camera does. The
// reader makes this reading on the worker queue; the figure is what each
// reading costs there, and what it would cost the main loop if it ran there.
#include <benchmark/benchmark.h>

#include <zbar.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/gui/Painter.h"
#include "kit/services/QRCodeScanner.h"
#include "kit/services/testing/QRCodePicture.h"

namespace {

constexpr char kInvitation[] = "https://www.tollan.invalid/download?uid=10005&r=demo";

kit::Image frameWithCode(int width, int height) {
  kit::ImageContext context({static_cast<double>(width), static_cast<double>(height)}, 1);
  context.painter().fillRect({0, 0, static_cast<double>(width), static_cast<double>(height)},
                             kit::Color::fromRGB(0x808070));
  const int moduleSize = height / 3 / 41;  // a version 6 code with its quiet zone is 49 modules
  context.painter().drawImageCentered(kit::testing::qrCodePicture(kInvitation, moduleSize),
                                      {width / 2.0, height / 2.0});
  return context.takeImage();
}

void BM_OurScanner(benchmark::State& state) {
  const kit::Image frame = frameWithCode(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    const std::vector<std::string> texts = kit::QRCodeScanner::scan(frame);
    if (texts.size() != 1) state.SkipWithError("the code was not read");
    benchmark::DoNotOptimize(texts);
  }
}

// The plain library: the whole frame in grey (the same luma as ours), one scanner per reading.
void BM_PlainZbarWholeFrame(benchmark::State& state) {
  const kit::Image frame = frameWithCode(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const kit::Bitmap& bitmap = *frame.bitmap();
  for (auto _ : state) {
    std::vector<uint8_t> grey(static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height));
    for (int y = 0; y < bitmap.height; ++y) {
      const uint8_t* row = bitmap.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(bitmap.stride);
      for (int x = 0; x < bitmap.width; ++x) {
        uint32_t argb;
        std::memcpy(&argb, row + static_cast<size_t>(x) * 4, sizeof argb);
        const uint32_t r = (argb >> 16) & 0xFF;
        const uint32_t g = (argb >> 8) & 0xFF;
        const uint32_t b = argb & 0xFF;
        grey[static_cast<size_t>(y) * static_cast<size_t>(bitmap.width) + static_cast<size_t>(x)] =
            static_cast<uint8_t>((r * 299 + g * 587 + b * 114) / 1000);
      }
    }
    zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
    zbar::zbar_image_t* image = zbar::zbar_image_create();
    zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image, static_cast<unsigned>(bitmap.width), static_cast<unsigned>(bitmap.height));
    zbar::zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
    if (zbar::zbar_scan_image(scanner, image) != 1) state.SkipWithError("the code was not read");
    zbar::zbar_image_destroy(image);
    zbar::zbar_image_scanner_destroy(scanner);
  }
}

}  // namespace

BENCHMARK(BM_OurScanner)->Args({1920, 1080})->Args({2592, 1936})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainZbarWholeFrame)->Args({1920, 1080})->Args({2592, 1936})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
