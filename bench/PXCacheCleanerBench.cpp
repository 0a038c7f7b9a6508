// The settings screen's cache-size walk beside a plain recursive directory
// walk summing file sizes, over the same 10,000 files in nested folders.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "account/PXCacheCleaner.h"

namespace fs = std::filesystem;

namespace {

// 10 top folders x 10 sub-folders x 100 files of 1 to 100 bytes.
// Removes the tree when the program ends.
struct Tree {
  fs::path path;
  ~Tree() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

const fs::path& tree() {
  static const Tree root{[] {
    fs::path path = fs::temp_directory_path() / ("px_cache_bench_" + std::to_string(::getpid()));
    fs::remove_all(path);
    int n = 0;
    for (int a = 0; a < 10; ++a) {
      for (int b = 0; b < 10; ++b) {
        const fs::path folder = path / std::to_string(a) / std::to_string(b);
        fs::create_directories(folder);
        for (int c = 0; c < 100; ++c) {
          std::ofstream(folder / (std::to_string(c) + ".bin")) << std::string(1 + n++ % 100, 'x');
        }
      }
    }
    return path;
  }()};
  return root.path;
}

void BM_CacheSizeWalk(benchmark::State& state) {
  const PXCacheCleaner cleaner({tree().string()}, {});
  for (auto _ : state) benchmark::DoNotOptimize(cleaner.cacheSize());
}
BENCHMARK(BM_CacheSizeWalk)->Unit(benchmark::kMillisecond);

void BM_PlainRecursiveWalk(benchmark::State& state) {
  for (auto _ : state) {
    double total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(tree(), ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file(ec)) total += static_cast<double>(it->file_size(ec));
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_PlainRecursiveWalk)->Unit(benchmark::kMillisecond);

}  // namespace
