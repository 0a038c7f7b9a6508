#include "kit/net/CurlHttpClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "kit/base/Files.h"
#include "kit/base/WorkerQueue.h"
#include "kit/testing/TestEnvironment.h"
#include "testsupport/PXFakeAppServer.h"
#include "testsupport/PXRawHttpRecorder.h"

namespace kit {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using namespace std::chrono_literals;

TEST(CurlHttpClientTest, HeaderLinesKeepOrderAndWriteEmptyValuesWithASemicolon) {
  struct Case {
    const char* name;
    std::vector<HttpHeader> headers;
    std::vector<std::string> expected;
  };
  const Case kCases[] = {
      {"order kept", {{"User-Agent", "ua"}, {"pid", "appstore"}, {"nettype", "WIFI"}},
       {"User-Agent: ua", "pid: appstore", "nettype: WIFI"}},
      {"empty value", {{"pid", "appstore"}, {"nettype", ""}}, {"pid: appstore", "nettype;"}},
      {"line breaks removed", {{"token", "a\r\nX-Evil: 1"}}, {"token: aX-Evil: 1"}},
      {"bad names dropped", {{"", "x"}, {"a:b", "x"}, {"a;b", "x"}, {"ok", "1"}}, {"ok: 1"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CurlHttpClient::headerLines(c.headers), c.expected);
  }
}

class CurlHttpClientServerTest : public ::testing::Test {
 protected:
  // Starts `request` and runs the loop until its outcome arrives.
  HttpResponse fetch(HttpRequest request) {
    std::optional<HttpResponse> outcome;
    auto transfer = client_.start(std::move(request), {[&](HttpResponse r) { outcome = std::move(r); }, nullptr});
    EXPECT_TRUE(env_.runUntil([&] { return outcome.has_value(); }));
    return outcome.value_or(HttpResponse());
  }
  HttpRequest get(const std::string& path) {
    HttpRequest request;
    request.url = server_.baseUrl() + path;
    return request;
  }
  std::string pathInHome(const std::string& name) { return joinPath(env_.homePath(), name); }
  // Whether a download left a part file in the home folder.
  bool partFileLeft() const {
    for (const auto& entry : std::filesystem::directory_iterator(env_.homePath())) {
      if (entry.path().extension() == ".part") return true;
    }
    return false;
  }

  testing::TestEnvironment env_;
  PXFakeAppServer server_;
  CurlHttpClient client_;
};

TEST_F(CurlHttpClientServerTest, GetSendsUrlAndHeadersAndAnswersOnTheMainLoop) {
  server_.reply("fraud/phone/result", R"({"error":0})");
  HttpRequest request = get("fraud/phone/result?sid=15&q=%E4%BD%A0%20x");
  request.headers = {{"User-Agent", "tollan 2.1.4"}, {"pid", "appstore"}, {"nettype", ""}};
  std::vector<std::string> handed;
  client_.setHeaderObserverForTesting([&](const std::vector<std::string>& lines) { handed = lines; });

  const HttpResponse response = fetch(request);

  EXPECT_TRUE(response.succeeded) << response.error;
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, R"({"error":0})");
  EXPECT_THAT(handed, ElementsAre("User-Agent: tollan 2.1.4", "pid: appstore", "nettype;"));
  const PXFakeAppServer::Request seen = server_.lastRequest("fraud/phone/result");
  EXPECT_EQ(seen.method, "GET");
  EXPECT_THAT(seen.queryParams, ElementsAre(Pair("sid", "15"), Pair("q", "你 x")));
  EXPECT_EQ(seen.header("User-Agent"), "tollan 2.1.4");
  // The server library drops headers without a value; the wire test below sees it.
}

TEST_F(CurlHttpClientServerTest, HeadersGoOnTheWireInTheGivenOrder) {
  PXRawHttpRecorder recorder;
  HttpRequest request;
  request.url = recorder.baseUrl() + "a";
  request.headers = {{"User-Agent", "ua"}, {"pid", "appstore"}, {"uid", "7"}, {"nettype", ""}};
  fetch(request);
  std::vector<std::string> ours;
  for (const std::string& line : recorder.headerLines(0)) {
    for (const char* name : {"User-Agent:", "pid:", "uid:", "nettype:"}) {
      if (line.starts_with(name)) ours.push_back(line);
    }
  }
  EXPECT_THAT(ours, ElementsAre("User-Agent: ua", "pid: appstore", "uid: 7", "nettype:"));
}

TEST_F(CurlHttpClientServerTest, PostsAnUrlEncodedFormInOrder) {
  server_.reply("common/smscode", R"({"error":0})");
  HttpRequest request = get("common/smscode");
  request.method = HttpMethod::kPost;
  request.formFields = {{"phone_number", "13800138000"}, {"pos", R"({"lat":1.5,"n":"a&b=c+d"})"}, {"名", "值 %"}};
  EXPECT_TRUE(fetch(request).succeeded);
  const PXFakeAppServer::Request seen = server_.lastRequest("common/smscode");
  EXPECT_EQ(seen.method, "POST");
  EXPECT_THAT(seen.form, ElementsAre(Pair("phone_number", "13800138000"), Pair("pos", R"({"lat":1.5,"n":"a&b=c+d"})"),
                                     Pair("名", "值 %")));
  EXPECT_THAT(seen.header("Content-Type"), ::testing::StartsWith("application/x-www-form-urlencoded"));
}

TEST_F(CurlHttpClientServerTest, PostsMultipartFieldsFilesAndData) {
  server_.reply("upload", R"({"error":0})");
  const std::string photo = pathInHome("photo.JPG");
  ASSERT_TRUE(writeFileAtomically(photo, "jpeg bytes"));
  HttpRequest request = get("upload");
  request.method = HttpMethod::kPost;
  request.formFields = {{"move_id", "12"}};
  request.parts = {HttpPart::file("img1", photo), HttpPart::bytes("img2", {'a', 0, 'b'})};
  ASSERT_TRUE(fetch(request).succeeded);

  const PXFakeAppServer::Request seen = server_.lastRequest("upload");
  EXPECT_THAT(seen.form, ElementsAre(Pair("move_id", "12")));
  ASSERT_EQ(seen.parts.size(), 2u);
  const PXFakeAppServer::Part* file = seen.part("img1");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->fileName, "photo.JPG");
  EXPECT_EQ(file->contentType, "image/jpeg");
  EXPECT_EQ(file->content, "jpeg bytes");
  const PXFakeAppServer::Part* data = seen.part("img2");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->fileName, "file");
  EXPECT_EQ(data->contentType, "application/octet-stream");
  EXPECT_EQ(data->content, std::string("a\0b", 3));
}

TEST_F(CurlHttpClientServerTest, TransportFailuresAreReportedWithADescription) {
  server_.reply("missing-file", R"({"error":0})");
  server_.reply("reset", PXFakeAppServer::Reply::reset());
  server_.reply("cut", PXFakeAppServer::Reply::truncated(R"({"error":0,"message":"a long enough body"})"));

  HttpRequest upload = get("missing-file");
  upload.method = HttpMethod::kPost;
  upload.parts = {HttpPart::file("f", pathInHome("nowhere.amr"))};
  for (HttpRequest request : {upload, get("reset"), get("cut")}) {
    SCOPED_TRACE(request.url);
    const HttpResponse response = fetch(request);
    EXPECT_FALSE(response.succeeded);
    EXPECT_FALSE(response.error.empty());
  }
  EXPECT_EQ(server_.requestCount("missing-file"), 0u);

  HttpRequest closed;
  closed.url = "http://127.0.0.1:1/";
  EXPECT_FALSE(fetch(closed).succeeded);
}

// The unconfigured app's servers are placeholders under ".invalid": they fail at
// once, and no resolver or proxy ever hears their names.
TEST_F(CurlHttpClientServerTest, ReservedInvalidNamesFailWithoutALookup) {
  for (const char* url : {"https://api.tollan.invalid/v2/news", "http://Test.Tollan.INVALID./x", "http://invalid/"}) {
    SCOPED_TRACE(url);
    HttpRequest request;
    request.url = url;
    const HttpResponse response = fetch(request);
    EXPECT_FALSE(response.succeeded);
    EXPECT_THAT(response.error, ::testing::HasSubstr("never looked up"));
    EXPECT_TRUE(client_.send(request, 20s).error.ends_with("never looked up)"));
  }
  HttpRequest lookalike;
  lookalike.url = server_.baseUrl() + "invalid";
  server_.reply("invalid", R"({"error":0})");
  EXPECT_TRUE(fetch(lookalike).succeeded) << "only the host counts";
}

TEST_F(CurlHttpClientServerTest, ErrorStatusesAreAnswersExceptForDownloads) {
  server_.reply("boom", R"({"error":500})", 500);
  const HttpResponse response = fetch(get("boom"));
  EXPECT_TRUE(response.succeeded);
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.body, R"({"error":500})");
}

TEST_F(CurlHttpClientServerTest, ABodyOverTheCallersLimitFails) {
  server_.reply("big", PXFakeAppServer::Reply::raw(std::string(5000, 'x'), "text/plain"));
  struct Case {
    const char* name;
    size_t limit;
    bool download;
    bool succeeds;
  };
  const Case kCases[] = {
      {"at the limit", 5000, false, true},
      {"over the limit", 4999, false, false},
      {"a download over the limit", 4999, true, false},
      {"no limit of its own", 0, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HttpRequest request = get("big");
    request.maxBodyBytes = c.limit;
    if (c.download) request.downloadPath = pathInHome("big.bin");
    const HttpResponse response = fetch(request);
    EXPECT_EQ(response.succeeded, c.succeeds) << response.error;
    if (!c.succeeds) {
      EXPECT_EQ(response.error, "The reply is too large");
      EXPECT_TRUE(response.body.empty());
    }
    if (c.download) {
      EXPECT_FALSE(fileExists(request.downloadPath));
      EXPECT_FALSE(partFileLeft());
    }
  }
}

TEST_F(CurlHttpClientServerTest, ReportsTheHeadersOfTheFinalResponse) {
  PXFakeAppServer::Reply redirect = PXFakeAppServer::Reply::raw("", "text/plain", 302);
  redirect.headers = {{"Location", "/tile.png"}, {"ETag", "\"old\""}};
  server_.reply("moved.png", redirect);
  PXFakeAppServer::Reply tile = PXFakeAppServer::Reply::raw("png", "image/png");
  tile.headers = {{"ETag", "\"t1\""}, {"Cache-Control", "max-age=600"}};
  server_.reply("tile.png", tile);
  const HttpResponse response = fetch(get("moved.png"));
  ASSERT_TRUE(response.succeeded);
  EXPECT_EQ(response.header("etag"), "\"t1\"");
  EXPECT_EQ(response.header("CACHE-CONTROL"), "max-age=600");
  EXPECT_EQ(response.header("Location"), "");
  EXPECT_EQ(response.header("Content-Type"), "image/png");
}

TEST_F(CurlHttpClientServerTest, DownloadsRenameTheFileOnlyWhenComplete) {
  server_.reply("voice.amr", PXFakeAppServer::Reply::raw("#!AMR\n1234", "audio/amr"));
  server_.reply("gone.amr", PXFakeAppServer::Reply::raw("<html>not found</html>", "text/html", 404));
  server_.reply("cut.amr", PXFakeAppServer::Reply::truncated("#!AMR\n123456789"));
  server_.replyOnce("moved.amr", [] {
    PXFakeAppServer::Reply redirect = PXFakeAppServer::Reply::raw("", "text/plain", 302);
    redirect.headers = {{"Location", "/gone.amr"}};
    return redirect;
  }());

  HttpRequest ok = get("voice.amr");
  ok.downloadPath = pathInHome("voice.amr");
  const HttpResponse done = fetch(ok);
  EXPECT_TRUE(done.succeeded) << done.error;
  EXPECT_EQ(readFile(ok.downloadPath), "#!AMR\n1234");
  EXPECT_FALSE(partFileLeft());

  struct Case {
    const char* path;
    std::string error;
  };
  for (const Case& c : {Case{"gone.amr", "HTTP 404"}, Case{"moved.amr", "HTTP 404"}, Case{"cut.amr", ""}}) {
    SCOPED_TRACE(c.path);
    HttpRequest request = get(c.path);
    request.downloadPath = pathInHome(c.path);
    const HttpResponse failed = fetch(request);
    EXPECT_FALSE(failed.succeeded);
    if (!c.error.empty()) {
      EXPECT_EQ(failed.error, c.error);
    }
    EXPECT_FALSE(fileExists(request.downloadPath));
    EXPECT_FALSE(partFileLeft());
  }
}

TEST_F(CurlHttpClientServerTest, CancelIsSilentAndRemovesThePartFile) {
  server_.stall("slow.amr");
  server_.reply("slow.amr", PXFakeAppServer::Reply::raw("data", "audio/amr"));
  HttpRequest request = get("slow.amr");
  request.downloadPath = pathInHome("slow.amr");
  int calls = 0;
  bool cancelled = false;
  auto transfer = client_.start(request, {[&](HttpResponse) { calls += cancelled; }, [&] { calls += cancelled; }});
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("slow.amr") == 1; }));
  transfer->cancel();
  cancelled = true;
  server_.release("slow.amr");
  // A later transfer's answer shows that the cancelled one had its chance to call.
  server_.reply("after", R"({})");
  fetch(get("after"));
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(env_.runUntil([&] { return !partFileLeft(); }, 2s));
  EXPECT_FALSE(fileExists(request.downloadPath));
}

TEST_F(CurlHttpClientServerTest, ACancelledDownloadLeavesANewerOneToTheSamePathAlone) {
  server_.stall("first.png");
  server_.reply("first.png", PXFakeAppServer::Reply::raw(std::string(64 << 10, 'a'), "image/png"));
  server_.reply("second.png", PXFakeAppServer::Reply::raw("second", "image/png"));
  HttpRequest first = get("first.png");
  first.downloadPath = pathInHome("code.png");
  auto firstTransfer = client_.start(first, {[](HttpResponse) {}, nullptr});
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("first.png") == 1; }));

  HttpRequest second = get("second.png");
  second.downloadPath = first.downloadPath;
  std::optional<HttpResponse> outcome;
  auto secondTransfer = client_.start(second, {[&](HttpResponse r) { outcome = std::move(r); }, nullptr});
  firstTransfer->cancel();
  server_.release("first.png");
  ASSERT_TRUE(env_.runUntil([&] { return outcome.has_value(); }));
  EXPECT_TRUE(outcome->succeeded) << outcome->error;
  firstTransfer.reset();
  EXPECT_TRUE(env_.runUntil([&] { return !partFileLeft(); }, 2s));
  EXPECT_EQ(readFile(second.downloadPath), "second");
}

TEST_F(CurlHttpClientServerTest, ReportsProgressWhileBytesMove) {
  server_.reply("big", PXFakeAppServer::Reply::raw(std::string(4 << 20, 'x'), "application/octet-stream"));
  int progress = 0;
  std::optional<HttpResponse> outcome;
  auto transfer = client_.start(get("big"), {[&](HttpResponse r) { outcome = std::move(r); }, [&] { ++progress; }});
  ASSERT_TRUE(env_.runUntil([&] { return outcome.has_value(); }));
  EXPECT_EQ(outcome->body.size(), 4u << 20);
  EXPECT_GT(progress, 0);
}

// The network thread reuses the connections and handles of finished
// transfers: nothing of one transfer may reach the next.
TEST_F(CurlHttpClientServerTest, ATransferCarriesNothingOfTheOneBefore) {
  server_.reply("upload", R"({"error":0})");
  server_.reply("file", PXFakeAppServer::Reply::raw("file bytes", "application/octet-stream"));
  server_.reply("plain", R"({"plain":1})");
  HttpRequest upload = get("upload");
  upload.method = HttpMethod::kPost;
  upload.headers = {{"token", "secret"}};
  upload.formFields = {{"move_id", "12"}};
  upload.parts = {HttpPart::bytes("photo", {1, 2, 3})};
  ASSERT_TRUE(fetch(upload).succeeded);
  HttpRequest download = get("file");
  download.downloadPath = pathInHome("file.bin");
  download.lowSpeedTime = seconds(1);
  ASSERT_TRUE(fetch(download).succeeded);

  const HttpResponse plain = fetch(get("plain"));

  EXPECT_TRUE(plain.succeeded) << plain.error;
  EXPECT_EQ(plain.body, R"({"plain":1})");
  EXPECT_EQ(readFile(download.downloadPath), "file bytes");
  const PXFakeAppServer::Request seen = server_.lastRequest("plain");
  EXPECT_EQ(seen.method, "GET");
  EXPECT_TRUE(seen.form.empty());
  EXPECT_TRUE(seen.body.empty());
  EXPECT_FALSE(seen.hasHeader("token"));
}

TEST_F(CurlHttpClientServerTest, TransfersInFlightTogetherEachGetTheirOwnReply) {
  constexpr int kTransfers = 8;
  for (int i = 0; i < kTransfers; ++i) server_.reply("r" + std::to_string(i), PXFakeAppServer::Reply::raw("reply " + std::to_string(i), "text/plain"));
  std::vector<std::optional<HttpResponse>> outcomes(kTransfers);
  std::vector<std::unique_ptr<HttpTransfer>> transfers;
  // Twice: the second round runs on the handles and connections of the first.
  for (int round = 0; round < 2; ++round) {
    for (auto& outcome : outcomes) outcome.reset();
    transfers.clear();
    for (int i = 0; i < kTransfers; ++i) {
      transfers.push_back(client_.start(get("r" + std::to_string(i)),
                                        {[&outcomes, i](HttpResponse r) { outcomes[i] = std::move(r); }, nullptr}));
    }
    ASSERT_TRUE(env_.runUntil([&] {
      return std::all_of(outcomes.begin(), outcomes.end(), [](const auto& o) { return o.has_value(); });
    }));
    for (int i = 0; i < kTransfers; ++i) {
      EXPECT_TRUE(outcomes[i]->succeeded) << outcomes[i]->error;
      EXPECT_EQ(outcomes[i]->body, "reply " + std::to_string(i));
    }
  }
  EXPECT_EQ(server_.requestCount("r0"), 2u);
}

// Each outcome starts the next request at once, while the network thread is
// still awake from handing the outcome over; every other one also drops a
// transfer started there. None may wait for the thread's next timed turn.
TEST_F(CurlHttpClientServerTest, RequestsStartedFromAnOutcomeAreSentAtOnce) {
  constexpr int kChain = 40;
  server_.reply("next", PXFakeAppServer::Reply::raw("ok", "text/plain"));
  int answered = 0;
  std::unique_ptr<HttpTransfer> current;
  std::function<void(HttpResponse)> onFinish = [&](HttpResponse response) {
    EXPECT_TRUE(response.succeeded) << response.error;
    if (++answered == kChain) return;
    if (answered % 2 == 0) client_.start(get("next"), {[](HttpResponse) { ADD_FAILURE(); }, nullptr}).reset();
    current = client_.start(get("next"), {onFinish, nullptr});
  };
  current = client_.start(get("next"), {onFinish, nullptr});
  // A lost wake would leave a request to the thread's one-second turn.
  ASSERT_TRUE(env_.runUntil([&] { return answered == kChain; }, 10s));
  EXPECT_TRUE(env_.runUntil([&] { return client_.transfersInFlight() == 0; }));
}

TEST_F(CurlHttpClientServerTest, CountsTransfersUntilTheirOutcomeIsPosted) {
  server_.stall("slow");
  server_.reply("slow", R"({"error":0})");
  std::optional<HttpResponse> outcome;
  auto answered = client_.start(get("slow"), {[&](HttpResponse r) { outcome = std::move(r); }, nullptr});
  auto dropped = client_.start(get("slow"), {nullptr, nullptr});
  EXPECT_EQ(client_.transfersInFlight(), 2u);
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("slow") == 2; }));
  dropped.reset();
  server_.release("slow");
  ASSERT_TRUE(env_.runUntil([&] { return outcome.has_value(); }));
  EXPECT_TRUE(outcome->succeeded);
  // The count drops on the network thread just after the outcome is posted;
  // the last one out wakes the main loop, so this wait ends as soon as it drops.
  EXPECT_TRUE(env_.runUntil([&] { return client_.transfersInFlight() == 0; }));
}

TEST_F(CurlHttpClientServerTest, SynchronousSendRunsOnTheCallingThread) {
  server_.reply("sync", R"({"error":0})");
  std::thread::id sentOn;
  auto sent = std::async(std::launch::async, [&] {
    sentOn = std::this_thread::get_id();
    return client_.send(get("sync"), 20s);
  });
  const HttpResponse response = sent.get();
  EXPECT_TRUE(response.succeeded);
  EXPECT_EQ(response.body, R"({"error":0})");
  EXPECT_NE(sentOn, std::this_thread::get_id());
}

TEST_F(CurlHttpClientServerTest, SynchronousSendTimesOutOnTheInstalledClock) {
  server_.stall("stalled");
  auto sent = std::async(std::launch::async, [&] { return client_.send(get("stalled"), 20s); });
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("stalled") == 1; }));
  env_.clock().jumpBy(20s);
  const HttpResponse response = sent.get();
  EXPECT_FALSE(response.succeeded);
  EXPECT_EQ(response.error, kHttpTimedOutError);
  server_.release("stalled");
}

// A byte now and then restarts an inactivity time-out; the floor on the
// speed still ends the transfer, the same way for both kinds of send.
TEST_F(CurlHttpClientServerTest, AReplyTricklingBelowTheSpeedFloorEndsAsATimeOut) {
  server_.reply("trickle", PXFakeAppServer::Reply::trickle(std::string(200, 'x'), 300ms));
  HttpRequest request = get("trickle");
  request.lowSpeedTime = 1s;
  const HttpResponse asynchronous = fetch(request);
  EXPECT_FALSE(asynchronous.succeeded);
  EXPECT_EQ(asynchronous.error, kHttpTimedOutError);

  auto sent = std::async(std::launch::async, [&] { return client_.send(request, 20s); });
  const HttpResponse synchronous = sent.get();
  EXPECT_FALSE(synchronous.succeeded);
  EXPECT_EQ(synchronous.error, kHttpTimedOutError);
}

TEST_F(CurlHttpClientServerTest, ASynchronousSendEndsWhenItsCallerCancels) {
  server_.reply("trickle", PXFakeAppServer::Reply::trickle(std::string(200, 'x'), 300ms));
  std::atomic<bool> cancelled{false};
  auto sent = std::async(std::launch::async, [&] { return client_.send(get("trickle"), 20s, &cancelled); });
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("trickle") == 1; }));
  cancelled = true;
  const HttpResponse response = sent.get();
  EXPECT_FALSE(response.succeeded);
  EXPECT_EQ(response.error, kHttpCancelledError);
}

// The app's end joins the worker queue: a send there that waits for a reply
// (the retry queue's) ends when the queue is destroyed, at once: neither at
// the reply, nor at its time-out, nor at libcurl's next look at it.
TEST_F(CurlHttpClientServerTest, ASynchronousSendOnAWorkerQueueEndsWhenTheQueueIsDestroyed) {
  server_.stall("move/7/upload");
  auto queue = std::make_unique<WorkerQueue>(1);
  std::promise<HttpResponse> sent;
  std::future<HttpResponse> outcome = sent.get_future();
  queue->postTask([&] { sent.set_value(client_.send(get("move/7/upload"), 20s)); });
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("move/7/upload") == 1; }));
  // Past libcurl's last timer of the connection (its 200-ms fall-back to
  // another address) only a wake-up ends the send's wait before libcurl's
  // once-a-second progress call: the queue's end comes then, to tell them apart.
  std::this_thread::sleep_for(300ms);

  auto destroyed = std::async(std::launch::async, [&] {
    const auto start = std::chrono::steady_clock::now();
    queue.reset();
    return std::chrono::steady_clock::now() - start;
  });
  const bool ended = env_.runUntil([&] { return outcome.wait_for(0s) == std::future_status::ready; });
  // Lets a join that waits for the reply end.
  server_.release("move/7/upload");
  const std::chrono::steady_clock::duration took = destroyed.get();
  ASSERT_TRUE(ended) << "the send waited for the reply to move/7/upload";
  EXPECT_EQ(outcome.get().error, kHttpCancelledError);
  // The behaviour is the wake-up, not a speed: the bound is generous for sanitizers and a loaded CI.
  EXPECT_LT(took, 250ms) << "the queue's end waited "
                         << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                         << " ms for libcurl's next progress call";
}

}  // namespace
}  // namespace kit
