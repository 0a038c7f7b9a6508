// Start-up to the first screen drawn, whole process: `tollan --screenshot` of a
// fresh home beside a plain cairo + pango program that draws the same picture,
// the launch guide's first page (its photo from the bundle, its texts in the
// same font), and saves it as a PNG, in the same run. The guide is the first
// frame whose drawing needs no server: a returning user's home waits for the
// server's replies before its picture is taken. Neither side opens a window
// or starts an SDL video driver. Each iteration starts a new process; the
// peak resident memory of the last one is reported as a counter (kB), and the
// CPU time (user + system) of the children beside the wall time, since the
// machine is shared. Both run with the environment of the benchmark (its font
// configuration included). Last, how soon `tollan --headless` ends on SIGTERM
// on a machine with hostile outside files.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/base/Files.h"
#include "kit/linux/testing/ChildProcess.h"

extern char** environ;

namespace {

struct Run {
  long peakRssKb = -1;  // -1: the program failed
  double cpuMs = 0;     // user + system
};

double milliseconds(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

// Runs the program to its end.
Run runProcess(std::vector<std::string> args) {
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
  if (spawned != 0) return {};
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return {usage.ru_maxrss, milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime)};
}

void report(benchmark::State& state, const Run& last, double cpuMs) {
  state.counters["peak_rss_kB"] = static_cast<double>(last.peakRssKb);
  state.counters["cpu_ms"] = state.iterations() ? cpuMs / static_cast<double>(state.iterations()) : 0;
}

std::string tempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tollan-bench-XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

void BM_TollanFirstScreen(benchmark::State& state) {
  const std::string root = tempFolder();
  Run last;
  double cpuMs = 0;
  int run = 0;
  for (auto _ : state) {
    const std::string home = root + "/home" + std::to_string(run++);
    last = runProcess({TOLLAN_BINARY, "--home", home, "--screenshot", root + "/first.png"});
    if (last.peakRssKb < 0) state.SkipWithError("tollan --screenshot failed");
    cpuMs += last.cpuMs;
    state.PauseTiming();
    kit::removeTree(home);
    state.ResumeTiming();
  }
  report(state, last, cpuMs);
  kit::removeTree(root);
}
BENCHMARK(BM_TollanFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainFirstFrame(benchmark::State& state) {
  const std::string root = tempFolder();
  Run last;
  double cpuMs = 0;
  for (auto _ : state) {
    last = runProcess({PLAIN_FRAME_BINARY, BUNDLE_IMAGES, root + "/first.png"});
    if (last.peakRssKb < 0) state.SkipWithError("the plain cairo + pango program failed");
    cpuMs += last.cpuMs;
  }
  report(state, last, cpuMs);
  kit::removeTree(root);
}
BENCHMARK(BM_PlainFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// From SIGTERM to the exit of `tollan --headless` whose first page is up, on a
// machine with a pipe as the contacts file and, under picture names in the
// album and camera folder, a pipe, a link to /dev/zero and a 3 GB sparse
// file. Only the end is timed; the slowest of the runs is a counter.
void BM_TollanSigtermWithHostileFiles(benchmark::State& state) {
  const std::string root = tempFolder();
  const std::string pictures = root + "/pictures";
  const std::string contacts = root + "/contacts.vcf";
  if (!kit::makeDirectories(pictures) || ::mkfifo((pictures + "/x.jpg").c_str(), 0600) != 0 ||
      ::symlink("/dev/zero", (pictures + "/zero.jpg").c_str()) != 0 || ::mkfifo(contacts.c_str(), 0600) != 0) {
    state.SkipWithError("cannot make the hostile files");
  }
  const int hugeFd = ::open((pictures + "/huge.jpg").c_str(), O_CREAT | O_WRONLY, 0600);
  if (hugeFd < 0 || ::ftruncate(hugeFd, off_t{3} << 30) != 0) state.SkipWithError("cannot make the 3 GB file");
  if (hugeFd >= 0) ::close(hugeFd);
  double slowest = 0;
  int run = 0;
  for (auto _ : state) {
    const std::string home = root + "/home" + std::to_string(run++);
    kit::testing::ChildProcess app(TOLLAN_BINARY, {"--headless", "--home", home, "--domain", "http://127.0.0.1:9",
                                                   "--contacts", contacts, "--album", pictures, "--camera", pictures});
    if (!app.waitForLine("first page:", std::chrono::seconds(60))) {
      state.SkipWithError("tollan did not show its first page");
      break;
    }
    const auto signalled = std::chrono::steady_clock::now();
    app.sendSignal(SIGTERM);
    const std::optional<int> code = app.waitForExit(std::chrono::seconds(60));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    if (code != 0) {
      state.SkipWithError("tollan did not end cleanly on SIGTERM");
      break;
    }
    state.SetIterationTime(seconds);
    slowest = std::max(slowest, seconds);
    kit::removeTree(home);
  }
  state.counters["slowest_ms"] = slowest * 1000;
  kit::removeTree(root);
}
BENCHMARK(BM_TollanSigtermWithHostileFiles)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
