#include "core/net/PXFastServiceRequest.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/net/PXGenericRequest.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/base/RunLoop.h"
#include "kit/base/WorkerQueue.h"
#include "testsupport/PXRequestTest.h"
#include "testsupport/PXRetryArchives.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using namespace std::chrono_literals;

constexpr char kOk[] = R"({"error":0})";

class PXFastServiceRequestTest : public PXRequestTest {
 protected:
  struct Event {
    std::string text;
    kit::TimeDelta sincePassStart{0};
  };

  PXFastServiceRequestTest() { observe(); }
  ~PXFastServiceRequestTest() override { queue().setPassObserverForTesting(nullptr); }

  PXFastServiceRequest& queue() { return PXFastServiceRequest::sharedInstance(); }
  PXLiteStorage& store() { return PXLiteStorage::sharedInstance(); }

  // Hears the current context's queue (again after a restart).
  void observe() {
    queue().setPassObserverForTesting([this](const std::string& event) {
      std::lock_guard lock(mutex_);
      events_.push_back({event, kit::TimeTicks::now() - passStart_});
      kit::RunLoop::postToMainFromAnyThread([] {});  // wakes nextEvent()
    });
  }

  void archive(const std::string& path, int level, std::optional<PXParams> params = std::nullopt) {
    auto request = PXGenericRequest::create(path, std::move(params));
    request->setMethod(PXGenericRequest::kPost);
    ASSERT_TRUE(queue().cacheFailedRequest(*request, level));
  }

  // The application became active: a pass starts on the worker queue.
  void activate() {
    passStart_ = kit::TimeTicks::now();
    kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kDidBecomeActive);
  }

  bool hasUnreadEvent() {
    std::lock_guard lock(mutex_);
    return events_.size() > consumed_;
  }

  // The next thing the pass reports, running the main loop meanwhile.
  Event nextEvent() {
    const bool arrived = env().runUntil([this] { return hasUnreadEvent(); });
    EXPECT_TRUE(arrived) << "the pass reported nothing";
    std::lock_guard lock(mutex_);
    return arrived ? events_[consumed_++] : Event{"end"};
  }

  // Follows a pass to its end, moving the virtual clock through each wait.
  // Returns what it did besides waiting; `onSend` runs as each send starts.
  std::vector<Event> runPass(const std::function<void()>& onSend = {}) {
    std::vector<Event> done;
    for (Event event = nextEvent(); event.text != "end"; event = nextEvent()) {
      if (event.text.starts_with("wait ")) {
        env().fastForwardBy(kit::seconds(std::stoi(event.text.substr(5))));
        continue;
      }
      done.push_back(event);
      if (onSend) onSend();
    }
    EXPECT_FALSE(queue().isChecking());
    return done;
  }

  // What the passes reported that nobody took yet, once the worker queue is idle.
  std::vector<Event> remainingEvents() {
    kit::WorkerQueue::shared().waitUntilIdle();
    std::lock_guard lock(mutex_);
    std::vector<Event> rest(events_.begin() + static_cast<std::ptrdiff_t>(consumed_), events_.end());
    consumed_ = events_.size();
    return rest;
  }

  // The warnings logged, from any thread, while `work` runs.
  static std::vector<std::string> warningsDuring(const std::function<void()>& work) {
    std::vector<std::string> warnings;
    std::mutex warningsMutex;
    const int sink = kit::Log::addSink([&](kit::LogLevel level, const std::string& line) {
      std::lock_guard lock(warningsMutex);
      if (level >= kit::LogLevel::kWarning) warnings.push_back(line);
    });
    work();
    kit::Log::removeSink(sink);
    std::lock_guard lock(warningsMutex);
    return warnings;
  }

  std::vector<std::string> archiveNames() { return PXRetryArchiveNames(); }
  std::vector<int> archiveLevels() { return PXRetryArchiveLevels(); }

 private:
  std::mutex mutex_;
  std::vector<Event> events_;
  size_t consumed_ = 0;
  kit::TimeTicks passStart_;
};

TEST_F(PXFastServiceRequestTest, ArchiveNamesNeverReplaceEachOther) {
  // Two refused trip ends of the same second and path, archived by their error callbacks.
  network().setStatus(kit::NetworkStatus::kNotReachable);
  std::vector<std::unique_ptr<PXGenericRequest>> refused;
  for (int i = 0; i < 2; ++i) {
    auto request = PXGenericRequest::create("move/3/end", PXParams{{"lat", 30.25}});
    PXGenericRequest* self = request.get();
    request->onError = [this, self](int code, const std::string&) {
      if (code == PXGenericRequest::kNoNetwork) queue().cacheFailedRequest(*self, 2);
    };
    request->doPost();
    refused.push_back(std::move(request));
  }
  const std::string id = PXGenericRequest::uniqueIdentifierFor("move/3/end", 1765500000);
  EXPECT_THAT(archiveNames(), ElementsAre("2_" + id + "_1.110", "2_" + id + "_2.110"));

  // The archive carries the request's own time-out, though no transfer ever existed.
  std::optional<std::string> text = kit::readFile(kit::joinPath(queue().cacheDirectoryName(), archiveNames()[0]));
  ASSERT_TRUE(text);
  std::unique_ptr<PXGenericRequest> decoded = PXGenericRequest::unarchive(*text);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->timeOutSeconds(), 20);
  EXPECT_EQ(decoded->method(), PXGenericRequest::kPost);

  // Nothing is archived above the highest level.
  EXPECT_FALSE(queue().cacheFailedRequest(*refused[0], 121));
  EXPECT_EQ(archiveNames().size(), 2u);

  struct Case {
    const char* name;
    int level;
  };
  const Case kCases[] = {{"2_1765500000_-5_1.110", 2}, {"/c/network/117_1_2_3.110", 117},
                         {"abc_1.110", 0},            {"-3_1_2_1.110", -3},
                         {"12", 12}};
  for (const Case& c : kCases) EXPECT_EQ(PXFastServiceRequest::levelOfFile(c.name), c.level) << c.name;
}

TEST_F(PXFastServiceRequestTest, ReplaysTheLowestLevelFirstEachAfterItsWait) {
  server().reply("move/3/end", kOk);
  server().reply("move/3/upload", kOk);
  archive("move/3/upload", 10);
  archive("move/3/end", 2, PXParams{{"lat", 30.25}});

  activate();
  const std::vector<Event> sends = runPass();
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_TRUE(sends[0].text.starts_with("send 2_")) << sends[0].text;
  EXPECT_EQ(sends[0].sincePassStart, 2s);
  EXPECT_TRUE(sends[1].text.starts_with("send 10_")) << sends[1].text;
  EXPECT_EQ(sends[1].sincePassStart, 10s);

  const std::vector<PXFakeAppServer::Request> sent = server().requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].path, "move/3/end");
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_THAT(sent[0].form, ElementsAre(Pair("lat", "30.25")));
  EXPECT_EQ(sent[1].path, "move/3/upload");
  EXPECT_THAT(archiveNames(), IsEmpty());
}

// A refusal concerns its archive alone: it is dropped and the pass goes on
// with the next (the failures above leave delivery open and end it). A
// failure that leaves delivery open says the server is down: the pass stops
// and the rest wait for a later one.
TEST_F(PXFastServiceRequestTest, APassGoesOnPastARefusedArchiveAndStopsAtOneLeftOpen) {
  server().reply("move/3/end", PXFakeAppServer::Reply::envelope(6002, "kicked"));
  server().reply("move/4/end", kOk);
  server().reply("move/5/end", PXFakeAppServer::Reply::raw("<html>busy</html>", "text/html", 503));
  server().reply("move/6/end", kOk);
  archive("move/3/end", 2);
  archive("move/4/end", 3);
  archive("move/5/end", 4);
  archive("move/6/end", 5);

  activate();
  EXPECT_EQ(runPass().size(), 3u);
  EXPECT_EQ(server().requestCount("move/4/end"), 1u);
  EXPECT_EQ(server().requestCount("move/6/end"), 0u);
  EXPECT_EQ(archiveLevels(), (std::vector<int>{5, 9}));
}

// A replay goes as the person who made the request, whoever is signed in
// when the pass runs; an archive that names nobody goes as nobody.
TEST_F(PXFastServiceRequestTest, AReplayGoesOnlyAsTheArchivesMaker) {
  struct Case {
    const char* path;
    std::optional<PXGenericRequest::Identity> maker;
    const char* uid;
    const char* token;
  };
  const Case kCases[] = {
      {"move/3/end", PXGenericRequest::Identity{"L1001", "tk-A"}, "L1001", "tk-A"},
      {"move/4/end", std::nullopt, "", ""},
  };
  for (const Case& c : kCases) {
    server().reply(c.path, kOk);
    auto request = PXGenericRequest::create(c.path);
    request->setMethod(PXGenericRequest::kPost);
    if (c.maker) request->setIdentity(*c.maker);
    ASSERT_TRUE(queue().cacheFailedRequest(*request, 2));
  }
  store().setUser_id("L2002");
  store().setToken("tk-B");

  activate();
  EXPECT_EQ(runPass().size(), 2u);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    ASSERT_EQ(server().requestCount(c.path), 1u);
    EXPECT_EQ(server().lastRequest(c.path).header("uid"), c.uid);
    EXPECT_EQ(server().lastRequest(c.path).header("token"), c.token);
  }
}

struct FailureCase {
  const char* name;  // letters only: it becomes part of the test name
  int level;
  PXFakeAppServer::Reply reply;
  bool stall;  // the server never answers: the archived time-out ends the replay
  std::vector<int> levelsAfter;

  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class PXFastServiceRequestFailureTest : public PXFastServiceRequestTest,
                                        public ::testing::WithParamInterface<FailureCase> {};

// The failed replay ends the pass, so the next file waits for a later one.
TEST_P(PXFastServiceRequestFailureTest, AFailedReplayEndsThePass) {
  const FailureCase& c = GetParam();
  store().setUser_id("L1001");
  store().setToken("tk");
  server().reply("move/3/end", c.reply);
  server().reply("move/3/voice", kOk);
  if (c.stall) server().stall("move/3/end");
  archive("move/3/end", c.level, PXParams{{"lat", 30.25}});
  archive("move/3/voice", c.level + 1);

  activate();
  runPass([&] {
    if (!c.stall) return;
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount("move/3/end") == 1; }));
    // The client may still see its own upload move after the server has the
    // request, which restarts the time-out: move time on until the pass reports.
    ASSERT_TRUE(env().runUntil([&] {
      env().clock().jumpBy(20s);
      return hasUnreadEvent();
    }));
  });
  EXPECT_EQ(server().requestCount("move/3/end"), 1u);
  EXPECT_EQ(server().requestCount("move/3/voice"), 0u);
  EXPECT_EQ(archiveLevels(), c.levelsAfter);
  for (const std::string& name : archiveNames()) {
    // A re-archived request is the same request.
    if (PXFastServiceRequest::levelOfFile(name) != c.level + PXFastServiceRequest::kLevelStep) continue;
    auto again = PXGenericRequest::unarchive(*kit::readFile(kit::joinPath(queue().cacheDirectoryName(), name)));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->url(), "move/3/end");
    EXPECT_EQ(again->params(), (PXParams{{"lat", 30.25}}));
  }
  if (c.stall) server().release("move/3/end");
}

INSTANTIATE_TEST_SUITE_P(
    Replay, PXFastServiceRequestFailureTest,
    ::testing::Values(
        FailureCase{"UnreadableComesBackFiveLevelsHigher", 2,
                    PXFakeAppServer::Reply::raw("<html>busy</html>", "text/html", 502), false, {3, 7}},
        FailureCase{"UnreadableAtTheLastLevelIsDropped", 117,
                    PXFakeAppServer::Reply::raw("<html>busy</html>", "text/html", 502), false, {118}},
        FailureCase{"ConnectionResetComesBackFiveLevelsHigher", 2, PXFakeAppServer::Reply::reset(), false, {3, 7}},
        FailureCase{"StalledServerTimesOutAndComesBackFiveLevelsHigher", 2, PXFakeAppServer::Reply::json(kOk), true,
                    {3, 7}}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

TEST_F(PXFastServiceRequestTest, LostNetworkEndsThePassAndItsReturnStartsOne) {
  server().reply("move/3/end", kOk);
  archive("move/3/end", 2);

  activate();
  Event event = nextEvent();
  EXPECT_EQ(event.text, "wait 2");
  network().setStatus(kit::NetworkStatus::kNotReachable);  // a change to no network starts nothing
  env().fastForwardBy(2s);
  EXPECT_EQ(nextEvent().text, "end");
  EXPECT_EQ(server().requests().size(), 0u);
  EXPECT_EQ(archiveLevels(), std::vector<int>{2});

  activate();  // an activation without network starts nothing either
  network().setStatus(kit::NetworkStatus::kReachableViaWiFi);
  EXPECT_EQ(runPass().size(), 1u);
  EXPECT_EQ(server().requestCount("move/3/end"), 1u);
  EXPECT_THAT(archiveNames(), IsEmpty());
}

// Made after the first activation, the queue runs a pass of its own at
// start-up: with a steady network no other trigger would come.
TEST_F(PXFastServiceRequestTest, StartUpRunsAPassWhenTheNetworkIsUp) {
  server().reply("move/3/end", kOk);
  network().setStatus(kit::NetworkStatus::kNotReachable);
  archive("move/3/end", 2);
  queue().setupRequest();
  EXPECT_THAT(remainingEvents(), IsEmpty());
  network().setStatus(kit::NetworkStatus::kReachableViaWiFi);  // the network's return replays it
  EXPECT_EQ(runPass().size(), 1u);

  archive("move/3/end", 2);
  queue().setupRequest();
  EXPECT_EQ(runPass().size(), 1u);
  EXPECT_EQ(server().requestCount("move/3/end"), 2u);
  EXPECT_THAT(archiveNames(), IsEmpty());
}

// The end of the application does not wait for a reply that trickles in:
// the replay is cancelled and its archive kept for a later run.
TEST_F(PXFastServiceRequestTest, TerminationCancelsAReplayInProgressAndKeepsItsArchive) {
  server().reply("move/3/end", PXFakeAppServer::Reply::trickle(std::string(200, ' '), 200ms));
  archive("move/3/end", 2);
  archive("move/3/voice", 10);
  activate();
  runPass([&] {
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount("move/3/end") == 1; }));
    kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kWillTerminate);
  });
  EXPECT_EQ(archiveLevels(), (std::vector<int>{2, 10}));
  EXPECT_EQ(server().requestCount("move/3/voice"), 0u);
}

TEST_F(PXFastServiceRequestTest, OnePassAtATime) {
  server().reply("move/3/end", kOk);
  archive("move/3/end", 2);

  // An activation and a reachability change together.
  activate();
  network().setStatus(kit::NetworkStatus::kReachableViaWWAN);
  EXPECT_EQ(nextEvent().text, "wait 2");
  EXPECT_TRUE(queue().isChecking());
  queue().checkAndRestoreFailedRequest();  // returns at once while a pass runs
  env().fastForwardBy(2s);
  std::vector<Event> sends = runPass();
  // The second trigger either found the pass running or found nothing left.
  for (const Event& event : remainingEvents()) {
    if (event.text != "end") sends.push_back(event);
  }
  EXPECT_EQ(sends.size(), 1u);
  EXPECT_EQ(server().requestCount("move/3/end"), 1u);
}

TEST_F(PXFastServiceRequestTest, ArchivesSurviveARestart) {
  archive("move/3/end", 2, PXParams{{"lat", 30.25}});
  queue().setPassObserverForTesting(nullptr);

  env().restartContext();
  kit::testing::FakeReachabilityProvider::install();
  PXFastServiceNetWorkState::sharedInstance().addNetWorkListener();
  store().setDomain_server(server().baseUrl());
  server().reply("move/3/end", kOk);
  observe();

  activate();
  EXPECT_EQ(runPass().size(), 1u);
  EXPECT_THAT(server().lastRequest("move/3/end").form, ElementsAre(Pair("lat", "30.25")));
  EXPECT_THAT(archiveNames(), IsEmpty());
}

// What is in the folder but cannot be replayed gets one log line each, and
// the pass goes on with the rest: what is no request's archive is removed;
// one too large to be the app's, or that cannot be read (a pipe, on which a
// plain read would wait for ever), is left where it is.
TEST_F(PXFastServiceRequestTest, ArchivesThatCannotBeReplayedAreRemovedOrLeftAsideWithALogLineEach) {
  struct Case {
    const char* name;
    std::string file;
    std::function<bool(const std::string& path)> make;
    bool stays;
  };
  auto text = [](std::string content) {
    return [content](const std::string& path) { return kit::writeFileAtomically(path, content); };
  };
  auto padded = PXGenericRequest::create(
      "move/4/end", PXParams{{"pad", std::string(PXFastServiceRequest::kLargestArchive, 'x')}});
  padded->setMethod(PXGenericRequest::kPost);
  // In the order a pass meets them: by level, then by name.
  const Case kCases[] = {
      {"not an archive", "1_1765500000_7_1.110", text("\x01garbage"), false},
      {"no request's archive", "1_1765500000_8_1.110", text(R"({"params":[]})"), false},
      {"a pipe", "2_1765500000_7_1.110", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; },
       true},
      {"over the size cap", "2_1765500000_8_1.110", text(padded->archive()), true},
  };
  server().reply("move/3/end", kOk);
  server().reply("move/4/end", kOk);
  const std::string folder = queue().cacheDirectoryName();
  for (const Case& c : kCases) ASSERT_TRUE(c.make(kit::joinPath(folder, c.file))) << c.name;
  ASSERT_TRUE(kit::writeFileAtomically(kit::joinPath(folder, "notes.txt"), "not ours"));
  archive("move/3/end", 3);

  std::vector<Event> sends;
  const std::vector<std::string> warnings = warningsDuring([&] {
    activate();
    sends = runPass();
  });

  ASSERT_EQ(sends.size(), 1u);
  EXPECT_TRUE(sends[0].text.starts_with("send 3_")) << sends[0].text;
  EXPECT_EQ(server().requestCount("move/3/end"), 1u);
  EXPECT_EQ(server().requestCount("move/4/end"), 0u);
  EXPECT_TRUE(kit::fileExists(kit::joinPath(folder, "notes.txt")));
  ASSERT_EQ(warnings.size(), std::size(kCases));
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.name);
    EXPECT_NE(warnings[i].find(c.file), std::string::npos) << warnings[i];
    EXPECT_EQ(kit::fileExists(kit::joinPath(folder, c.file)), c.stays);
  }
}

}  // namespace
