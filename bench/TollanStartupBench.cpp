// Start-up to the first screen drawn, whole process: `tollan --screenshot` of a
// fresh home beside a plain cairo + pango program that draws a frame like the
// home screen's (its icons from the bundle, its texts in the same font) and
// saves it as a PNG, in the same run. Neither opens a window. Each iteration
// starts a new process; the peak resident memory of the last one is reported
// as a counter (kB). Both run with the environment of the benchmark (its font
// configuration included).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kit/base/Files.h"

extern char** environ;

namespace {

// Runs the program to its end; its peak resident memory in kB, or -1 when it failed.
long runProcess(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

std::string tempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tollan-bench-XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

void BM_TollanFirstScreen(benchmark::State& state) {
  const std::string root = tempFolder();
  long rss = 0;
  int run = 0;
  for (auto _ : state) {
    const std::string home = root + "/home" + std::to_string(run++);
    rss = runProcess({TOLLAN_BINARY, "--home", home, "--screenshot", root + "/first.png"});
    if (rss < 0) state.SkipWithError("tollan --screenshot failed");
    state.PauseTiming();
    kit::removeTree(home);
    state.ResumeTiming();
  }
  state.counters["peak_rss_kB"] = static_cast<double>(rss);
  kit::removeTree(root);
}
BENCHMARK(BM_TollanFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainFirstFrame(benchmark::State& state) {
  const std::string root = tempFolder();
  long rss = 0;
  for (auto _ : state) {
    rss = runProcess({PLAIN_FRAME_BINARY, BUNDLE_IMAGES, root + "/first.png"});
    if (rss < 0) state.SkipWithError("the plain cairo + pango program failed");
  }
  state.counters["peak_rss_kB"] = static_cast<double>(rss);
  kit::removeTree(root);
}
BENCHMARK(BM_PlainFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
