// Opening an album folder of 200 photos of 4000 x 3000 into thumbnails: the
// album path (the Linux photo library: reading the folder into groups, then
// each asset's thumbnail, the centre square of a reduced JPEG decode) beside
// plain libjpeg-turbo decoding at the same reduced scale and cairo scaling the
// centre square, in the same run. A third figure is the time to the first
// screen of the album: the groups read and the thumbnails one 320 x 568
// screen shows.
//
// The photos are made when the program starts, in a temporary folder that is
// removed when it ends. Each figure is a few iterations, so a run stays short.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>  // after <cstdio>: it needs FILE
#include <unistd.h>

#include "kit/linux/LinuxPhotoLibrary.h"
#include "kit/testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPhotos = 200;
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kDistinctPhotos = 4;  // the others are copies: decoding costs the same
// Rows of four 80-point cells under the bar and the group header of a
// 320 x 568 screen: six rows.
constexpr int kFirstScreenThumbnails = 24;
constexpr int kIterations = 3;

// A photo-like picture: colour gradients with a fine grain, so that the JPEG
// holds about as much detail per pixel as a camera's.
std::vector<uint8_t> encodePhoto(int variant) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(kWidth * 3);
  uint32_t noise = 2463534242u + static_cast<uint32_t>(variant);
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < kWidth; ++x) {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      const int grain = static_cast<int>(noise & 31) - 16;
      row[x * 3] = static_cast<uint8_t>(std::clamp((x * 255 / kWidth + variant * 60) % 256 + grain, 0, 255));
      row[x * 3 + 1] = static_cast<uint8_t>(std::clamp(y * 255 / kHeight + grain, 0, 255));
      row[x * 3 + 2] = static_cast<uint8_t>(std::clamp(((x + y) / 40 % 2) * 120 + 60 + grain, 0, 255));
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

struct Album {
  fs::path folder;
  std::vector<fs::path> files;
  ~Album() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

const Album& album() {
  static const Album made = [] {
    Album a;
    a.folder = fs::temp_directory_path() / ("px_album_bench_" + std::to_string(::getpid()));
    fs::remove_all(a.folder);
    fs::create_directories(a.folder);
    std::vector<std::vector<uint8_t>> photos;
    for (int v = 0; v < kDistinctPhotos; ++v) photos.push_back(encodePhoto(v));
    for (int i = 0; i < kPhotos; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "IMG_%04d.jpg", i + 1);
      const fs::path path = a.folder / name;
      const std::vector<uint8_t>& photo = photos[static_cast<size_t>(i % kDistinctPhotos)];
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(photo.data()),
                                                  static_cast<std::streamsize>(photo.size()));
      a.files.push_back(path);
    }
    return a;
  }();
  return made;
}

// The library's groups, read on the main loop of `env`.
std::vector<std::shared_ptr<const kit::PhotoGroup>> readGroups(kit::testing::TestEnvironment& env,
                                                               kit::LinuxPhotoLibrary& library) {
  std::vector<std::shared_ptr<const kit::PhotoGroup>> groups;
  bool done = false;
  library.enumerateGroups(
      [&](std::shared_ptr<const kit::PhotoGroup> group) {
        if (group) {
          groups.push_back(std::move(group));
        } else {
          done = true;
        }
      },
      [&] { done = true; });
  while (!done) env.runUntilIdle();
  return groups;
}

// Every photo of the album as a thumbnail, or only the first screen's.
void albumThumbnails(benchmark::State& state, int count) {
  const Album& photos = album();
  kit::testing::TestEnvironment env;
  for (auto _ : state) {
    kit::LinuxPhotoLibrary library(photos.folder.string());  // a fresh library keeps no thumbnail
    const auto groups = readGroups(env, library);
    int made = 0;
    for (const auto& group : groups) {
      for (const auto& asset : group->assets()) {
        if (made == count) break;
        benchmark::DoNotOptimize(asset->thumbnail());
        ++made;
      }
    }
    if (made != count) state.SkipWithError("the album is short of photos");
  }
  state.counters["thumbnails"] = count;
}

void BM_AlbumThumbnails(benchmark::State& state) { albumThumbnails(state, kPhotos); }
BENCHMARK(BM_AlbumThumbnails)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

void BM_AlbumFirstScreen(benchmark::State& state) { albumThumbnails(state, kFirstScreenThumbnails); }
BENCHMARK(BM_AlbumFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(kIterations * 5);

// The same work with the libraries alone: decode at 1/8 (the scale whose
// shorter side still holds the 150-pixel thumbnail), then cairo scales the
// centre square to 150 x 150.
cairo_surface_t* plainThumbnail(const std::vector<char>& bytes) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&info, TRUE);
  info.scale_num = 1;
  info.scale_denom = 8;
  info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  const int width = static_cast<int>(info.output_width);
  const int height = static_cast<int>(info.output_height);
  cairo_surface_t* decoded = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  unsigned char* pixels = cairo_image_surface_get_data(decoded);
  const int stride = cairo_image_surface_get_stride(decoded);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[] = {pixels + static_cast<size_t>(info.output_scanline) * stride};
    jpeg_read_scanlines(&info, rows, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  cairo_surface_mark_dirty(decoded);

  constexpr int kSide = kit::LinuxPhotoLibrary::kThumbnailPixels;
  const int side = std::min(width, height);
  cairo_surface_t* thumbnail = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
  cairo_t* cr = cairo_create(thumbnail);
  cairo_scale(cr, static_cast<double>(kSide) / side, static_cast<double>(kSide) / side);
  cairo_set_source_surface(cr, decoded, -(width - side) / 2.0, -(height - side) / 2.0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);  // the app draws pictures so
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(decoded);
  return thumbnail;
}

void BM_PlainLibjpegCairoThumbnails(benchmark::State& state) {
  const Album& photos = album();
  for (auto _ : state) {
    for (const fs::path& path : photos.files) {
      std::ifstream file(path, std::ios::binary | std::ios::ate);
      std::vector<char> bytes(static_cast<size_t>(file.tellg()));
      file.seekg(0);
      file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      cairo_surface_t* thumbnail = plainThumbnail(bytes);
      benchmark::DoNotOptimize(thumbnail);
      cairo_surface_destroy(thumbnail);
    }
  }
  state.counters["thumbnails"] = kPhotos;
  double bytes = 0;
  for (const fs::path& path : photos.files) bytes += static_cast<double>(fs::file_size(path));
  state.counters["album_MB"] = bytes / 1e6;
}
BENCHMARK(BM_PlainLibjpegCairoThumbnails)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

}  // namespace
