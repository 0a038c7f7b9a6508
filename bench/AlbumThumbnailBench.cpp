// Opening an album folder of 200 photos of 4000 x 3000 into thumbnails: the
// album path (the Linux photo library: reading the folder into groups, then
// each asset's thumbnail, the centre square of a reduced JPEG decode) beside
// plain libjpeg-turbo decoding at the same reduced scale and cairo scaling the
// centre square, in the same run. The first screen of the album is the groups
// read and the thumbnails one 320 x 568 screen shows: made one after another
// on the main thread, or asked for as the grid asks (made on the worker
// queue), where the figure is the main thread's busy time and `all_shown_ms`
// the time until the last of them arrived; the argument 1 gives every photo
// an EXIF thumbnail of 320 x 240.
//
// The photos are made when the program starts, in a temporary folder that is
// removed when it ends. Each figure is a few iterations, so a run stays short.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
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
#include "kit/linux/testing/ExifJpeg.h"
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
std::vector<uint8_t> encodePhoto(int variant, int width = kWidth, int height = kHeight, int quality = 90) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  uint32_t noise = 2463534242u + static_cast<uint32_t>(variant);
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < width; ++x) {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      const int grain = static_cast<int>(noise & 31) - 16;
      const int cell = 40 * width / kWidth + 1;
      row[x * 3] = static_cast<uint8_t>(std::clamp((x * 255 / width + variant * 60) % 256 + grain, 0, 255));
      row[x * 3 + 1] = static_cast<uint8_t>(std::clamp(y * 255 / height + grain, 0, 255));
      row[x * 3 + 2] = static_cast<uint8_t>(std::clamp(((x + y) / cell % 2) * 120 + 60 + grain, 0, 255));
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

Album makeAlbum(bool exif) {
  Album a;
  a.folder = fs::temp_directory_path() /
             ("px_album_bench_" + std::to_string(::getpid()) + (exif ? "_exif" : ""));
  fs::remove_all(a.folder);
  fs::create_directories(a.folder);
  std::vector<std::vector<uint8_t>> photos;
  for (int v = 0; v < kDistinctPhotos; ++v) {
    std::vector<uint8_t> photo = encodePhoto(v);
    if (exif) photo = kit::testing::withExifThumbnail(photo, encodePhoto(v, 320, 240, 75));
    photos.push_back(std::move(photo));
  }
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
}

const Album& album(bool exif = false) {
  static const Album plain = makeAlbum(false);
  if (!exif) return plain;
  static const Album withExif = makeAlbum(true);
  return withExif;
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

// Every photo of the album as a thumbnail, or only the first screen's, one
// after another on the main thread.
void albumThumbnails(benchmark::State& state, int count, bool exif = false) {
  const Album& photos = album(exif);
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

void BM_AlbumFirstScreen(benchmark::State& state) {
  albumThumbnails(state, kFirstScreenThumbnails, state.range(0) != 0);
}
BENCHMARK(BM_AlbumFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(kIterations * 5)->Arg(0)->Arg(1);

// The first screen as the grid asks for it: the main thread reads the groups
// and asks for 24 thumbnails, then takes each in as it comes.
void BM_AlbumFirstScreenOnWorkers(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const Album& photos = album(state.range(0) != 0);
  kit::testing::TestEnvironment env;
  double allShown = 0;
  for (auto _ : state) {
    kit::LinuxPhotoLibrary library(photos.folder.string());  // a fresh library keeps no thumbnail
    const Clock::time_point start = Clock::now();
    const auto groups = readGroups(env, library);
    int shown = 0;
    Clock::duration busy{};
    const auto& assets = groups.at(0)->assets();
    for (int i = 0; i < kFirstScreenThumbnails; ++i) {
      assets.at(static_cast<size_t>(i))->requestThumbnail([&](const kit::Image& thumbnail) {
        const Clock::time_point at = Clock::now();
        benchmark::DoNotOptimize(thumbnail);
        ++shown;
        busy += Clock::now() - at;
      });
    }
    busy += Clock::now() - start;
    env.runUntil([&] { return shown == kFirstScreenThumbnails; });
    allShown += std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(std::chrono::duration<double>(busy).count());
  }
  state.counters["all_shown_ms"] = allShown * 1000 / static_cast<double>(state.iterations());
  state.counters["thumbnails"] = kFirstScreenThumbnails;
}
BENCHMARK(BM_AlbumFirstScreenOnWorkers)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kIterations * 5)
    ->Arg(0)
    ->Arg(1);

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

// One photo read whole from its file and made a thumbnail, as the plain path does it.
void plainThumbnailOfFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  std::vector<char> bytes(static_cast<size_t>(file.tellg()));
  file.seekg(0);
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  cairo_surface_t* thumbnail = plainThumbnail(bytes);
  benchmark::DoNotOptimize(thumbnail);
  cairo_surface_destroy(thumbnail);
}

void BM_PlainLibjpegCairoThumbnails(benchmark::State& state) {
  const Album& photos = album();
  for (auto _ : state) {
    for (const fs::path& path : photos.files) plainThumbnailOfFile(path);
  }
  state.counters["thumbnails"] = kPhotos;
  double bytes = 0;
  for (const fs::path& path : photos.files) bytes += static_cast<double>(fs::file_size(path));
  state.counters["album_MB"] = bytes / 1e6;
}
BENCHMARK(BM_PlainLibjpegCairoThumbnails)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

// The plain decode of the first screen's 24, one after another.
void BM_PlainFirstScreenOneCore(benchmark::State& state) {
  const Album& photos = album();
  for (auto _ : state) {
    for (int i = 0; i < kFirstScreenThumbnails; ++i) {
      plainThumbnailOfFile(photos.files[static_cast<size_t>(i)]);
    }
  }
  state.counters["thumbnails"] = kFirstScreenThumbnails;
}
BENCHMARK(BM_PlainFirstScreenOneCore)->Unit(benchmark::kMillisecond)->Iterations(kIterations * 2);

}  // namespace
