// Encoding four 960 x 960 noise photographs for upload through the app's
// encoder beside plain libjpeg-turbo stepping the same qualities in the same
// run: the encoder should cost at most 1.1 times the plain loop.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include <random>
#include <vector>

#include "core/kit/PXImageUploadData.h"

namespace {

constexpr int kSide = 960;
constexpr int kPhotos = 4;

struct Photo {
  kit::Image image;
  std::vector<uint8_t> rgb;
};

const std::vector<Photo>& photos() {
  static const std::vector<Photo> all = [] {
    std::vector<Photo> made;
    std::mt19937 random(11);
    for (int n = 0; n < kPhotos; ++n) {
      auto bitmap = std::make_shared<kit::Bitmap>(kSide, kSide);
      Photo photo;
      photo.rgb.reserve(static_cast<size_t>(kSide) * kSide * 3);
      for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
          const uint32_t rgb = random() & 0xFFFFFF;
          bitmap->setPixel(x, y, 0xFF000000 | rgb);
          photo.rgb.push_back(static_cast<uint8_t>(rgb >> 16));
          photo.rgb.push_back(static_cast<uint8_t>(rgb >> 8));
          photo.rgb.push_back(static_cast<uint8_t>(rgb));
        }
      }
      photo.image = kit::Image(std::move(bitmap));
      made.push_back(std::move(photo));
    }
    return made;
  }();
  return all;
}

size_t plainJpegSize(const std::vector<uint8_t>& rgb, int quality) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = kSide;
  info.image_height = kSide;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row[1] = {const_cast<uint8_t*>(rgb.data()) + static_cast<size_t>(info.next_scanline) * kSide * 3};
    jpeg_write_scanlines(&info, row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::free(out);
  return size;
}

void BM_UploadDataFourPhotos(benchmark::State& state) {
  const std::vector<Photo>& all = photos();
  for (auto _ : state) {
    for (const Photo& photo : all) {
      std::vector<uint8_t> data = PXImageUploadData::encode(photo.image);
      benchmark::DoNotOptimize(data);
    }
  }
}
BENCHMARK(BM_UploadDataFourPhotos)->Unit(benchmark::kMillisecond);

void BM_PlainLibjpegFourPhotos(benchmark::State& state) {
  const std::vector<Photo>& all = photos();
  for (auto _ : state) {
    for (const Photo& photo : all) {
      // The same steps: a probe at 100, then 80 down to 10 while over the limit.
      size_t size = plainJpegSize(photo.rgb, 100);
      int quality = 80;
      size = plainJpegSize(photo.rgb, quality);
      while (size > PXImageUploadData::kMaxBytes && quality > 10) {
        quality -= 10;
        size = plainJpegSize(photo.rgb, quality);
      }
      benchmark::DoNotOptimize(size);
    }
  }
}
BENCHMARK(BM_PlainLibjpegFourPhotos)->Unit(benchmark::kMillisecond);

}  // namespace


