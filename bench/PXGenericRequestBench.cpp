// 1,000 GETs on loopback through PXGenericRequest (identity headers,
// signature, envelope, record mapping, callback on the main loop) beside plain
// libcurl with an nlohmann parse against the same server in the same run:
// one request at a time (a reused easy handle), and 8 at once (a multi handle
// with 8 reused easy handles), as the home screen sends its loads together.
// Time is wall time; CPU is the whole process's (network thread and the
// in-process server included, on both sides). Then a retry-queue pass
// replaying 1,000 archived requests.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/model/PXUser.h"
#include "core/net/PXFastServiceRequest.h"
#include "core/net/PXGenericRequest.h"
#include "core/storage/PXLiteStorage.h"
#include "core/system/PXFastServiceNetWorkState.h"
#include "kit/base/RunLoop.h"
#include "kit/net/testing/FakeReachability.h"
#include "kit/testing/TestEnvironment.h"
#include "testsupport/PXFakeAppServer.h"

namespace {

constexpr int kRequests = 1'000;
constexpr char kPath[] = "user/info";
constexpr int kInFlight = 8;

// The environment, a signed-in client with a device id, and the server
// answering one user record.
struct Setup {
  Setup() {
    kit::testing::FakeReachabilityProvider::install();
    server.stopWakingOnArrival();
    PXFastServiceNetWorkState::sharedInstance().addNetWorkListener();
    PXLiteStorage& store = PXLiteStorage::sharedInstance();
    store.setDomain_server(server.baseUrl());
    store.setUser_id("L1001");
    store.setToken("0123456789abcdef");
    store.setUdid("device-1");
    server.reply(kPath, PXFakeAppServer::Reply::envelope(
                            0, "", kit::Value{{"user_id", "L1001"}, {"user_name", "张三"},
                                              {"user_phone", "13800000000"},
                                              {"avatar", "http://img.example/a.png"}, {"gender", 1}}));
  }
  kit::testing::TestEnvironment env;
  PXFakeAppServer server;
};

void BM_GenericRequestGet(benchmark::State& state) {
  Setup setup;
  const PXRecordClass clz = PXRecordClass::of<PXUser>("PXUser");
  int64_t mapped = 0;
  for (auto _ : state) {
    auto request = PXGenericRequest::create(kPath, PXParams{{"sid", 15}}, nullptr, clz);
    bool done = false;
    request->onComplete = [&](const PXResult& result, int code, const std::string&) {
      done = true;
      if (code == 0 && result.recordAs<PXUser>() && result.recordAs<PXUser>()->gender == 1) ++mapped;
    };
    request->doGet();
    if (!setup.env.runUntil([&] { return done; })) state.SkipWithError("no reply");
  }
  if (mapped != state.iterations()) state.SkipWithError("replies were not mapped");
}
BENCHMARK(BM_GenericRequestGet)
    ->Iterations(kRequests)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

// Each iteration sends 8 requests at once and waits for all 8 outcomes.
void BM_GenericRequestGet8InFlight(benchmark::State& state) {
  Setup setup;
  const PXRecordClass clz = PXRecordClass::of<PXUser>("PXUser");
  int64_t mapped = 0;
  std::vector<std::unique_ptr<PXGenericRequest>> requests(kInFlight);
  for (auto _ : state) {
    int done = 0;
    for (std::unique_ptr<PXGenericRequest>& request : requests) {
      request = PXGenericRequest::create(kPath, PXParams{{"sid", 15}}, nullptr, clz);
      request->onComplete = [&](const PXResult& result, int code, const std::string&) {
        ++done;
        if (code == 0 && result.recordAs<PXUser>() && result.recordAs<PXUser>()->gender == 1) ++mapped;
      };
      request->doGet();
    }
    if (!setup.env.runUntil([&] { return done == kInFlight; })) state.SkipWithError("no reply");
  }
  if (mapped != state.iterations() * kInFlight) state.SkipWithError("replies were not mapped");
  state.SetItemsProcessed(state.iterations() * kInFlight);
}
BENCHMARK(BM_GenericRequestGet8InFlight)
    ->Iterations(kRequests / kInFlight)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

size_t collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// A plain easy handle for the request layer's address and header lines,
// collecting the body into `body`.
struct PlainEasy {
  PlainEasy() {
    auto http = PXGenericRequest::create(kPath, PXParams{{"sid", 15}})->buildHttpRequest();
    for (const kit::HttpHeader& header : http->headers) {
      headers = curl_slist_append(headers, (header.name + (header.value.empty() ? ";" : ": " + header.value)).c_str());
    }
    curl_easy_setopt(easy, CURLOPT_URL, http->url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  }
  ~PlainEasy() {
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
  }
  PlainEasy(const PlainEasy&) = delete;
  PlainEasy& operator=(const PlainEasy&) = delete;

  bool parsedReply() const {
    const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
    return reply.is_object() && reply["data"]["gender"] == 1;
  }

  CURL* easy = curl_easy_init();
  curl_slist* headers = nullptr;
  std::string body;
};

void BM_PlainCurlGet(benchmark::State& state) {
  Setup setup;
  PlainEasy plain;
  int64_t parsed = 0;
  for (auto _ : state) {
    plain.body.clear();
    if (curl_easy_perform(plain.easy) != CURLE_OK) state.SkipWithError("no reply");
    if (plain.parsedReply()) ++parsed;
  }
  if (parsed != state.iterations()) state.SkipWithError("replies were not parsed");
}
BENCHMARK(BM_PlainCurlGet)->Iterations(kRequests)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_PlainCurlMultiGet8InFlight(benchmark::State& state) {
  Setup setup;
  std::vector<std::unique_ptr<PlainEasy>> transfers;
  for (int i = 0; i < kInFlight; ++i) transfers.push_back(std::make_unique<PlainEasy>());
  CURLM* multi = curl_multi_init();
  int64_t parsed = 0;
  for (auto _ : state) {
    for (const std::unique_ptr<PlainEasy>& transfer : transfers) {
      transfer->body.clear();
      curl_multi_add_handle(multi, transfer->easy);
    }
    int running = kInFlight;
    while (running > 0) {
      curl_multi_perform(multi, &running);
      if (running > 0) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      if (message->data.result != CURLE_OK) state.SkipWithError("no reply");
      curl_multi_remove_handle(multi, message->easy_handle);
    }
    for (const std::unique_ptr<PlainEasy>& transfer : transfers) {
      if (transfer->parsedReply()) ++parsed;
    }
  }
  curl_multi_cleanup(multi);
  if (parsed != state.iterations() * kInFlight) state.SkipWithError("replies were not parsed");
  state.SetItemsProcessed(state.iterations() * kInFlight);
}
BENCHMARK(BM_PlainCurlMultiGet8InFlight)
    ->Iterations(kRequests / kInFlight)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

// One pass over 1,000 archives of level 0 (no waits), each replayed
// synchronously and its outcome awaited before the next.
void BM_RetryQueueReplay(benchmark::State& state) {
  Setup setup;
  PXFastServiceRequest& queue = PXFastServiceRequest::sharedInstance();
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kRequests; ++i) {
      auto request = PXGenericRequest::create(kPath, PXParams{{"sid", i}});
      queue.cacheFailedRequest(*request, 0);
    }
    const size_t before = setup.server.requestCount(kPath);
    state.ResumeTiming();

    std::atomic<bool> ended{false};
    std::thread pass([&] {
      queue.checkAndRestoreFailedRequest();
      ended = true;
      kit::RunLoop::postToMainFromAnyThread([] {});  // wakes runUntil()
    });
    setup.env.runUntil([&] { return ended.load(); }, std::chrono::minutes(5));
    pass.join();

    state.PauseTiming();
    if (setup.server.requestCount(kPath) - before != kRequests) state.SkipWithError("not every archive was sent");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_RetryQueueReplay)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
