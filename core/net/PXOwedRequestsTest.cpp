#include "core/net/PXOwedRequests.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/net/PXFastServiceRequest.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/base/Log.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/RunLoop.h"
#include "kit/base/WorkerQueue.h"
#include "testsupport/PXRequestTest.h"
#include "testsupport/PXRestartedRun.h"
#include "testsupport/PXRetryArchives.h"

namespace {

using namespace std::chrono_literals;
using Reply = PXFakeAppServer::Reply;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::unique_ptr<PXGenericRequest> post(const std::string& path, PXParams params = {}) {
  auto request = PXGenericRequest::create(path, std::move(params));
  request->setMethod(PXGenericRequest::kPost);
  return request;
}

class PXOwedRequestsTest : public PXRequestTest {
 protected:
  PXOwedRequests& owed() { return PXOwedRequests::sharedInstance(); }

  // A record as an earlier run left it in the outbox.
  std::string leave(const std::string& name, const std::string& text) {
    const std::string path = kit::joinPath(owed().folder(), name);
    EXPECT_TRUE(kit::writeFileAtomically(path, text));
    return path;
  }
  void signIn(const std::string& uid, const std::string& token) {
    PXLiteStorage& store = PXLiteStorage::sharedInstance();
    store.setUser_id(uid);
    store.setToken(token);
  }
  // Eight attempts the server holds ("held/0" to "held/7"), so that every
  // turn is taken.
  void holdEightAttempts() {
    for (size_t i = 0; i < PXOwedRequests::kMostInFlight; ++i) {
      server().stall("held/" + std::to_string(i));
      server().reply("held/" + std::to_string(i), Reply::envelope(0));
      owed().send(post("held/" + std::to_string(i)), 10);
    }
    ASSERT_TRUE(env().runUntil([&] { return server().heldRequests() == PXOwedRequests::kMostInFlight; }));
  }
  // A file an upload names.
  std::string fileToUpload(const std::string& name) {
    const std::string path = kit::joinPath(kit::AppContext::current().sandbox().cachesPath(), name);
    EXPECT_TRUE(kit::writeFileAtomically(path, "#!AMR\n"));
    return path;
  }
  std::optional<size_t> adoptAll(int level) {
    std::optional<size_t> adopted;
    owed().adopt(level, [](const PXGenericRequest&) { return true; }, {}, [&](size_t n) { adopted = n; });
    EXPECT_TRUE(env().runUntil([&] { return adopted.has_value(); }));
    return adopted;
  }
};

// What an earlier run left is read on the worker queue, and only what is
// small enough and a request's record is taken up; the rest is set aside once,
// so that later launches and other owners neither read nor log it again.
TEST_F(PXOwedRequestsTest, RecordsLeftByAnEarlierRunAreReadOffTheMainLoopAndOddOnesSetAsideOnce) {
  server().reply("move/57/delay", Reply::envelope(0));
  server().reply("move/58/delay", Reply::envelope(0));
  leave("1_1700000000_11_1.110", post("move/57/delay", {{"delay", 600}})->archive());
  leave("1_1700000001_12_1.110",
        post("move/58/delay", {{"pad", std::string(PXFastServiceRequest::kLargestArchive, 'x')}})->archive());
  leave("1_1700000002_13_1.110", "{not an archive");
  const std::string otherLevel = leave("2_1700000003_14_1.110", post("move/57/end")->archive());

  std::optional<size_t> adopted;
  owed().adopt(1, [](const PXGenericRequest&) { return true; }, {}, [&](size_t n) { adopted = n; });
  // Nothing was read on the main loop: the launch goes on at once.
  EXPECT_EQ(owed().pendingCount(), 0u);
  ASSERT_TRUE(env().runUntil([&] { return adopted.has_value(); }));
  EXPECT_EQ(*adopted, 1u);
  ASSERT_TRUE(env().runUntil([&] { return owed().pendingCount() == 0; }));
  EXPECT_EQ(server().requestCount("move/57/delay"), 1u);
  EXPECT_EQ(server().requestCount("move/58/delay"), 0u);
  EXPECT_THAT(PXOutboxRecordNames(), ElementsAre("2_1700000003_14_1.110"));
  EXPECT_TRUE(kit::fileExists(kit::joinPath(owed().folder(), "aside/1_1700000001_12_1.110")));
  EXPECT_TRUE(kit::fileExists(kit::joinPath(owed().folder(), "aside/1_1700000002_13_1.110")));

  // A second owner of the same level reads nothing of them, and logs nothing.
  std::string log;
  const int sink = kit::Log::addSink([&](kit::LogLevel, const std::string& line) { log += line + "\n"; });
  EXPECT_EQ(adoptAll(1), 0u);
  kit::Log::removeSink(sink);
  EXPECT_EQ(log.find("set aside"), std::string::npos) << log;
  EXPECT_TRUE(kit::fileExists(otherLevel));
}

// Each record holds the request, who made it (uid and token), its trip, when
// it was made and an id that every attempt carries; the retry queue's pass,
// run while it waits, never sees it.
TEST_F(PXOwedRequestsTest, ARecordHoldsItsMakerTripTimeAndAnIdThatEveryAttemptCarriesAndNoPassSeesIt) {
  signIn("L1001", "t-1");
  server().reply("move/77/delay", Reply::raw("<html>busy</html>", "text/html", 503));
  const uint64_t key = owed().send(post("move/77/delay", {{"delay", 600}}), PXOwedRequests::kTripChangeLevel);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("move/77/delay") == 1; }) && env().waitForReplies());
  EXPECT_TRUE(owed().isStored(key));
  signIn("L2002", "t-2");

  const std::vector<std::string> names = PXOutboxRecordNames();
  ASSERT_EQ(names.size(), 1u);
  const std::optional<kit::Value> record =
      kit::Archive::decode(kit::readFile(kit::joinPath(owed().folder(), names[0])).value_or(""));
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ((*record)["identity"]["uid"], kit::Value("L1001"));
  EXPECT_EQ((*record)["identity"]["token"], kit::Value("t-1"));
  EXPECT_EQ((*record)["outbox"]["trip"].intValue(), 77);
  EXPECT_GT((*record)["outbox"]["made"].doubleValue(), 1.6e9);
  const std::string id = (*record)["idempotency_key"].stringValue();
  EXPECT_EQ(id.size(), 32u);

  // The replay pass of the retry queue, with the server up.
  server().reply("move/77/delay", Reply::envelope(0));
  PXFastServiceRequest::sharedInstance().checkAndRestoreFailedRequest();
  env().runUntilIdle();
  EXPECT_EQ(server().requestCount("move/77/delay"), 1u);

  env().fastForwardBy(kit::seconds(PXOwedRequests::kFirstRetryDelay));
  ASSERT_TRUE(env().runUntil([&] { return owed().pendingCount() == 0; }));
  const auto sent = server().requestsTo("move/77/delay");
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& request : sent) {
    EXPECT_EQ(request.header(PXGenericRequest::kIdempotencyKeyHeader), id);
    EXPECT_EQ(request.header("token"), "t-1");
  }
  EXPECT_THAT(PXRetryArchiveNames(), IsEmpty());
}

// The server's own envelope ends a request whatever the HTTP status around
// it; only a page without one under 408, 429 or 5xx leaves delivery open.
TEST_F(PXOwedRequestsTest, AnEnvelopeEndsTheRequestWhateverTheStatusAPageWithoutOneUnder5xxDoesNot) {
  struct Case {
    const char* name;
    Reply reply;
    bool ends;
    int code;
  };
  const Case cases[] = {
      {"1001 under 500", Reply::json(R"({"error":1001,"message":"系统繁忙"})", 500), true, 1001},
      {"0 under 503", Reply::json(R"({"error":0,"message":""})", 503), true, 0},
      {"0 under 429", Reply::json(R"({"error":0,"message":""})", 429), true, 0},
      {"a page under 503", Reply::raw("<html>busy</html>", "text/html", 503), false, 0},
      {"a page under 408", Reply::raw("<html>late</html>", "text/html", 408), false, 0},
      {"a page under 403", Reply::raw("<html>no</html>", "text/html", 403), true, PXGenericRequest::kUnreadableReply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string("case/") + std::to_string(&c - cases);
    server().reply(path, c.reply);
    std::optional<int> ended;
    PXOwedRequests::Handlers handlers;
    handlers.onEnded = [&](const PXResult&, int code, const std::string&) { ended = code; };
    const uint64_t key = owed().send(post(path), 1, std::move(handlers));
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(path) == 1; }) && env().waitForReplies());
    env().runUntilIdle();
    EXPECT_EQ(ended.has_value(), c.ends);
    if (c.ends) {
      EXPECT_EQ(*ended, c.code);
    }
    EXPECT_EQ(owed().isPending(key), !c.ends);
    EXPECT_EQ(PXOutboxRecordNames().size(), c.ends ? 0u : 1u);
    owed().drop(key);
  }
}

// A sign-in refusal of the token a request was made with, when the same
// person has signed in again since, is no answer: it goes again at once with
// the present token, and nobody is signed out. When another person is signed
// in, nobody can send it: it ends with the refusal, and the present sign-in stays.
TEST_F(PXOwedRequestsTest, ARefusalOfAnOldTokenSendsItAgainWithThePresentOneAndSignsNobodyOut) {
  signIn("L1001", "t-old");
  server().stall("alarm");
  auto sentWithOld = post("alarm");
  const uint64_t key = owed().send(std::move(sentWithOld), 1);
  ASSERT_TRUE(env().runUntil([&] { return server().heldRequests() == 1; }));
  signIn("L1001", "t-new");  // signed in again meanwhile
  server().replyBy("alarm", [](const PXFakeAppServer::Request& request) {
    return request.header("token") == "t-new" ? Reply::envelope(0) : Reply::envelope(6002, "token invalid");
  });
  server().release("alarm");
  ASSERT_TRUE(env().runUntil([&] { return !owed().isPending(key); }));
  const auto sent = server().requestsTo("alarm");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header("token"), "t-old");
  EXPECT_EQ(sent[1].header("token"), "t-new");
  EXPECT_EQ(sent[0].header(PXGenericRequest::kIdempotencyKeyHeader),
            sent[1].header(PXGenericRequest::kIdempotencyKeyHeader));
  EXPECT_EQ(PXLiteStorage::sharedInstance().token(), std::optional<std::string>("t-new"));
  EXPECT_THAT(alerts(), IsEmpty());

  // Another person signed in: kept for its maker, never sent as the other
  // person, whose sign-in stays; it goes with the maker's new token once they
  // sign in again on this phone.
  signIn("L1001", "t-old");
  server().stall("alarm");
  std::optional<int> ended;
  std::vector<int> kept;
  PXOwedRequests::Handlers handlers;
  handlers.onEnded = [&](const PXResult&, int code, const std::string&) { ended = code; };
  handlers.onKeptForSignIn = [&](int code, const std::string&) { kept.push_back(code); };
  const uint64_t second = owed().send(post("alarm"), 1, std::move(handlers));
  ASSERT_TRUE(env().runUntil([&] { return server().heldRequests() == 1; }));
  signIn("L2002", "t-2");
  server().replyBy("alarm", [](const PXFakeAppServer::Request& request) {
    return request.header("token") == "t-3" ? Reply::envelope(0) : Reply::envelope(6002, "token invalid");
  });
  server().release("alarm");
  ASSERT_TRUE(env().runUntil([&] { return kept.size() == 1; }));
  EXPECT_EQ(kept[0], 6002);
  env().fastForwardBy(5min);
  EXPECT_EQ(server().requestCount("alarm"), 3u);
  EXPECT_FALSE(ended.has_value());
  EXPECT_TRUE(owed().isPending(second));
  EXPECT_TRUE(owed().isStored(second));
  EXPECT_EQ(owed().keptForSignInCountForTesting(), 1u);
  EXPECT_EQ(PXLiteStorage::sharedInstance().token(), std::optional<std::string>("t-2"));
  EXPECT_THAT(alerts(), IsEmpty());

  PXLiteStorage::sharedInstance().endSignIn();
  EXPECT_EQ(server().requestCount("alarm"), 3u);
  PXLiteStorage::sharedInstance().setToken("t-3");
  PXLiteStorage::sharedInstance().setUser_id("L1001");  // the maker signs in again
  ASSERT_TRUE(env().runUntil([&] { return ended.has_value(); }));
  EXPECT_EQ(*ended, 0);
  const auto all = server().requestsTo("alarm");
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[3].header("token"), "t-3");
  EXPECT_EQ(all[3].header(PXGenericRequest::kIdempotencyKeyHeader),
            all[2].header(PXGenericRequest::kIdempotencyKeyHeader));
  for (const auto& request : all) EXPECT_NE(request.header("token"), "t-2");
  EXPECT_THAT(PXOutboxRecordNames(), IsEmpty());
}

// What someone waits on (a trip's end, an answer to a guardian) goes at once
// beside eight held attempts, as the alarm does, and nothing owed is ever
// sent synchronously: a request set synchronous returns before its attempt
// is answered, whatever the server holds.
TEST_F(PXOwedRequestsTest, WhatSomeoneWaitsOnGoesAtOnceAndNothingOwedHoldsTheMainLoop) {
  holdEightAttempts();
  server().stall("move/57/end");
  server().reply("move/57/end", Reply::envelope(0));
  auto end = PXGenericRequest::create("move/57/end");
  end->setSync(true);
  std::optional<int> first;
  PXOwedRequests::Handlers handlers;
  handlers.onFirstOutcome = [&](const PXResult&, int code, const std::string&) { first = code; };
  owed().sendNow(std::move(end), 2, std::move(handlers));
  EXPECT_FALSE(first.has_value());
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("move/57/end") == 1; }));
  EXPECT_EQ(owed().attemptsInFlight(), PXOwedRequests::kMostInFlight + 1);
  server().release("move/57/end");
  ASSERT_TRUE(env().runUntil([&] { return first.has_value(); }));
  EXPECT_EQ(*first, 0);
  server().releaseAll();
}

// A network that comes and goes every two seconds never shortens the
// back-off: in a minute of flapping a request goes no more often than in a
// minute of steady network.
TEST_F(PXOwedRequestsTest, AFlappingNetworkDoesNotShortenTheBackOff) {
  const auto attemptsInAMinute = [&](const std::string& path, bool flapping) -> size_t {
    server().reply(path, Reply::raw("<html>down</html>", "text/html", 502));
    owed().send(post(path), 1);
    EXPECT_TRUE(env().runUntil([&] { return server().requestCount(path) == 1; }) && env().waitForReplies());
    for (int second = 0; second < 60; second += 2) {
      if (flapping) {
        network().setStatus(second % 4 == 0 ? kit::NetworkStatus::kNotReachable
                                            : kit::NetworkStatus::kReachableViaWiFi);
      }
      env().runUntilIdle();
      EXPECT_TRUE(env().waitForReplies());
      env().fastForwardBy(2s);
      EXPECT_TRUE(env().waitForReplies());
    }
    network().setStatus(kit::NetworkStatus::kReachableViaWiFi);
    owed().dropAllTo(path);
    return server().requestCount(path);
  };
  const size_t steady = attemptsInAMinute("steady", false);
  const size_t flapping = attemptsInAMinute("flapping", true);
  EXPECT_GE(steady, 3u);
  EXPECT_LE(flapping, steady);
}

// Thousands taken up at once hold at most kMostInFlight connections, and the
// newest record goes first.
TEST_F(PXOwedRequestsTest, ManyTakenUpAtOnceGoAFewAtATimeNewestFirst) {
  for (int i = 0; i < 30; ++i) {
    const std::string second = std::to_string(1700000000 + i);
    leave("1_" + second + "_1_1.110", post("alarm", {{"n", i}})->archive());
  }
  server().stall("alarm");
  EXPECT_EQ(adoptAll(1), 30u);
  ASSERT_TRUE(env().runUntil([&] { return server().heldRequests() == PXOwedRequests::kMostInFlight; }));
  EXPECT_EQ(owed().attemptsInFlight(), PXOwedRequests::kMostInFlight);
  env().runUntilIdle();
  EXPECT_EQ(server().requestCount("alarm"), PXOwedRequests::kMostInFlight);
  // The eight newest go first; eight connections reach the server in any order.
  std::set<std::string> first;
  for (const auto& request : server().requestsTo("alarm")) first.insert(request.formValue("n"));
  EXPECT_EQ(first, (std::set<std::string>{"22", "23", "24", "25", "26", "27", "28", "29"}));
  server().reply("alarm", Reply::envelope(0));
  server().release("alarm");
  ASSERT_TRUE(env().runUntil([&] { return owed().pendingCount() == 0; }));
  EXPECT_EQ(server().requestCount("alarm"), 30u);
  EXPECT_THAT(PXOutboxRecordNames(), IsEmpty());
}

// The alarm the person has just raised goes at once, whatever is on its way:
// eight attempts the server holds (trip notes, a trip's delays) and old
// alarms taken up, waiting their turn, stay where they are.
TEST_F(PXOwedRequestsTest, ANewAlarmGoesAtOnceWhateverIsOnItsWay) {
  for (int i = 0; i < 4; ++i) {
    const std::string note = "move/" + std::to_string(60 + i) + "/upload";
    server().stall(note);
    auto request = post(note);
    request->setUpload(kit::Value(fileToUpload("note" + std::to_string(i) + ".amr")), "data");
    owed().send(std::move(request), 10);
    const std::string delay = "move/" + std::to_string(70 + i) + "/delay";
    server().stall(delay);
    owed().send(post(delay, {{"delay", 600}}), PXOwedRequests::kTripChangeLevel);
  }
  ASSERT_TRUE(env().runUntil([&] { return server().heldRequests() == PXOwedRequests::kMostInFlight; }));
  for (int i = 0; i < 3; ++i) {
    leave("1_" + std::to_string(1700000000 + i) + "_1_1.110", post("alarm", {{"content", "old"}})->archive());
  }
  EXPECT_EQ(adoptAll(1), 3u);
  server().stall("alarm");

  const uint64_t alarm = owed().keep(post("alarm", {{"content", "new"}}), 1);
  owed().sendKept(alarm);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("alarm") == 1; }));
  EXPECT_EQ(server().lastRequest("alarm").formValue("content"), "new");
  EXPECT_EQ(server().heldRequests(), PXOwedRequests::kMostInFlight + 1);
  EXPECT_EQ(owed().pendingCount(), PXOwedRequests::kMostInFlight + 4);
  server().releaseAll();
}

// A newer request goes once more, under a key of its own, only while an older one it
// supersedes may still be acted on: the older's attempt ended without an
// outcome (a time-out, a gateway that stopped waiting), not with a page of
// the server's. The repeat waits until the older can no longer land (a
// network that comes back sends it no earlier), its maker hears once, and
// a newer one the server refused is not repeated.
TEST_F(PXOwedRequestsTest, ANewerRequestGoesOnceMoreOnlyWhileAnOlderAttemptMayStillLand) {
  struct Case {
    const char* name;
    std::optional<Reply> olderReply;  // none: held until the app gives up
    Reply newerReply;
    size_t newerSent;
  };
  const Case kCases[] = {
      {"the older timed out", std::nullopt, Reply::envelope(0), 2},
      {"a gateway stopped waiting for the older", Reply::raw("<html>gateway</html>", "text/html", 504),
       Reply::envelope(0), 2},
      {"the server's page answered the older", Reply::raw("<html>busy</html>", "text/html", 503),
       Reply::envelope(0), 1},
      {"the newer refused", std::nullopt, Reply::envelope(60401, "稍后再试"), 1},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string older = "word/" + std::to_string(++n) + "/old";
    const std::string newer = "word/" + std::to_string(n) + "/new";
    if (c.olderReply) {
      server().reply(older, *c.olderReply);
      owed().send(post(older), 2);
      ASSERT_TRUE(env().runUntil([&] { return server().requestCount(older) == 1; }));
      ASSERT_TRUE(env().waitForReplies());
    } else {
      server().stall(older);
      owed().send(post(older), 2);
      ASSERT_TRUE(env().runUntil([&] { return server().heldRequests() == 1; }));
      env().fastForwardBy(kit::seconds(PXGenericRequest::kDefaultTimeOut));
    }
    env().runUntilIdle();
    ASSERT_EQ(owed().pendingCount(older), 1u);  // waiting for its next attempt

    server().reply(newer, c.newerReply);
    int ended = 0;
    PXOwedRequests::Handlers handlers;
    handlers.follows = [older](const PXGenericRequest& other) { return other.url() == older; };
    handlers.onEnded = [&ended](const PXResult&, int, const std::string&) { ++ended; };
    owed().sendNow(post(newer), 2, std::move(handlers));
    ASSERT_TRUE(env().runUntil([&] { return ended == 1; }));
    EXPECT_EQ(owed().pendingCount(older), 0u);
    network().setStatus(kit::NetworkStatus::kNotReachable);
    network().setStatus(kit::NetworkStatus::kReachableViaWiFi);
    env().fastForwardBy(kit::seconds(PXOwedRequests::kLateLanding) - 30s);
    EXPECT_EQ(server().requestCount(newer), 1u);
    env().fastForwardBy(30s);
    ASSERT_TRUE(env().runUntil([&] { return owed().pendingCount() == 0; }));
    env().fastForwardBy(3min);
    const auto sent = server().requestsTo(newer);
    ASSERT_EQ(sent.size(), c.newerSent);
    // The once-more attempt asks the server to act again: a key of its own.
    if (sent.size() == 2) {
      EXPECT_EQ(sent.back().header(PXGenericRequest::kIdempotencyKeyHeader),
                sent.front().header(PXGenericRequest::kIdempotencyKeyHeader) + PXOwedRequests::kOnceMoreKeySuffix);
    }
    EXPECT_EQ(server().requestCount(older), 1u);
    EXPECT_EQ(ended, 1);
    EXPECT_THAT(PXOutboxRecordNames(), IsEmpty());
    server().release(older);
  }
}

// A request that cannot go when its turn comes leaves the queue (held, or
// ended) and the next one goes: one that must wait for another's attempt on
// its way, one no longer wanted, one whose file has gone. Each is asked again
// only a bounded number of times: past that it lets itself go, so that a
// queue that keeps picking it fails here rather than spinning for good.
TEST_F(PXOwedRequestsTest, ARequestThatCannotGoAtItsTurnLeavesTheQueueAndTheNextGoes) {
  constexpr int kAskedAtMost = 1000;
  struct Case {
    const char* name;
    // Sends the request that cannot go once its turn comes; counts how often it is asked.
    std::function<void(int& asked)> sendStuck;
    // What is sent of it once the turns are free.
    std::string stuckPath;
    size_t stuckSent;
  };
  bool wanted = true;
  std::string file;
  std::optional<int> fileEnded;
  const Case cases[] = {
      {"a trip's end behind its delay's attempt",
       [&](int& asked) {
         server().reply("move/57/end", Reply::envelope(0));
         PXOwedRequests::Handlers handlers;
         handlers.follows = [&asked](const PXGenericRequest& other) {
           return other.url() == "move/57/delay" && ++asked <= kAskedAtMost;
         };
         owed().send(post("move/57/end"), 2, std::move(handlers));
         // Its turn comes right after the delay's, which the server holds.
         server().stall("move/57/delay");
         owed().send(post("move/57/delay"), PXOwedRequests::kTripChangeLevel);
       },
       "move/57/end", 0},
      {"a delay no longer wanted",
       [&](int& asked) {
         server().reply("move/58/delay", Reply::envelope(0));
         PXOwedRequests::Handlers handlers;
         handlers.wanted = [&](const PXGenericRequest&) { return wanted || ++asked > kAskedAtMost; };
         owed().send(post("move/58/delay"), PXOwedRequests::kTripChangeLevel, std::move(handlers));
         wanted = false;  // its trip's end has been delivered meanwhile
       },
       "move/58/delay", 0},
      {"an upload whose file has gone",
       [&](int& asked) {
         server().reply("move/59/upload", Reply::envelope(0));
         file = fileToUpload("gone.amr");
         auto request = post("move/59/upload");
         request->setUpload(kit::Value(file), "data");
         PXOwedRequests::Handlers handlers;
         handlers.wanted = [&](const PXGenericRequest&) {
           if (++asked == kAskedAtMost) fileToUpload("gone.amr");
           return true;
         };
         handlers.onEnded = [&](const PXResult&, int code, const std::string&) { fileEnded = code; };
         owed().send(std::move(request), 5, std::move(handlers));
         ASSERT_TRUE(kit::removeFile(file));
       },
       "move/59/upload", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    holdEightAttempts();
    int asked = 0;
    c.sendStuck(asked);
    server().reply("next", Reply::envelope(0));
    owed().send(post("next"), 20);
    env().runUntilIdle();
    EXPECT_EQ(server().requestCount("next"), 0u);

    // Two turns free: the stuck request's comes first, then the next one's.
    server().release("held/0");
    server().release("held/1");
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount("next") == 1; }));
    env().runUntilIdle();
    EXPECT_LT(asked, kAskedAtMost);
    EXPECT_EQ(server().requestCount(c.stuckPath), c.stuckSent);

    for (size_t i = 2; i < PXOwedRequests::kMostInFlight; ++i) server().release("held/" + std::to_string(i));
    server().release("move/57/delay");
    ASSERT_TRUE(env().runUntil([&] { return owed().pendingCount() == 0; }));
    server().clearRequests();
  }
  EXPECT_EQ(fileEnded, PXOwedRequests::kUploadFileGone);
}

// A record that cannot be read now (an I/O error) is no junk: it stays where
// it is, nothing is set aside, and a later take-up that reads it sends it.
TEST_F(PXOwedRequestsTest, ARecordThatCannotBeReadNowStaysForALaterTakeUp) {
  server().reply("move/57/delay", Reply::envelope(0));
  const std::string path = kit::joinPath(owed().folder(), "1_1700000000_11_1.110");
  // Reading this process's memory from address 0 fails with EIO.
  std::error_code error;
  std::filesystem::create_symlink("/proc/self/mem", path, error);
  ASSERT_FALSE(error) << error.message();
  EXPECT_EQ(adoptAll(1), 0u);
  EXPECT_THAT(PXOutboxRecordNames(), ElementsAre("1_1700000000_11_1.110"));
  EXPECT_FALSE(kit::fileExists(kit::joinPath(owed().folder(), "aside/1_1700000000_11_1.110")));

  // The disk reads again.
  ASSERT_TRUE(kit::removeFile(path));
  leave("1_1700000000_11_1.110", post("move/57/delay", {{"delay", 600}})->archive());
  EXPECT_EQ(adoptAll(1), 1u);
  ASSERT_TRUE(env().runUntil([&] { return owed().pendingCount() == 0; }));
  EXPECT_EQ(server().requestCount("move/57/delay"), 1u);
  EXPECT_THAT(PXOutboxRecordNames(), IsEmpty());
}

// The owed work an earlier version left in the retry queue's folder moves to
// the outbox (other levels stay for the queue).
TEST_F(PXOwedRequestsTest, OwedWorkAnEarlierVersionLeftInTheRetryQueueMovesToTheOutbox) {
  const std::string network = PXFastServiceRequest::sharedInstance().cacheDirectoryName();
  for (const char* name : {"1_1700000000_1_1.110", "2_1700000001_2_1.110", "10_1700000002_3_1.110",
                           "6_1700000003_4_1.110"}) {
    ASSERT_TRUE(kit::writeFileAtomically(kit::joinPath(network, name), post("alarm")->archive()));
  }
  // A name the outbox has already is not overwritten.
  leave("1_1700000000_1_1.110", post("move/57/delay")->archive());
  // Another request at those levels is no owed work: it stays for the queue.
  ASSERT_TRUE(kit::writeFileAtomically(kit::joinPath(network, "2_1700000004_5_1.110"), post("user/3/profile")->archive()));
  owed().moveArchivesLeftInRetryQueue([](const PXGenericRequest& request) { return request.url() != "user/3/profile"; });
  EXPECT_TRUE(kit::fileExists(kit::joinPath(network, "2_1700000004_5_1.110")));
  EXPECT_THAT(PXOutboxRecordNames(), ElementsAre("10_1700000002_3_1.110", "1_1700000000_1_1-1.110",
                                                 "1_1700000000_1_1.110", "2_1700000001_2_1.110"));
  EXPECT_TRUE(kit::fileExists(kit::joinPath(network, "6_1700000003_4_1.110")));
  EXPECT_FALSE(kit::fileExists(kit::joinPath(network, "1_1700000000_1_1.110")));
  server().reply("alarm", Reply::envelope(0));
  server().reply("move/57/delay", Reply::envelope(0));
  EXPECT_EQ(adoptAll(1), 2u);
  ASSERT_TRUE(env().runUntil([&] { return owed().pendingCount() == 0; }));
  EXPECT_EQ(server().requestCount("alarm"), 1u);
  EXPECT_EQ(server().requestCount("move/57/delay"), 1u);
}

// Junk where the outbox keeps folders of its own (a file named ".partial"
// or "aside") is replaced: records are stored all the same, and a record no
// request can be made of is still set aside.
TEST_F(PXOwedRequestsTest, FilesWhereItsOwnFoldersBelongAreReplaced) {
  leave(".partial", "junk");
  leave("aside", "junk");
  leave("1_1700000000_1_1.110", "{not an archive");
  const uint64_t key = owed().keep(post("alarm"), 1);
  EXPECT_TRUE(owed().isStored(key));
  EXPECT_EQ(adoptAll(1), 0u);
  EXPECT_TRUE(kit::fileExists(kit::joinPath(owed().folder(), "aside/1_1700000000_1_1.110")));
  EXPECT_EQ(PXOutboxRecordNames().size(), 1u);
}

// A request waiting for its next attempt goes as soon as the network is back,
// not when its (by then long) wait is over.
TEST_F(PXOwedRequestsTest, WaitingRequestsGoAtOnceWhenTheNetworkComesBack) {
  server().reply("move/57/end", Reply::envelope(0));
  network().setStatus(kit::NetworkStatus::kNotReachable);
  env().runUntilIdle();
  owed().send(post("move/57/end"), 2);
  // Failed at once, and again after 5, 10 and 20 s: the next wait is 40 s.
  env().fastForwardBy(36s);
  EXPECT_EQ(owed().pendingCount(), 1u);
  network().setStatus(kit::NetworkStatus::kReachableViaWiFi);
  ASSERT_TRUE(env().runUntil([&] { return owed().pendingCount() == 0; }, 5s));
  EXPECT_EQ(server().requestCount("move/57/end"), 1u);
  EXPECT_THAT(PXRetryArchiveNames(), IsEmpty());
}

// Runs killed (the context destroyed without its orderly end) and started
// again on the same home.
class PXOwedRequestsRestartTest : public ::testing::Test {
 protected:
  PXOwedRequestsRestartTest() { PXStartRun(env, server, "L1001"); }
  std::optional<size_t> adoptAlarms() {
    std::optional<size_t> adopted;
    PXOwedRequests::sharedInstance().adopt(
        1, [](const PXGenericRequest& request) { return request.url() == "alarm"; }, {},
        [&](size_t n) { adopted = n; });
    EXPECT_TRUE(env.runUntil([&] { return adopted.has_value(); }));
    return adopted;
  }

  kit::testing::TestEnvironment env;
  PXFakeAppServer server;
};

// A request kept when the person commits is on disk before anything is
// sent; a kill before it is sent leaves it to the next run, which sends it
// as its maker; one dropped (taken back) is gone.
TEST_F(PXOwedRequestsRestartTest, AKeptRequestIsStoredNowAndSentByTheNextRunIfThisOneIsKilled) {
  server.reply("alarm", Reply::envelope(0));
  PXOwedRequests& owed = PXOwedRequests::sharedInstance();
  const uint64_t kept = owed.keep(post("alarm", {{"content", "kept"}}), 1);
  const uint64_t taken = owed.keep(post("alarm", {{"content", "taken back"}}), 1);
  EXPECT_TRUE(owed.isStored(kept));
  EXPECT_EQ(PXOutboxRecordNames().size(), 2u);
  owed.drop(taken);
  env.runUntilIdle();
  EXPECT_EQ(server.requestCount("alarm"), 0u);

  env.restartContext();  // killed
  PXStartRun(env, server, "L2002");
  EXPECT_EQ(adoptAlarms(), 1u);
  ASSERT_TRUE(env.runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
  const auto sent = server.requestsTo("alarm");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].formValue("content"), "kept");
  EXPECT_EQ(sent[0].header("uid"), "L1001");
  EXPECT_THAT(PXOutboxRecordNames(), IsEmpty());
}

// A record that cannot be written (here a file stands where the outbox
// folder should be) says so, is written at the next attempt or the orderly
// end once it can be, and the next run sends it.
TEST_F(PXOwedRequestsRestartTest, ARecordThatCannotBeWrittenIsWrittenAtTheOrderlyEndOnceItCan) {
  const std::string folder = PXOwedRequests::folderBesideCaches(kit::AppContext::current().sandbox().cachesPath());
  ASSERT_TRUE(kit::writeFileAtomically(folder, "in the way"));
  server.stall("alarm");
  std::vector<bool> told;
  PXOwedRequests::Handlers handlers;
  handlers.onStoredChanged = [&](bool stored) { told.push_back(stored); };
  PXOwedRequests& owed = PXOwedRequests::sharedInstance();
  const uint64_t key = owed.send(post("alarm"), 1, std::move(handlers));
  EXPECT_FALSE(owed.isStored(key));
  ASSERT_TRUE(env.runUntil([&] { return server.heldRequests() == 1; }));

  kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kWillTerminate);
  EXPECT_FALSE(owed.isStored(key)) << "still in the way";
  ASSERT_TRUE(kit::removeFile(folder));
  kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kWillTerminate);
  EXPECT_TRUE(owed.isStored(key));
  EXPECT_THAT(told, ElementsAre(true));

  env.restartContext();
  server.reply("alarm", Reply::envelope(0));
  server.release("alarm");
  PXStartRun(env, server, "L1001");
  EXPECT_EQ(adoptAlarms(), 1u);
  ASSERT_TRUE(env.runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
  EXPECT_THAT(PXOutboxRecordNames(), IsEmpty());
}

// The outbox cannot hold a record (a file where its folder goes): one kept
// with Place::kOutboxOrSpare goes into the spare outbox, in the same format,
// and the next run takes it up from there once, under its one key; one kept
// for the outbox alone lives only in memory, as before.
TEST_F(PXOwedRequestsRestartTest, ARecordTheOutboxCannotHoldIsKeptInTheSpareOneAndTakenUpOnce) {
  const std::string caches = kit::AppContext::current().sandbox().cachesPath();
  ASSERT_TRUE(kit::writeFileAtomically(PXOwedRequests::folderBesideCaches(caches), "in the way"));
  PXOwedRequests& owed = PXOwedRequests::sharedInstance();
  const uint64_t spare = owed.keep(post("alarm", {{"content", "spare"}}), 1, {}, PXOwedRequests::Place::kOutboxOrSpare);
  const uint64_t memory = owed.keep(post("alarm", {{"content", "memory"}}), 1);
  EXPECT_TRUE(owed.isStored(spare));
  EXPECT_FALSE(owed.isStored(memory));
  ASSERT_EQ(PXSpareOutboxRecordNames().size(), 1u);
  const std::string key = owed.idempotencyKeyOf(spare);

  env.restartContext();  // killed before any attempt
  server.reply("alarm", Reply::envelope(0));
  PXStartRun(env, server, "L1001");
  EXPECT_EQ(adoptAlarms(), 1u);
  ASSERT_TRUE(env.runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
  const auto sent = server.requestsTo("alarm");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].formValue("content"), "spare");
  EXPECT_EQ(sent[0].header(PXGenericRequest::kIdempotencyKeyHeader), key);
  EXPECT_THAT(PXSpareOutboxRecordNames(), IsEmpty());
  EXPECT_EQ(adoptAlarms(), 0u);
}

// hurry() sends a request that waits for its back-off now, and after every
// failure again after the given pause, not the back-off's.
TEST_F(PXOwedRequestsRestartTest, AHurriedRequestGoesNowAndAgainAfterEachFailure) {
  server.reply("alarm", Reply::raw("busy", "text/plain", 503));
  PXOwedRequests& owed = PXOwedRequests::sharedInstance();
  const uint64_t key = owed.send(post("alarm"), 1);
  const auto answered = [&](size_t count) {
    return env.runUntil([&] { return server.requestCount("alarm") == count; }) && env.waitForReplies();
  };
  ASSERT_TRUE(answered(1));
  env.runUntilIdle();
  env.fastForwardBy(1s);  // 4 s of back-off left
  owed.hurry(key, 200ms);
  ASSERT_TRUE(answered(2));
  env.runUntilIdle();
  env.fastForwardBy(199ms);
  EXPECT_EQ(server.requestCount("alarm"), 2u);
  env.fastForwardBy(1ms);
  ASSERT_TRUE(answered(3));
  server.reply("alarm", Reply::envelope(0));
  env.runUntilIdle();
  env.fastForwardBy(200ms);
  ASSERT_TRUE(env.runUntil([&] { return owed.pendingCount() == 0; }));
  EXPECT_EQ(server.requestCount("alarm"), 4u);
}

// A newer request accepted while an older one's attempt may still land is
// killed before it could go once more. Its record says when that can no
// longer happen in wall time, which the device's clock may have moved by
// the next start: it then goes once more no later than an attempt starting
// then could land, and at once when that time has passed.
TEST_F(PXOwedRequestsRestartTest, AnAcceptedRequestsOnceMoreAttemptIsHeldNoLongerThanALateLandingAfterAStart) {
  struct Case {
    const char* name;
    kit::TimeDelta wallMoved;
    kit::TimeDelta goesAfterStart;
  };
  const Case kCases[] = {
      {"the clock set back a day", -24h, kit::seconds(PXOwedRequests::kLateLanding)},
      {"the clock set forward a day", 24h, 0s},
  };
  const auto follows = [](const PXGenericRequest& other) { return other.url().ends_with("/old"); };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string older = "word/" + std::to_string(++n) + "/old";
    const std::string newer = "word/" + std::to_string(n) + "/new";
    server.stall(older);
    server.reply(newer, Reply::envelope(0));
    PXOwedRequests::sharedInstance().send(post(older), 2);
    ASSERT_TRUE(env.runUntil([&] { return server.heldRequests() == 1; }));
    env.fastForwardBy(kit::seconds(PXGenericRequest::kDefaultTimeOut));
    PXOwedRequests::Handlers handlers;
    handlers.follows = follows;
    PXOwedRequests::sharedInstance().dropIf(follows);
    PXOwedRequests::sharedInstance().sendNow(post(newer), 2, std::move(handlers));
    ASSERT_TRUE(env.runUntil([&] { return server.requestCount(newer) == 1; }) && env.waitForReplies());
    env.runUntilIdle();

    env.restartContext();  // killed
    env.clock().setWallTime(kit::Time::now() + c.wallMoved);
    PXStartRun(env, server, "L1001");
    std::optional<size_t> adopted;
    PXOwedRequests::sharedInstance().adopt(
        2, [](const PXGenericRequest&) { return true; },
        [&](const PXGenericRequest&) {
          PXOwedRequests::Handlers again;
          again.follows = follows;
          return again;
        },
        [&](size_t count) { adopted = count; });
    ASSERT_TRUE(env.runUntil([&] { return adopted == 1u; }));
    if (c.goesAfterStart > 0s) {
      env.fastForwardBy(c.goesAfterStart - 1s);
      EXPECT_EQ(server.requestCount(newer), 1u);
      env.fastForwardBy(1s);
    }
    ASSERT_TRUE(env.runUntil([&] { return server.requestCount(newer) == 2; }));
    ASSERT_TRUE(env.runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
    EXPECT_EQ(server.requestsTo(newer)[1].header(PXGenericRequest::kIdempotencyKeyHeader),
              server.requestsTo(newer)[0].header(PXGenericRequest::kIdempotencyKeyHeader) +
                  PXOwedRequests::kOnceMoreKeySuffix);
    EXPECT_THAT(PXOutboxRecordNames(), IsEmpty());
    server.release(older);
    ASSERT_TRUE(env.waitForReplies());
  }
}

// A temporary record a kill left (it holds the person's token) is removed
// at the next start.
TEST_F(PXOwedRequestsRestartTest, TemporaryRecordsAKillLeftAreRemovedAtTheNextStart) {
  const std::string partial = kit::joinPath(PXOwedRequests::sharedInstance().folder(), ".partial");
  ASSERT_TRUE(kit::makeDirectories(partial));
  const std::string left = kit::joinPath(partial, "4242-0");
  ASSERT_TRUE(kit::writeFileAtomically(left, post("alarm")->archive()));
  env.restartContext();  // killed while writing
  PXStartRun(env, server, "L1001");
  PXOwedRequests::sharedInstance();
  EXPECT_FALSE(kit::fileExists(left));
}

// One replay pass of the retry queue, on the worker queue as at launch,
// virtual time moved through its waits; the names of the archives it sent.
std::vector<std::string> replayPass(kit::testing::TestEnvironment& env) {
  struct Heard {
    std::mutex mutex;
    std::vector<std::string> events;
  };
  auto heard = std::make_shared<Heard>();
  PXFastServiceRequest& queue = PXFastServiceRequest::sharedInstance();
  queue.setPassObserverForTesting([heard](const std::string& event) {
    std::lock_guard lock(heard->mutex);
    heard->events.push_back(event);
    kit::RunLoop::postToMainFromAnyThread([] {});
  });
  // Safe: the worker queue finishes before the context destroys the queue.
  kit::WorkerQueue::post([&queue] { queue.checkAndRestoreFailedRequest(); });
  std::vector<std::string> sent;
  for (size_t seen = 0;;) {
    std::string event;
    const bool heardOne = env.runUntil([&] {
      std::lock_guard lock(heard->mutex);
      if (heard->events.size() == seen) return false;
      event = heard->events[seen++];
      return true;
    });
    EXPECT_TRUE(heardOne) << "the pass never ended";
    if (!heardOne || event == "end") break;
    if (event.starts_with("wait ")) {
      env.fastForwardBy(kit::seconds(std::stoi(event.substr(5))));
    } else if (event.starts_with("send ")) {
      sent.push_back(event.substr(5));
    }
  }
  queue.setPassObserverForTesting(nullptr);
  return sent;
}

// A launch killed between linking an earlier version's alarm into the outbox
// and removing it from the retry queue's folder: the next launch finds it
// linked already and finishes the move, so the alarm goes once, with one key.
TEST_F(PXOwedRequestsRestartTest, AnArchiveAKilledMoveHadLinkedAlreadyIsNotLinkedAgain) {
  const std::string network = PXFastServiceRequest::sharedInstance().cacheDirectoryName();
  const std::string name = "1_1700000000_1_1.110";
  const std::string from = kit::joinPath(network, name);
  ASSERT_TRUE(kit::writeFileAtomically(from, post("alarm", {{"content", "old"}})->archive()));
  ASSERT_EQ(link(from.c_str(), kit::joinPath(PXOwedRequests::sharedInstance().folder(), name).c_str()), 0);

  env.restartContext();  // killed before the unlink
  PXStartRun(env, server, "L1001");
  server.reply("alarm", Reply::envelope(0));
  PXOwedRequests::sharedInstance().moveArchivesLeftInRetryQueue([](const PXGenericRequest&) { return true; });
  EXPECT_FALSE(kit::fileExists(from));
  EXPECT_THAT(PXOutboxRecordNames(), ElementsAre(name));
  EXPECT_EQ(adoptAlarms(), 1u);
  ASSERT_TRUE(env.runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
  env.fastForwardBy(3min);
  EXPECT_EQ(server.requestCount("alarm"), 1u);
  EXPECT_THAT(PXOutboxRecordNames(), IsEmpty());
}

// An alarm an earlier version left in a retry folder the app cannot write:
// moved to the outbox all the same, it is sent from there with one id in
// every launch until the server has it, and never by the queue's passes,
// nor moved and sent again once delivered.
TEST_F(PXOwedRequestsRestartTest, AnArchiveTheRetryFolderCannotLoseIsSentOnceWithOneKeyAcrossLaunches) {
  const std::string network = PXFastServiceRequest::sharedInstance().cacheDirectoryName();
  const std::string name = "1_1700000000_1_1.110";
  ASSERT_TRUE(kit::writeFileAtomically(kit::joinPath(network, name), post("alarm", {{"content", "old"}})->archive()));
  const auto launch = [&] {
    PXOwedRequests& owed = PXOwedRequests::sharedInstance();
    owed.setRetryFolderUnwritableForTesting(true);
    owed.moveArchivesLeftInRetryQueue([](const PXGenericRequest&) { return true; });
    EXPECT_THAT(replayPass(env), IsEmpty());
    return adoptAlarms();
  };
  server.reply("alarm", Reply::raw("<html>busy</html>", "text/html", 503));
  EXPECT_EQ(launch(), 1u);
  ASSERT_TRUE(env.runUntil([&] { return server.requestCount("alarm") == 1; }) && env.waitForReplies());

  env.restartContext();  // killed before the server took it
  PXStartRun(env, server, "L1001");
  server.reply("alarm", Reply::envelope(0));
  EXPECT_EQ(launch(), 1u);
  ASSERT_TRUE(env.runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));

  env.restartContext();
  PXStartRun(env, server, "L1001");
  EXPECT_EQ(launch(), 0u);
  env.runUntilIdle();
  const auto sent = server.requestsTo("alarm");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_FALSE(sent[0].header(PXGenericRequest::kIdempotencyKeyHeader).empty());
  EXPECT_EQ(sent[0].header(PXGenericRequest::kIdempotencyKeyHeader),
            sent[1].header(PXGenericRequest::kIdempotencyKeyHeader));
  EXPECT_THAT(PXOutboxRecordNames(), IsEmpty());
  EXPECT_TRUE(kit::fileExists(kit::joinPath(network, name)));  // still where it cannot be removed

  // Once it can be removed there, it is, and the outbox forgets it.
  PXOwedRequests::sharedInstance().setRetryFolderUnwritableForTesting(false);
  PXOwedRequests::sharedInstance().moveArchivesLeftInRetryQueue([](const PXGenericRequest&) { return true; });
  EXPECT_FALSE(kit::fileExists(kit::joinPath(network, name)));
  EXPECT_FALSE(kit::fileExists(kit::joinPath(PXOwedRequests::sharedInstance().folder(), "moved/" + name)));
}

}  // namespace
