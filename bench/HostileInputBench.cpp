// What hostile outside input costs the main loop and the app's end.
//
// BM_LongestMainLoopStall: the main loop's longest stall while a 4 MB answer
// of the map search server (on loopback) and an address book of 50,000
// people with a picture each arrive together, as the trip screens ask for
// them. A thread posts a beat to the main loop every 2 ms; the longest wait
// of a beat is the longest the loop could answer nothing (a tap, a frame,
// the alarm). Beside it, in the same run, the same two inputs handled as
// plain code does on the main thread: the answer parsed (nlohmann, through
// our Json) and the file read and parsed there, which is the stall it would
// be.
//
// BM_EndWhileWorkersAreBusy: how long the app's end (the context's teardown,
// which SIGTERM runs) takes while four worker tasks chew on one hostile
// input each: a contacts file with a small card and a 64 GB sparse tail, PNG
// tiles whose 256 x 256 header hides data inflating to a gigabyte, and a
// 7000 x 7000 picture as the camera's frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/base/MainQueue.h"
#include "kit/base/WorkerQueue.h"
#include "kit/gui/Image.h"
#include "kit/linux/LinuxAddressBook.h"
#include "kit/linux/LinuxCamera.h"
#include "kit/net/CurlHttpClient.h"
#include "kit/services/NetworkMapComponent.h"
#include "kit/services/OfflineMapComponent.h"
#include "kit/services/VCardReader.h"
#include "kit/testing/PngOfZeros.h"
#include "kit/testing/TestEnvironment.h"
#include "testsupport/PXFakeMapServer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPeople = 50'000;
// Which inputs arrive: both, or one alone to tell their parts apart.
constexpr int kBoth = 0;
constexpr int kSearchOnly = 1;
constexpr int kContactsOnly = 2;

std::string searchAnswer() {
  std::string answer = "[";
  for (int i = 0; answer.size() < (4u << 20) - 4096; ++i) {
    if (i > 0) answer += ",";
    answer += R"({"lat":"31.8404","lon":"117.2261","name":"天鹅湖)" + std::to_string(i) +
              R"(","display_name":"天鹅湖, 蜀山区, 合肥市, 安徽省, 中国","address":{"city":"合肥市"}})";
  }
  return answer + "]";
}

std::string addressBook() {
  std::string text;
  for (int i = 0; i < kPeople; ++i) {
    text += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:张;" + std::to_string(i) + ";;;\r\nTEL;TYPE=CELL:139" +
            std::to_string(10000000 + i) + "\r\nPHOTO;ENCODING=b;TYPE=JPEG:" + std::string(600, 'A') +
            "\r\nEND:VCARD\r\n";
  }
  return text;
}

struct Heard : kit::MapPoiSearchDelegate {
  void onGetPoiResult(kit::MapPoiSearch&, const kit::MapPoiResult& result, int) override {
    places = result.poiInfoList.size();
    answered = true;
  }
  size_t places = 0;
  bool answered = false;
  kit::WeakPtrFactory<Heard> weakFactory{this};
};

// Beats posted to the main loop from a thread of its own; the longest any
// of them waited.
class Heartbeat {
 public:
  Heartbeat()
      : thread_([this] {
          while (!stop_) {
            const Clock::time_point sent = Clock::now();
            kit::MainQueue::postFromAnyThread([this, sent] {
              const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent);
              longest_ = std::max(longest_, waited);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
        }) {}
  // Stops the beats; the caller then runs the loop once more.
  void stop() {
    stop_ = true;
    thread_.join();
  }
  double longestMs() const { return longest_.count() / 1000.0; }

 private:
  std::atomic<bool> stop_{false};
  std::chrono::microseconds longest_{0};
  std::thread thread_;
};

void BM_LongestMainLoopStall(benchmark::State& state) {
  const std::string answer = searchAnswer();
  const std::string book = addressBook();
  double longest = 0;
  double plain = 0;
  for (auto _ : state) {
    kit::testing::TestEnvironment env;
    PXFakeMapServer maps;
    maps.setSearchAnswer(answer);
    const std::string path = env.homePath() + "/contacts.vcf";
    kit::writeFileAtomically(path, book, 0600);
    kit::CurlHttpClient curl;
    kit::NetworkMapComponent::Config config;
    config.searchUrl = maps.baseUrl();
    config.userAgent = "tollan-bench/1.0";
    kit::NetworkMapComponent map(config, std::make_unique<kit::OfflineMapComponent>(), {}, curl);
    kit::LinuxAddressBook contacts(path);

    Heard heard;
    auto search = map.createPoiSearch();
    search->setDelegate(heard.weakFactory.weakPtr());
    size_t people = 0;
    std::vector<kit::AddressBookPerson> kept;  // as the screen keeps them
    Heartbeat beat;
    const bool searching = state.range(0) != kContactsOnly;
    const bool reading = state.range(0) != kSearchOnly;
    if (searching) search->poiSearchInCity({0, 10, "合肥市", "天鹅湖"});
    if (reading) contacts.requestAccess([&](bool) {
      kept = contacts.copyAllPeople();
      people = kept.size();
    });
    env.runUntil([&] { return (heard.answered || !searching) && (people > 0 || !reading); }, std::chrono::seconds(120));
    beat.stop();
    env.runUntilIdle();
    // The invitation screen takes the copy above on the main loop and sorts
    // it on the worker queue, so the heartbeat already saw all it does there.
    kept.clear();
    if ((searching && heard.places != 10) || (reading && people != static_cast<size_t>(kPeople))) {
      state.SkipWithError("an answer is missing");
    }
    longest = std::max(longest, beat.longestMs());

    // The same inputs handled on the main thread.
    const Clock::time_point start = Clock::now();
    std::optional<kit::Value> parsed = searching ? kit::Json::parse(answer) : std::nullopt;
    benchmark::DoNotOptimize(parsed);
    std::vector<kit::AddressBookPerson> read =
        reading ? kit::VCardReader::read(*kit::readFile(path), nullptr) : std::vector<kit::AddressBookPerson>{};
    benchmark::DoNotOptimize(read);
    parsed.reset();
    read.clear();
    plain = std::max(plain, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  state.counters["longest_stall_ms"] = longest;
  state.counters["on_main_thread_ms"] = plain;
}
BENCHMARK(BM_LongestMainLoopStall)
    ->ArgName("inputs")
    ->Arg(kBoth)
    ->Arg(kSearchOnly)
    ->Arg(kContactsOnly)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Inputs made once, in a folder of their own (not the context's home, whose
// removal is no part of the end).
struct HostileFiles {
  HostileFiles() {
    char pattern[] = "/tmp/tollan-hostile-XXXXXX";
    folder = ::mkdtemp(pattern);
    contacts = folder + "/contacts.vcf";
    kit::writeFileAtomically(contacts, "BEGIN:VCARD\nN:Li;Lei;;;\nTEL:139 0000 1111\nEND:VCARD\n", 0600);
    if (::truncate(contacts.c_str(), off_t{64} << 30) != 0) contacts.clear();
    camera = folder + "/camera";
    kit::makeDirectories(camera);
    kit::Bitmap picture(7000, 7000);
    for (int y = 0; y < picture.height; y += 7) {
      for (int x = 0; x < picture.width; x += 5) picture.setPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x * y));
    }
    const std::vector<uint8_t> jpeg = kit::ImageCodec::encodeJpeg(picture, 90);
    kit::writeFileAtomically(camera + "/frame.jpg", std::string(jpeg.begin(), jpeg.end()), 0600);
    tileBomb = kit::testing::pngOfZeros(256, 256, /*interlaced=*/false, size_t{1} << 30);
  }
  ~HostileFiles() { kit::removeTree(folder); }

  std::string folder;
  std::string contacts;
  std::string camera;
  std::vector<uint8_t> tileBomb;
};

constexpr int kSparseContacts = 0;
constexpr int kTileBombs = 1;
constexpr int kHugePicture = 2;

void BM_EndWhileWorkersAreBusy(benchmark::State& state) {
  static HostileFiles files;
  double longest = 0;
  for (auto _ : state) {
    std::optional<kit::testing::TestEnvironment> env(std::in_place);
    std::vector<std::unique_ptr<kit::LinuxAddressBook>> books;
    std::vector<std::unique_ptr<kit::LinuxCamera>> cameras;
    std::atomic<int> started{0};
    for (int i = 0; i < 4; ++i) {
      switch (state.range(0)) {
        case kSparseContacts:
          books.push_back(std::make_unique<kit::LinuxAddressBook>(files.contacts));
          books.back()->requestAccess([](bool) {});
          break;
        case kTileBombs:
          // What the tile cache does with a tile the server sent.
          kit::WorkerQueue::post([&started, &bomb = files.tileBomb] {
            ++started;
            benchmark::DoNotOptimize(kit::Image::decode(bomb));
          });
          break;
        case kHugePicture:
          cameras.push_back(std::make_unique<kit::LinuxCamera>(files.camera));
          cameras.back()->currentFrame();
          break;
      }
    }
    // Let the tasks get going, then end.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Clock::time_point start = Clock::now();
    env.reset();
    longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    books.clear();
    cameras.clear();
  }
  state.counters["end_ms"] = longest;
}
BENCHMARK(BM_EndWhileWorkersAreBusy)
    ->ArgName("input")
    ->Arg(kSparseContacts)
    ->Arg(kTileBombs)
    ->Arg(kHugePicture)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
