#include "travel/PXMoveEndService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/PXNotification.h"
#include "core/launch/PXFastServiceManager.h"
#include "core/move/PXMoveContext.h"
#include "core/move/PXMoveRescheduleService.h"
#include "core/net/PXOwedRequests.h"
#include "core/storage/PXLiteStorage.h"
#include "core/system/PXFastServiceNetWorkState.h"
#include "kit/base/AppContext.h"
#include "kit/base/UserDefaults.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/net/CurlHttpClient.h"
#include "kit/net/testing/ProgressCountingHttpClient.h"
#include "kit/net/testing/FakeReachability.h"
#include "testsupport/PXRestartedRun.h"
#include "testsupport/PXRetryArchives.h"
#include "testsupport/PXServerActions.h"
#include "testsupport/screen/PXScreenTest.h"
#include "travel/PXGuardianRequests.h"
#include "travel/PXTravel.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/alerts/PXProgressOverlay.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Reply = PXFakeAppServer::Reply;

class PXMoveEndServiceTest : public PXScreenTest {
 protected:
  PXMoveEndServiceTest() {
    kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
    // Safe: the tokens are members of the fixture.
    for (const char* name : {PXNotification::kMoveIdChange, PXNotification::kForceMoveDone}) {
      observers_.push_back(center.addObserver(name, [this, name](const kit::Notification& n) {
        events.push_back(std::string(name) + " " + kit::Json::write(n.userInfo));
      }));
    }
  }

  PXMoveContext& context() { return PXMoveContext::sharedInstance(); }
  PXMoveEndService& service() { return PXMoveEndService::sharedInstance(); }
  int32_t now() { return static_cast<int32_t>(kit::Time::now().wholeSecondsSince1970()); }

  void startTrip(int32_t moveId, int32_t type) {
    // A fix of this run, named.
    kit::Location fix;
    fix.coordinate = {30.25, 120.16};
    context().setLocation(fix);
    PXUserLocInfo here = PXMoveContext::positionOfFix(fix);
    here.city_name = "杭州市";
    context().setCurr_pos(here);
    context().setType(type);
    context().setStart_time(now() - 300);
    context().setExpect(1800);
    context().setLatest_expect(1800);
    context().setMove_id(moveId);
    context().synchronize();
  }
  // Ends the running trip, recording the completion among the notifications.
  void quit(bool inBackground = false) {
    service().sendQuitRequestInBackground(inBackground,
                                          [this](const PXResult&, int code, const std::string&) {
                                            events.push_back("completion " + std::to_string(code));
                                          });
  }
  // The text of the progress overlay shown over the key window, if any.
  std::optional<std::string> overlayText() {
    for (const auto& view : window().subviews()) {
      auto* overlay = dynamic_cast<PXProgressOverlay*>(view.get());
      if (overlay && overlay->isShowing()) return overlay->labelText();
    }
    return std::nullopt;
  }
  bool hasOverlay() {
    for (const auto& view : window().subviews()) {
      if (dynamic_cast<PXProgressOverlay*>(view.get())) return true;
    }
    return false;
  }
  // The notifications of an ended trip, in their order.
  static std::vector<std::string> notices(int32_t moveId, int32_t type) {
    return {R"(MOVE_ID_CHANGE {"move_id":0})",
            "FORCE_MOVE_DONE " +
                kit::Json::write(kit::Value{{"move_id", moveId}, {"move_type", type}})};
  }
  // The completion with `code`, then the notifications.
  static std::vector<std::string> ended(int code, int32_t moveId, int32_t type) {
    std::vector<std::string> all{"completion " + std::to_string(code)};
    for (std::string& notice : notices(moveId, type)) all.push_back(std::move(notice));
    return all;
  }

  std::vector<std::string> events;

 private:
  std::vector<kit::ObserverToken> observers_;
};

TEST_F(PXMoveEndServiceTest, EndsTheTripOnTheServerThenOnThePhone) {
  struct Case {
    const char* name;
    int32_t type;
    bool arrived;
    int32_t delays;
    std::string overlay;
    std::string sentContext;
  };
  const Case kCases[] = {
      {"night walk quit on the way", 1, false, 0, "正在退出走夜路保护模式...",
       R"({"latest_expect":1800,"time_used":300})"},
      {"car ride arrived after a delay", 2, true, 1, "正在退出搭夜车保护模式...",
       R"({"latest_expect":1800,"delay_times":1,"time_used":300})"},
      {"adopted trip of no kind", -1, false, 0, "正在退出保护模式...",
       R"({"latest_expect":1800,"time_used":300})"},
  };
  server().reply("move/57/end", Reply::envelope(0));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    events.clear();
    server().clearRequests();
    startTrip(57, c.type);
    context().setIs_arrived(c.arrived);
    context().setDelay_times(c.delays);
    server().stall("move/57/end");

    quit();
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount("move/57/end") == 1; }));
    EXPECT_EQ(overlayText(), c.overlay);
    EXPECT_TRUE(context().isMoving());  // until the server has answered
    EXPECT_THAT(events, IsEmpty());

    const PXFakeAppServer::Request sent = server().lastRequest("move/57/end");
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.queryValue("context"), c.sentContext);
    EXPECT_EQ(sent.queryValue("arrived"), c.arrived ? "1" : "0");
    const std::optional<kit::Value> pos = kit::Json::parse(sent.queryValue("pos"));
    ASSERT_TRUE(pos);
    EXPECT_EQ((*pos)["city_name"], kit::Value("杭州市"));
    EXPECT_EQ((*pos)["time"], kit::Value(static_cast<int64_t>(now())));

    server().release("move/57/end");
    ASSERT_TRUE(env().runUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(events, ended(0, 57, c.type));
    EXPECT_FALSE(context().isMoving());
    EXPECT_EQ(context().type(), -1);
    EXPECT_FALSE(hasOverlay());
    // Saved as ended: a restart finds no trip.
    EXPECT_EQ(kit::UserDefaults::standard().objectForKey(PXMoveContext::kDefaultsKey)["move_id"],
              kit::Value(0));
  }
  EXPECT_THAT(PXRetryArchiveNames(), IsEmpty());
}

TEST_F(PXMoveEndServiceTest, WithoutATripNothingHappens) {
  quit();
  quit(/*inBackground=*/true);
  env().runUntilIdle();
  EXPECT_THAT(server().requests(), IsEmpty());
  EXPECT_FALSE(hasOverlay());
  EXPECT_THAT(events, IsEmpty());
  EXPECT_EQ(PXOwedRequests::sharedInstance().pendingCount(), 0u);
}

TEST_F(PXMoveEndServiceTest, FailuresEndTheTripAndOnlyUndeliveredRequestsAreQueued) {
  struct Case {
    const char* name;
    bool networkOff;
    Reply reply;
    int code;
    std::vector<int> archived;
  };
  const Case kCases[] = {
      {"no network", true, Reply::envelope(0), PXGenericRequest::kNoNetwork, {2}},
      {"reply not JSON",
       false,
       Reply::raw("<html>", "text/html"),
       PXGenericRequest::kUnreadableReply,
       {2}},
      {"server error", false, Reply::envelope(60001, "行程不存在"), 60001, {}},
      {"transport failure", false, Reply::reset(), PXGenericRequest::kTransportFailure, {2}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PXRemoveRetryArchives();
    events.clear();
    startTrip(57, 1);
    server().reply("move/57/end", c.reply);
    network().setStatus(c.networkOff ? kit::NetworkStatus::kNotReachable
                                     : kit::NetworkStatus::kReachableViaWiFi);

    quit();
    ASSERT_TRUE(env().runUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(events, ended(c.code, 57, 1));
    EXPECT_FALSE(context().isMoving());
    EXPECT_FALSE(hasOverlay());
    EXPECT_EQ(PXRetryArchiveLevels(), c.archived);
    if (c.archived.empty()) continue;
    // The queued end is the whole request, for a replay once the network is back.
    auto replay = PXRetryArchive(PXRetryArchiveNames().at(0));
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->url(), "move/57/end");
    EXPECT_EQ(replay->method(), PXGenericRequest::kGet);
    EXPECT_EQ(replay->params()->find("arrived")->intValue(), 0);
  }
}

// The guardians are owed the end: stored before its first attempt, sent again
// as the person who ran the trip until the server has it, though the trip has
// ended on the phone and someone else has signed in.
TEST_F(PXMoveEndServiceTest, AnEndLostOnTheWayIsSentAgainAsItsMakerUntilTheServerHasIt) {
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  for (const bool timedOut : {false, true}) {
    SCOPED_TRACE(timedOut ? "time-out" : "reset");
    events.clear();
    server().clearRequests();
    store.setUser_id("L1001");
    store.setToken("t-1001");
    startTrip(57, 1);
    server().stall("move/57/end");
    if (!timedOut) server().reply("move/57/end", Reply::reset());
    quit();
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount("move/57/end") == 1; }));
    EXPECT_THAT(PXRetryArchiveLevels(), ElementsAre(PXMoveEndService::kRetryLevel));
    EXPECT_THAT(events, IsEmpty());
    if (timedOut) {
      // Held at the server while the phone gives up.
      env().fastForwardBy(kit::seconds(PXGenericRequest::kDefaultTimeOut));
    } else {
      server().release("move/57/end");
    }
    ASSERT_TRUE(env().runUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(events, ended(PXGenericRequest::kTransportFailure, 57, 1));
    EXPECT_THAT(PXRetryArchiveLevels(), ElementsAre(PXMoveEndService::kRetryLevel));

    store.setUser_id("L2002");
    store.setToken("t-2002");
    server().reply("move/57/end", Reply::envelope(0));
    server().release("move/57/end");
    env().fastForwardBy(kit::seconds(PXOwedRequests::kFirstRetryDelay));
    ASSERT_TRUE(env().runUntil([&] {
      env().runUntilIdle();
      return server().requestCount("move/57/end") == 2 && PXOwedRequests::sharedInstance().pendingCount() == 0;
    }));
    for (const auto& sent : server().requestsTo("move/57/end")) {
      EXPECT_EQ(sent.header("uid"), "L1001");
      EXPECT_EQ(sent.header("token"), "t-1001");
    }
    EXPECT_THAT(PXRetryArchiveNames(), IsEmpty());
  }
}

// A second end (the automatic one asked again) while the first's attempt is
// on its way replaces it under the same key: that attempt may have reached
// the server, which takes one end of the trip however often it is asked.
TEST_F(PXMoveEndServiceTest, ASecondCallCancelsTheFirstAndGoesUnderItsKey) {
  startTrip(57, 2);
  server().stall("move/57/end");
  server().reply("move/57/end", Reply::envelope(0));
  std::vector<std::string> completions;
  service().sendQuitRequestInBackground(
      false, [&](const PXResult&, int, const std::string&) { completions.push_back("first"); });
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("move/57/end") == 1; }));
  service().sendQuitRequestInBackground(
      false, [&](const PXResult&, int, const std::string&) { completions.push_back("second"); });
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("move/57/end") == 2; }));
  server().release("move/57/end");
  ASSERT_TRUE(env().runUntil([&] { return events.size() == 2; }));
  env().runUntilIdle();
  EXPECT_THAT(completions, ElementsAre("second"));
  EXPECT_EQ(events, notices(57, 2));
  const auto sent = server().requestsTo("move/57/end");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_FALSE(sent[0].header(PXGenericRequest::kIdempotencyKeyHeader).empty());
  EXPECT_EQ(sent[0].header(PXGenericRequest::kIdempotencyKeyHeader),
            sent[1].header(PXGenericRequest::kIdempotencyKeyHeader));
  EXPECT_FALSE(hasOverlay());  // both overlays gone
  EXPECT_THAT(PXRetryArchiveNames(), IsEmpty());  // the replaced end's archive too
}

// Minimised, nobody looks at the window and the main loop runs on: the
// automatic end goes at once without an overlay, and never holds the main
// loop, though the server holds it.
TEST_F(PXMoveEndServiceTest, InTheBackgroundTheEndGoesAtOnceAndNeverHoldsTheMainLoop) {
  startTrip(57, 1);
  server().stall("move/57/end");
  server().reply("move/57/end", Reply::envelope(0));
  quit(/*inBackground=*/true);
  EXPECT_FALSE(hasOverlay());
  ASSERT_TRUE(env().runUntil([&] { return server().heldRequests() == 1; }));
  EXPECT_THAT(events, IsEmpty());
  EXPECT_TRUE(context().isMoving());
  server().release("move/57/end");
  ASSERT_TRUE(env().runUntil([&] { return events.size() == 3; }));
  EXPECT_EQ(events, ended(0, 57, 1));
}

// The end is what the person waits for under the overlay: it goes at once
// beside eight voice notes the server holds (no virtual time moves), and the
// overlay never stays longer than the request's time-out: the trip ends here
// and the end goes on being sent.
TEST_F(PXMoveEndServiceTest, AnEndGoesAtOnceBesideHeldUploadsAndItsOverlayIsBounded) {
  for (int i = 0; i < 8; ++i) {
    const std::string note = "move/" + std::to_string(60 + i) + "/upload";
    server().stall(note);
    const std::string file = kit::joinPath(kit::AppContext::current().sandbox().cachesPath(), "note" + std::to_string(i));
    ASSERT_TRUE(kit::writeFileAtomically(file, "#!AMR\n"));
    auto upload = PXGenericRequest::create(note);
    upload->setMethod(PXGenericRequest::kPost);
    upload->setUpload(kit::Value(file), "data");
    PXOwedRequests::sharedInstance().send(std::move(upload), 10);
  }
  ASSERT_TRUE(env().runUntil([&] { return server().heldRequests() == 8; }));
  startTrip(57, 1);
  server().stall("move/57/end");
  server().reply("move/57/end", Reply::envelope(0));
  quit();
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("move/57/end") == 1; }));
  EXPECT_EQ(overlayText(), "正在退出走夜路保护模式...");
  server().release("move/57/end");
  ASSERT_TRUE(env().runUntil([&] { return events.size() == 3; }));
  EXPECT_EQ(events, ended(0, 57, 1));
  EXPECT_FALSE(hasOverlay());

  // An answer that never comes: the overlay goes after the time-out.
  events.clear();
  startTrip(58, 1);
  server().stall("move/58/end");
  server().reply("move/58/end", Reply::envelope(0));
  quit();
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("move/58/end") == 1; }));
  env().fastForwardBy(kit::seconds(PXGenericRequest::kDefaultTimeOut - 1));
  EXPECT_EQ(overlayText(), "正在退出走夜路保护模式...");
  env().fastForwardBy(kit::seconds(1));
  env().runUntilIdle();
  EXPECT_FALSE(overlayText().has_value());
  EXPECT_FALSE(context().isMoving());
  EXPECT_EQ(events.size(), 3u);
  EXPECT_TRUE(PXOwedRequests::sharedInstance().anyPending(
      [](const PXGenericRequest& request) { return request.url() == "move/58/end"; }));
  server().releaseAll();
}

// The overlay's bound is a timer of its own: a reply that trickles in
// restarts the request's time-out with every byte, never the overlay's. At
// the bound the trip ends here and the end goes on being sent.
TEST_F(PXMoveEndServiceTest, AnEndsOverlayGoesAtItsBoundWhileTheAnswerTrickles) {
  auto& http = dynamic_cast<kit::testing::ProgressCountingHttpClient&>(kit::HttpClient::install(
      std::make_unique<kit::testing::ProgressCountingHttpClient>(kit::AppContext::current().singleton<kit::CurlHttpClient>())));
  startTrip(58, 1);
  server().reply("move/58/end", Reply::trickle(std::string(100000, ' '), std::chrono::milliseconds(10)));
  quit();
  ASSERT_TRUE(env().runUntil([&] { return http.progressReports() > 0; }));
  env().fastForwardBy(kit::seconds(PXGenericRequest::kDefaultTimeOut - 1));
  // A byte seen now: the request's own time-out runs again from here.
  const int seen = http.progressReports();
  ASSERT_TRUE(env().runUntil([&] { return http.progressReports() > seen; }));
  EXPECT_EQ(overlayText(), "正在退出走夜路保护模式...");
  env().fastForwardBy(kit::seconds(1));
  EXPECT_FALSE(overlayText().has_value());
  EXPECT_FALSE(context().isMoving());
  EXPECT_EQ(events, ended(PXGenericRequest::kTransportFailure, 58, 1));
  EXPECT_EQ(server().requestCount("move/58/end"), 1u);  // the attempt still trickling, not another
  EXPECT_TRUE(PXOwedRequests::sharedInstance().anyPending(
      [](const PXGenericRequest& request) { return request.url() == "move/58/end"; }));
}

// An end the phone cannot store lives only while the app runs: the person is
// told, for as long as it is so (what else is told meanwhile gets its time),
// and the trip stays shown running (a kill would find it so, and the person
// can end it again) until the end is stored or delivered; then the notice
// goes at once.
TEST_F(PXMoveEndServiceTest, AnEndThePhoneCannotStoreKeepsTheTripRunningUntilStoredOrDelivered) {
  const std::string outbox = PXOwedRequests::folderBesideCaches(kit::AppContext::current().sandbox().cachesPath());
  for (const bool storedLater : {true, false}) {
    SCOPED_TRACE(storedLater ? "stored later" : "delivered");
    std::filesystem::remove_all(outbox);
    ASSERT_TRUE(kit::writeFileAtomically(outbox, "in the way"));
    events.clear();
    startTrip(57, 1);
    network().setStatus(kit::NetworkStatus::kNotReachable);
    quit();
    env().runUntilIdle();
    EXPECT_TRUE(context().isMoving());
    EXPECT_THAT(events, IsEmpty());
    EXPECT_FALSE(overlayText().has_value());
    EXPECT_THAT(toast(), ::testing::HasSubstr(PXMoveEndService::kEndNotStoredText));
    bool otherToldMeanwhile = false;
    for (int second = 1; second <= 30; ++second) {
      if (second == 10) PXFastServiceAlertView::sharedInstance().showInTurn("已保存");
      env().fastForwardBy(kit::seconds(1));
      if (toast() == "  已保存  ") {
        otherToldMeanwhile = true;
        continue;
      }
      ASSERT_THAT(toast(), ::testing::HasSubstr(PXMoveEndService::kEndNotStoredText)) << "at " << second << " s";
    }
    EXPECT_TRUE(otherToldMeanwhile);
    EXPECT_TRUE(context().isMoving());
    EXPECT_EQ(kit::UserDefaults::standard().objectForKey(PXMoveContext::kDefaultsKey)["move_id"], kit::Value(57));
    if (storedLater) {
      kit::removeFile(outbox);
      env().fastForwardBy(kit::seconds(PXOwedRequests::kFirstRetryDelay));  // written again at the next attempt
    } else {
      server().reply("move/57/end", Reply::envelope(0));
      network().setStatus(kit::NetworkStatus::kReachableViaWiFi);
    }
    ASSERT_TRUE(env().runUntil([&] { return events.size() == 3; }));
    EXPECT_FALSE(context().isMoving());
    EXPECT_THAT(toast(), ::testing::Not(::testing::HasSubstr(PXMoveEndService::kEndNotStoredText)));
    network().setStatus(kit::NetworkStatus::kReachableViaWiFi);
    server().reply("move/57/end", Reply::envelope(0));
    ASSERT_TRUE(env().runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
  }
}

// Every road that ends a sign-in ends a running trip as the sign-out does,
// as the trip's person: signed in elsewhere, the end is refused (6002) and
// kept; it goes with the new token once the person signs in again, never as
// someone else.
TEST_F(PXMoveEndServiceTest, ALostSignInEndsTheTripAndItsEndGoesAtThePersonsNextSignIn) {
  PXTravel::install();
  PXFastServiceManager::sharedInstance().hooks().restoreMoveContext();
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  store.setUser_id("L1001");
  store.setToken("t-old");
  startTrip(57, 1);
  server().replyBy("move/57/end", [](const PXFakeAppServer::Request& request) {
    return request.header("token") == "t-new" ? Reply::envelope(0) : Reply::envelope(6002, "登录已失效");
  });
  store.endSignIn();  // a "signed in elsewhere" push, a refused token
  EXPECT_FALSE(context().isMoving());
  EXPECT_EQ(events, notices(57, 1));
  ASSERT_TRUE(env().runUntil([&] { return PXOwedRequests::sharedInstance().keptForSignInCountForTesting() == 1; }));
  EXPECT_EQ(server().lastRequest("move/57/end").header("token"), "t-old");

  // Someone else signs in: nothing goes as them.
  store.setToken("t-other");
  store.setUser_id("L2002");
  env().fastForwardBy(kit::seconds(120));
  EXPECT_EQ(server().requestCount("move/57/end"), 1u);
  store.endSignIn();

  store.setToken("t-new");
  store.setUser_id("L1001");
  ASSERT_TRUE(env().runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
  const auto sent = server().requestsTo("move/57/end");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].header("token"), "t-new");
  EXPECT_EQ(sent[1].header("uid"), "L1001");
  EXPECT_THAT(PXOutboxRecordNames(), IsEmpty());
}

// The server names, at an activation, a trip this phone does not run: it is
// ended there, with nothing shown over the window, run or announced here.
// A trip whose end is owed already (the trip ended here, its end not yet
// delivered: in this run, or left by an earlier one and still being taken up
// at launch) is left to that end, which goes alone under its one key; one
// whose end was delivered in this run gets none again.
TEST_F(PXMoveEndServiceTest, AnActivationNamingATripNotRunHereEndsItThereUnlessItsEndIsOwed) {
  PXTravel::install();
  PXFastServiceManager::sharedInstance().hooks().restoreMoveContext();
  const auto activationNames = [](int32_t moveId) {
    kit::NotificationCenter::defaultCenter().post(PXNotification::kGetLatestMoveId,
                                                  kit::Value{{"latest_move_id", moveId}});
  };
  const auto keysTo = [&](const std::string& end) {
    std::set<std::string> keys;
    for (const auto& request : server().requestsTo(end)) keys.insert(request.header(PXGenericRequest::kIdempotencyKeyHeader));
    return keys;
  };

  {
    SCOPED_TRACE("nothing owed");
    server().reply("move/57/end", Reply::envelope(0));
    activationNames(57);
    EXPECT_FALSE(overlayText().has_value());
    EXPECT_FALSE(context().isMoving());
    ASSERT_TRUE(env().runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
    ASSERT_EQ(server().requestCount("move/57/end"), 1u);
    const PXFakeAppServer::Request sent = server().lastRequest("move/57/end");
    // A trip this phone did not run has no context known here.
    EXPECT_EQ(sent.queryValue("context"), "{}");
    EXPECT_EQ(sent.queryValue("arrived"), "0");
    EXPECT_THAT(events, IsEmpty());
  }
  {
    SCOPED_TRACE("ended here in this run");
    const std::string end = "move/58/end";
    startTrip(58, 1);
    server().reply(end, Reply::raw("<html>busy</html>", "text/html", 503));
    quit();
    ASSERT_TRUE(env().runUntil([&] { return !context().isMoving(); }));
    server().stall(end);
    for (int activation = 0; activation < 3; ++activation) {
      activationNames(58);
      env().runUntilIdle();
      EXPECT_FALSE(overlayText().has_value());
      EXPECT_EQ(PXOwedRequests::sharedInstance().pendingCount(end), 1u);
      env().fastForwardBy(kit::seconds(PXOwedRequests::kFirstRetryDelay));
    }
    server().reply(end, Reply::envelope(0));
    server().release(end);
    ASSERT_TRUE(env().runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
    EXPECT_EQ(keysTo(end).size(), 1u);
    EXPECT_FALSE(context().isMoving());

    // Delivered in this run: nothing of it is owed any more, and the server
    // naming the trip again is not given a second end.
    const size_t delivered = server().requestCount(end);
    activationNames(58);
    env().runUntilIdle();
    EXPECT_EQ(PXOwedRequests::sharedInstance().pendingCount(end), 0u);
    ASSERT_TRUE(env().waitForReplies());
    EXPECT_EQ(server().requestCount(end), delivered);
  }
  {
    SCOPED_TRACE("left by an earlier run, named while it is taken up");
    events.clear();
    const std::string end = "move/59/end";
    auto left = PXGenericRequest::create(end, PXParams{{"arrived", 0}});
    left->setIdempotencyKey("left-by-an-earlier-run");
    ASSERT_TRUE(kit::writeFileAtomically(
        kit::joinPath(PXOwedRequests::sharedInstance().folder(), "2_1700001001_1_1.110"), left->archive()));
    server().stall(end);
    PXMoveEndService::adoptSavedRequests();
    activationNames(59);  // before the take-up has read the outbox
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(end) == 1; }));
    env().runUntilIdle();
    EXPECT_EQ(PXOwedRequests::sharedInstance().pendingCount(end), 1u);
    server().reply(end, Reply::envelope(0));
    server().release(end);
    ASSERT_TRUE(env().runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
    EXPECT_THAT(keysTo(end), ElementsAre("left-by-an-earlier-run"));
    EXPECT_THAT(events, IsEmpty());
  }
}

// A trip's change never lands after its end, nor holds the end longer than
// an attempt of its own already on its way: a delay the server keeps
// answering with pages is dropped when the end goes (the end supersedes it);
// one whose attempt is on its way is waited for, then dropped all the same.
// The trip ends on the phone at once. Once the server has the end, nothing
// more about the trip is sent.
TEST_F(PXMoveEndServiceTest, AnEndWaitsOnlyForAChangesAttemptOnItsWayAndSupersedesTheRest) {
  for (const bool onItsWay : {false, true}) {
    SCOPED_TRACE(onItsWay ? "an attempt on its way" : "waiting for its next attempt");
    const int32_t moveId = onItsWay ? 58 : 57;
    const std::string end = "move/" + std::to_string(moveId) + "/end";
    const std::string delay = "move/" + std::to_string(moveId) + "/delay";
    server().clearRequests();
    startTrip(moveId, 1);
    server().reply(end, Reply::envelope(0));
    server().reply(delay, Reply::raw("<html>busy</html>", "text/html", 500));
    if (onItsWay) server().stall(delay);
    PXOwedRequests::sharedInstance().send(PXGenericRequest::create(delay, PXParams{{"delay", 600}}),
                                          PXOwedRequests::kTripChangeLevel,
                                          PXMoveRescheduleService::tripChangeHandlers(moveId));
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(delay) == 1; }));
    ASSERT_TRUE(waitForReplies());
    env().runUntilIdle();

    quit();
    EXPECT_EQ(context().move_id(), 0);
    EXPECT_FALSE(overlayText());
    if (onItsWay) {
      env().runUntilIdle();
      EXPECT_EQ(server().requestCount(end), 0u);
      server().release(delay);
    }
    // No virtual time moves: the end goes without waiting for a later attempt.
    ASSERT_TRUE(env().runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
    EXPECT_EQ(server().requestCount(end), 1u);
    std::vector<std::string> order;
    for (const auto& request : server().requests()) order.push_back(request.path);
    EXPECT_THAT(order, ElementsAre(delay, end));
    env().fastForwardBy(kit::seconds(3 * 60));
    EXPECT_EQ(server().requestCount(delay), 1u);
    EXPECT_THAT(PXRetryArchiveNames(), IsEmpty());
  }

  // A change of that trip owed after its end was delivered (taken up late).
  const std::string delay = "move/57/delay";
  server().reply(delay, Reply::envelope(0));
  PXOwedRequests::sharedInstance().send(PXGenericRequest::create(delay, PXParams{{"delay", 600}}),
                                        PXOwedRequests::kTripChangeLevel,
                                        PXMoveRescheduleService::tripChangeHandlers(57));
  env().fastForwardBy(kit::seconds(3 * 60));
  EXPECT_EQ(server().requestCount(delay), 0u);
  EXPECT_EQ(PXOwedRequests::sharedInstance().pendingCount(), 0u);
  EXPECT_THAT(PXRetryArchiveNames(), IsEmpty());
}

// A delay the server has but acts on only after the app's attempt timed out,
// and after the trip's end given meanwhile went: the end goes once more,
// under its one key, when the delay can no longer land, and is the last that
// a server acting on every request acts on for the trip.
TEST_F(PXMoveEndServiceTest, AnEndAfterADelayTimedOutIsTheLastTheServerActsOnForTheTrip) {
  const std::string end = "move/57/end";
  const std::string delay = "move/57/delay";
  PXServerActions acted;
  acted.accept(server(), end, PXServerActions::Keys::kActOnEveryRequest);
  acted.accept(server(), delay, PXServerActions::Keys::kActOnEveryRequest);
  startTrip(57, 1);
  server().stall(delay);
  PXOwedRequests::sharedInstance().send(PXGenericRequest::create(delay, PXParams{{"delay", 600}}),
                                        PXOwedRequests::kTripChangeLevel,
                                        PXMoveRescheduleService::tripChangeHandlers(57));
  ASSERT_TRUE(env().runUntil([&] { return server().heldRequests() == 1; }));
  // Held at the server while the app gives up on it.
  env().fastForwardBy(kit::seconds(PXGenericRequest::kDefaultTimeOut));
  env().fastForwardBy(kit::seconds(2));
  quit();
  ASSERT_TRUE(env().runUntil([&] { return acted.paths() == std::vector<std::string>{end}; }));
  EXPECT_FALSE(context().isMoving());
  server().release(delay);
  ASSERT_TRUE(env().runUntil([&] { return acted.paths().size() == 2; }));
  ASSERT_TRUE(waitForReplies());

  env().fastForwardBy(kit::seconds(PXOwedRequests::kLateLanding));
  ASSERT_TRUE(env().runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
  env().fastForwardBy(kit::seconds(3 * 60));
  EXPECT_THAT(acted.paths(), ElementsAre(end, delay, end));
  const auto ends = server().requestsTo(end);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].header(PXGenericRequest::kIdempotencyKeyHeader),
            ends[1].header(PXGenericRequest::kIdempotencyKeyHeader));
  EXPECT_THAT(PXOutboxRecordNames(), IsEmpty());
}

// The records (".110") the outbox folder gains and loses, as "+name" and
// "-name" in the order the folder saw them.
class OutboxChanges {
 public:
  explicit OutboxChanges(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM), 0);
  }
  ~OutboxChanges() { close(fd_); }
  OutboxChanges(const OutboxChanges&) = delete;
  OutboxChanges& operator=(const OutboxChanges&) = delete;

  std::vector<std::string> take() {
    std::vector<std::string> changes;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = read(fd_, buffer, sizeof(buffer))) > 0;) {
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        const std::string name = event->len > 0 ? event->name : "";
        if (name.ends_with(".110")) changes.push_back(((event->mask & (IN_CREATE | IN_MOVED_TO)) ? "+" : "-") + name);
        at += sizeof(inotify_event) + event->len;
      }
    }
    return changes;
  }

 private:
  int fd_;
};

// An end that replaces one on its way (the end asked again, or the person's
// sign-in lost meanwhile) goes under the first one's key, so that the server
// acts on one end of the trip, and its record is written before the replaced
// one's goes: a kill at any moment leaves an end in the outbox.
TEST_F(PXMoveEndServiceTest, AnEndReplacingOneOnItsWayKeepsItsKeyAndARecordAtEveryMoment) {
  PXTravel::install();
  PXFastServiceManager::sharedInstance().hooks().restoreMoveContext();
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  const std::string end = "move/57/end";
  for (const bool signInLost : {false, true}) {
    SCOPED_TRACE(signInLost ? "the sign-in lost" : "asked again");
    store.setUser_id("L1001");
    store.setToken("t-1001");
    server().clearRequests();
    startTrip(57, 1);
    server().reply(end, Reply::envelope(0));
    server().stall(end);
    quit();
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(end) == 1; }));
    ASSERT_EQ(PXOutboxRecordNames().size(), 1u);
    OutboxChanges changes(PXOwedRequests::sharedInstance().folder());
    if (signInLost) {
      store.endSignIn();
    } else {
      quit();
    }
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(end) == 2; }));
    size_t records = 1;
    for (const std::string& change : changes.take()) {
      records = change.front() == '+' ? records + 1 : records - 1;
      EXPECT_GT(records, 0u) << "after " << change;
    }
    EXPECT_EQ(records, 1u);
    server().release(end);
    ASSERT_TRUE(env().runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
    const auto sent = server().requestsTo(end);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[0].header(PXGenericRequest::kIdempotencyKeyHeader).empty());
    EXPECT_EQ(sent[0].header(PXGenericRequest::kIdempotencyKeyHeader),
              sent[1].header(PXGenericRequest::kIdempotencyKeyHeader));
    EXPECT_EQ(sent[1].header("uid"), "L1001");
    EXPECT_THAT(PXOutboxRecordNames(), IsEmpty());
  }
}

// The end's first attempt is the outbox's own: a take-up of the records
// left by an earlier run, while that attempt is on its way, neither sends
// the end a second time nor removes its record.
TEST_F(PXMoveEndServiceTest, ATakeUpWhileTheEndsFirstAttemptIsOnItsWayLeavesItAlone) {
  const std::string end = "move/57/end";
  startTrip(57, 1);
  server().stall(end);
  server().reply(end, Reply::envelope(0));
  quit();
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(end) == 1; }));
  std::optional<size_t> adopted;
  PXOwedRequests::sharedInstance().adopt(
      PXMoveEndService::kRetryLevel, [](const PXGenericRequest&) { return true; }, {},
      [&](size_t n) { adopted = n; });
  ASSERT_TRUE(env().runUntil([&] { return adopted.has_value(); }));
  EXPECT_EQ(*adopted, 0u);
  EXPECT_THAT(PXRetryArchiveLevels(), ElementsAre(PXMoveEndService::kRetryLevel));
  server().release(end);
  ASSERT_TRUE(env().runUntil([&] { return events.size() == 3; }));
  EXPECT_EQ(events, ended(0, 57, 1));
  EXPECT_EQ(server().requestCount(end), 1u);
  EXPECT_THAT(PXRetryArchiveNames(), IsEmpty());
}

// At launch, the delay a killed run left for a trip goes before that trip's
// end, however many older records are read with them.
TEST_F(PXMoveEndServiceTest, AtLaunchATripsDelayGoesBeforeItsEnd) {
  const std::string outbox = PXOwedRequests::sharedInstance().folder();
  const auto leave = [&](const std::string& name, const std::string& path) {
    auto request = PXGenericRequest::create(path, PXParams{{"delay", 600}});
    ASSERT_TRUE(kit::writeFileAtomically(kit::joinPath(outbox, name), request->archive()));
  };
  for (int i = 0; i < 100; ++i) {
    leave("1_" + std::to_string(1700000000 + i) + "_1_1.110", "move/" + std::to_string(100 + i) + "/delay");
  }
  const std::string delay = "move/57/delay";
  const std::string end = "move/57/end";
  leave("1_1700001000_1_1.110", delay);
  leave("2_1700001001_1_1.110", end);
  server().replyUnder("move/", [](const PXFakeAppServer::Request&) { return Reply::envelope(0); });
  server().stall(delay);
  PXMoveEndService::adoptSavedRequests();
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(delay) == 1; }));
  server().release(delay);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(end) == 1; }));
  ASSERT_TRUE(waitForReplies());
  // The killed run may have had an attempt of the delay on its way: the end
  // goes once more when that can no longer land.
  env().fastForwardBy(kit::seconds(PXOwedRequests::kLateLanding));
  ASSERT_TRUE(env().runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
  std::vector<std::string> order;
  for (const auto& request : server().requests()) {
    if (request.path.starts_with("move/57/")) order.push_back(request.path);
  }
  EXPECT_THAT(order, ElementsAre(delay, end, end));
  EXPECT_THAT(PXRetryArchiveNames(), IsEmpty());
}

// An end the person gave, stored, then the app killed before its first
// outcome: the next start shows the trip ended and sends the end, whatever
// became of its first attempt.
TEST(PXMoveEndServiceRestartTest, AnEndGivenBeforeAKillIsSentByTheNextStartAndTheTripShownEnded) {
  kit::testing::TestEnvironment env;
  PXFakeAppServer server;
  const std::string end = "move/57/end";
  auto start = [&] { PXStartRun(env, server, std::string("L1001")); };
  start();
  PXMoveContext& walk = PXMoveContext::sharedInstance();
  walk.setType(1);
  walk.setStart_time(static_cast<int32_t>(kit::Time::now().wholeSecondsSince1970()) - 300);
  walk.setExpect(1800);
  walk.setLatest_expect(1800);
  walk.setMove_id(57);
  walk.synchronize();
  server.stall(end);
  PXMoveEndService::sharedInstance().sendQuitRequestInBackground(false, nullptr);
  ASSERT_TRUE(env.runUntil([&] { return server.requestCount(end) == 1; }));

  env.restartContext();  // killed before the answer: the trip is still saved running
  server.reply(end, Reply::envelope(0));
  server.release(end);
  start();
  ASSERT_EQ(PXMoveContext::sharedInstance().move_id(), 57);
  PXMoveEndService::adoptSavedRequests();  // at launch
  ASSERT_TRUE(env.runUntil([&] { return server.requestCount(end) == 2; }));
  EXPECT_FALSE(PXMoveContext::sharedInstance().isMoving());
  EXPECT_EQ(kit::UserDefaults::standard().objectForKey(PXMoveContext::kDefaultsKey)["move_id"], kit::Value(0));
  ASSERT_TRUE(env.runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
  const auto sent = server.requestsTo(end);
  EXPECT_EQ(sent[0].header(PXGenericRequest::kIdempotencyKeyHeader),
            sent[1].header(PXGenericRequest::kIdempotencyKeyHeader));
  EXPECT_THAT(PXOutboxRecordNames(), IsEmpty());
}

// What a killed run owed guardians (a delay, an end, an answer) is taken up
// at the next launch and sent again during that run, while the server is
// down and after, as the person who made it, until the server has it.
TEST(PXMoveEndServiceRestartTest, WhatAKilledRunOwedGuardiansIsSentInTheNextRunUntilItArrives) {
  kit::testing::TestEnvironment env;
  PXFakeAppServer server;
  const std::vector<std::string> paths{"move/57/delay", "move/58/end", "guardian/deny/7"};
  auto start = [&](const std::string& uid) { PXStartRun(env, server, uid); };
  auto allArrived = [&](size_t count) {
    const bool arrived = env.runUntil([&] {
      return std::all_of(paths.begin(), paths.end(), [&](const std::string& p) { return server.requestCount(p) == count; });
    });
    return arrived && env.waitForReplies();
  };
  start("L1001");
  for (const std::string& path : paths) server.stall(path);
  auto delay = PXGenericRequest::create(paths[0], PXParams{{"delay", 600}});
  delay->setMethod(PXGenericRequest::kPost);
  PXOwedRequests::sharedInstance().send(std::move(delay), PXOwedRequests::kTripChangeLevel);
  PXMoveEndService::sharedInstance().endStartedTrip(58, PXMoveEndService::SignIn::current());
  auto answer = PXGuardianRequests::refuse("7");
  answer->setMethod(PXGenericRequest::kPost);
  PXOwedRequests::sharedInstance().send(std::move(answer), PXGuardianRequests::kAnswerLevel);
  ASSERT_TRUE(allArrived(1));

  env.restartContext();  // killed: nothing of the orderly end runs
  for (const std::string& path : paths) {
    server.reply(path, Reply::reset());  // the server is down
    server.release(path);
  }
  start("L2002");
  PXMoveEndService::adoptSavedRequests();  // at launch
  ASSERT_TRUE(allArrived(2));
  PXOwedRequests& owed = PXOwedRequests::sharedInstance();
  EXPECT_EQ(owed.pendingCount(), 3u);
  for (const std::string& path : paths) server.reply(path, Reply::envelope(0));  // back up
  env.fastForwardBy(kit::seconds(PXOwedRequests::kFirstRetryDelay));
  ASSERT_TRUE(allArrived(3));
  env.runUntilIdle();
  EXPECT_EQ(owed.pendingCount(), 0u);
  EXPECT_THAT(PXRetryArchiveNames(), IsEmpty());
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    for (const auto& sent : server.requestsTo(path)) EXPECT_EQ(sent.header("uid"), "L1001");
  }
  env.fastForwardBy(kit::seconds(3 * 60));
  for (const std::string& path : paths) EXPECT_EQ(server.requestCount(path), 3u);
}

// An estimate a killed run left for the trip it ran: taken up at the next
// launch, sent again while the server is down, and once the server takes it
// the restored trip's due time moves as in the run that made it (the time
// used when it was made plus the estimate), and the screens hear of it. A
// newer estimate made in the next run replaces it, as it would have there.
TEST(PXMoveEndServiceRestartTest, AnEstimateAKilledRunLeftMovesTheRestoredTripsDueTimeWhenTaken) {
  struct Case {
    const char* name;
    std::optional<int64_t> newerEstimate;  // made in the next run while the server is down
    std::vector<std::string> expectsSent;
    int32_t latestExpect;
  };
  const Case kCases[] = {
      {"taken up alone", std::nullopt, {"600", "600", "600"}, 300 + 600},
      {"replaced by a newer one", 1200, {"600", "600", "1200", "1200"}, 300 + 1200},
  };
  const std::string estimate = "move/57/reschedule";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    kit::testing::TestEnvironment env;
    PXFakeAppServer server;
    auto start = [&] { PXStartRun(env, server); };
    start();
    PXMoveContext& walk = PXMoveContext::sharedInstance();
    walk.setType(1);
    walk.setStart_time(static_cast<int32_t>(kit::Time::now().wholeSecondsSince1970()) - 300);
    walk.setExpect(1800);
    walk.setLatest_expect(1800);
    walk.setMove_id(57);
    walk.synchronize();
    server.stall(estimate);
    PXMoveRescheduleService::sharedInstance().sendMoveReschedule(600);
    ASSERT_TRUE(env.runUntil([&] { return server.requestCount(estimate) == 1; }));

    env.restartContext();  // killed: nothing of the orderly end runs
    server.reply(estimate, Reply::reset());  // the server is down
    server.release(estimate);
    start();
    int reschedules = 0;
    kit::ObserverToken heard = kit::NotificationCenter::defaultCenter().addObserver(
        PXNotification::kMoveReschedule, [&](const kit::Notification&) { ++reschedules; });
    PXMoveContext& restored = PXMoveContext::sharedInstance();
    ASSERT_EQ(restored.move_id(), 57);
    PXMoveEndService::adoptSavedRequests();  // at launch
    ASSERT_TRUE(env.runUntil([&] { return server.requestCount(estimate) == 2; }) && env.waitForReplies());
    env.runUntilIdle();
    EXPECT_EQ(restored.latest_expect(), 1800);
    if (c.newerEstimate) {
      PXMoveRescheduleService::sharedInstance().sendMoveReschedule(*c.newerEstimate);
      ASSERT_TRUE(env.runUntil([&] { return server.requestCount(estimate) == 3; }) && env.waitForReplies());
      env.runUntilIdle();
    }

    server.reply(estimate, Reply::envelope(0));  // back up
    env.fastForwardBy(kit::seconds(PXOwedRequests::kFirstRetryDelay));
    ASSERT_TRUE(env.runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
    env.fastForwardBy(kit::seconds(3 * 60));
    std::vector<std::string> expects;
    for (const auto& sent : server.requestsTo(estimate)) expects.push_back(sent.queryValue("expect"));
    EXPECT_EQ(expects, c.expectsSent);
    EXPECT_EQ(restored.latest_expect(), c.latestExpect);
    EXPECT_EQ(reschedules, 1);
    EXPECT_THAT(PXRetryArchiveNames(), IsEmpty());
  }
}

}  // namespace
