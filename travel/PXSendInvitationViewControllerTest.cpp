#include "travel/PXSendInvitationViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/launch/PXScreenRegistry.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXOwedRequests.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/Json.h"
#include "kit/base/NotificationCenter.h"
#include "kit/services/Location.h"
#include "testsupport/PXRetryArchives.h"
#include "testsupport/PXServerActions.h"
#include "testsupport/screen/PXScreenTest.h"
#include "travel/PXGuardianRequests.h"
#include "travel/PXInputMyNameViewController.h"
#include "travel/PXMoveEndService.h"
#include "travel/PXTravel.h"
#include "ui/base/PXViewControllerScreen.h"

namespace {

using namespace std::chrono_literals;

std::string userReply(const std::string& relation) {
  return R"({"error":0,"message":"","data":{"user_info":{"uid":"7","user_name":"小王","gender":2})" +
         (relation.empty() ? "" : ",\"relation\":" + relation) + "}}";
}

class PXSendInvitationViewControllerTest : public PXScreenTest {
 protected:
  PXSendInvitationViewControllerTest() {
    PXTravel::install();
    push(kit::ViewController::create<PXBaseViewController>());
  }

  PXSendInvitationViewController* open(std::optional<std::string> id, bool isTarget) {
    auto screen = kit::ViewController::create<PXSendInvitationViewController>(std::move(id));
    screen->setIsTarget(isTarget);
    return push(std::move(screen));
  }

  // Opens the screen for user 7 and waits for the fetch to be handled.
  PXSendInvitationViewController* openLoaded(const std::string& reply, bool isTarget) {
    server().clearRequests();
    server().reply("user/7", reply);
    PXSendInvitationViewController* screen = open("7", isTarget);
    EXPECT_TRUE(env().runUntil([&] { return server().requestCount("user/7") == 1 && !screen->progressHud()->isShowing(); }));
    return screen;
  }
};

TEST_F(PXSendInvitationViewControllerTest, ChoosesTheCardByTheSideAndTheStatus) {
  struct Case {
    const char* name;
    std::string relation;
    bool isTarget;
    const char* card;  // "invitation", "relation" or "none"
    const char* confirmTitle;
  };
  const Case kCases[] = {
      {"no relation reads as 0", "", true, "invitation", "发起"},
      {"target 1 with observer 2", R"({"target_status":1,"observer_status":2})", true, "invitation", "发起"},
      {"observer 0", R"({"observer_status":0})", false, "invitation", "接受"},
      {"observer 2", R"({"observer_status":2,"target_status":1})", false, "relation", ""},
      {"target 2", R"({"target_status":2})", true, "relation", ""},
      {"target 3", R"({"target_status":3})", true, "none", ""},
      {"observer -1", R"({"observer_status":-1})", false, "none", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    PXSendInvitationViewController* screen = openLoaded(userReply(c.relation), c.isTarget);
    const std::string card = screen->invitationView() ? "invitation" : screen->relationViews() ? "relation" : "none";
    EXPECT_EQ(card, c.card);
    EXPECT_EQ(screen->userDataErrorView(), nullptr);
    if (screen->invitationView()) {
      EXPECT_EQ(screen->invitationView()->comfirmButton()->currentTitle(), c.confirmTitle);
      EXPECT_EQ(screen->invitationView()->frame(), kit::Rect(15, 14, 290, 322));
    }
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXSendInvitationViewControllerTest, ShowsTheErrorViewWithoutAUser) {
  struct Case {
    const char* name;
    std::optional<std::string> reply;  // nullopt: no user id at all
  };
  const Case kCases[] = {
      {"no user id", std::nullopt},
      {"answer without user_info", R"({"error":0,"message":"","data":{"relation":{"target_status":1}}})"},
      {"server error", R"({"error":40001,"message":"没有这个用户","data":{}})"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    PXSendInvitationViewController* screen = nullptr;
    if (c.reply) {
      server().reply("user/7", *c.reply);
      screen = open("7", true);
      ASSERT_TRUE(env().runUntil([&] { return screen->userDataErrorView() != nullptr; }));
    } else {
      screen = open(std::nullopt, true);
      EXPECT_NE(screen->userDataErrorView(), nullptr);
      EXPECT_TRUE(server().requests().empty());
    }
    EXPECT_EQ(screen->invitationView(), nullptr);
    EXPECT_EQ(screen->userDataErrorView()->frame().y, (screen->baseView()->bounds().height - 140) / 2 - 115);
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXSendInvitationViewControllerTest, AcceptingSendsThePositionAndGoesBackAfterTheAnswer) {
  PXSendInvitationViewController* screen = openLoaded(userReply(R"({"observer_status":1})"), false);
  server().reply("guardian/audit/7", R"({"error":0,"message":"","data":{}})");
  ASSERT_TRUE(tap(screen->invitationView()->comfirmButton()));
  EXPECT_TRUE(screen->progressHud()->isShowing());
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("guardian/audit/7") == 1; }));
  const PXFakeAppServer::Request request = server().lastRequest("guardian/audit/7");
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.formValue("observer_id"), "7");
  // No fix of this run: "pos" still goes, empty.
  EXPECT_EQ(kit::Json::parse(request.formValue("pos")), kit::Value::dictionary());

  // 1 s after the answer the overlay goes, 1.1 s after it the screen.
  ASSERT_TRUE(env().runUntil([&] { return screen->isGoingBack(); }));
  env().fastForwardBy(1050ms);
  EXPECT_FALSE(screen->progressHud()->isShowing());
  EXPECT_EQ(navigation().topViewController(), screen);
  env().fastForwardBy(100ms);
  EXPECT_NE(navigation().topViewController(), screen);
}

TEST_F(PXSendInvitationViewControllerTest, RefusingTwiceCountsOnlyTheSecondRequest) {
  PXSendInvitationViewController* screen = openLoaded(userReply(R"({"observer_status":0})"), false);
  server().stall("guardian/deny/7");
  ASSERT_TRUE(tap(screen->invitationView()->cancelButton()));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("guardian/deny/7") == 1; }));
  const std::string firstPos = server().lastRequest("guardian/deny/7").formValue("pos");
  // The second request names a fix that came meanwhile.
  kit::Location fix;
  fix.coordinate = {31.83, 117.22};
  PXMoveContext::sharedInstance().setLocation(fix);
  // The overlay covers the card while a request runs; the second press comes from the card itself.
  screen->didClickCancelButton();
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("guardian/deny/7") == 2; }));
  EXPECT_EQ(server().lastRequest("guardian/deny/7").formValue("user_id"), "7");
  ASSERT_NE(server().lastRequest("guardian/deny/7").formValue("pos"), firstPos);
  // The first would take the screen back; only the second, a failure, may count.
  server().replyBy("guardian/deny/7", [firstPos](const PXFakeAppServer::Request& request) {
    return request.formValue("pos") == firstPos ? PXFakeAppServer::Reply::envelope(0)
                                                : PXFakeAppServer::Reply::envelope(60401, "稍后再试");
  });
  server().release("guardian/deny/7");
  ASSERT_TRUE(waitForReplies());
  env().fastForwardBy(2s);
  ASSERT_EQ(navigation().topViewController(), screen);
  EXPECT_FALSE(screen->isGoingBack());
  EXPECT_FALSE(screen->progressHud()->isShowing());
}

TEST_F(PXSendInvitationViewControllerTest, AFailedAnswerKeepsTheCard) {
  PXSendInvitationViewController* screen = openLoaded(userReply(R"({"observer_status":0})"), false);
  server().reply("guardian/audit/7", R"({"error":50000,"message":"失败","data":{}})");
  ASSERT_TRUE(tap(screen->invitationView()->comfirmButton()));
  ASSERT_TRUE(env().runUntil([&] { return !screen->progressHud()->isShowing(); }));
  env().fastForwardBy(3s);
  EXPECT_EQ(navigation().topViewController(), screen);
  EXPECT_NE(screen->invitationView(), nullptr);
}

// An answer is owed to the one who asked: a stalled attempt that times out
// leaves the card as a failure does, and the answer goes on being sent, as
// the person who gave it, after the screen has gone; a refusal ends it.
TEST_F(PXSendInvitationViewControllerTest, AnAnswerLostOnTheWayIsSentAgainAsItsMakerUntilTheServerHasIt) {
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  store.setUser_id("L1001");
  store.setToken("t-1001");
  PXSendInvitationViewController* screen = openLoaded(userReply(R"({"observer_status":0})"), false);
  const std::string audit = "guardian/audit/7";
  server().stall(audit);
  ASSERT_TRUE(tap(screen->invitationView()->comfirmButton()));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(audit) == 1; }));
  EXPECT_THAT(PXRetryArchiveLevels(), ::testing::ElementsAre(PXGuardianRequests::kAnswerLevel));
  env().fastForwardBy(kit::seconds(PXGenericRequest::kDefaultTimeOut));
  EXPECT_FALSE(screen->progressHud()->isShowing());
  EXPECT_FALSE(screen->isGoingBack());
  navigation().popViewController(false);
  env().runUntilIdle();
  store.endSignIn();
  store.setUser_id("L2002");
  store.setToken("t-2002");

  server().reply(audit, PXFakeAppServer::Reply::raw("<html>busy</html>", "text/html", 503));
  server().release(audit);
  env().fastForwardBy(5s);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(audit) == 2; }));
  ASSERT_TRUE(waitForReplies());
  server().reply(audit, PXFakeAppServer::Reply::envelope(0));
  env().fastForwardBy(10s);
  ASSERT_TRUE(env().runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
  ASSERT_EQ(server().requestCount(audit), 3u);
  for (const auto& sent : server().requestsTo(audit)) EXPECT_EQ(sent.header("uid"), "L1001");
  EXPECT_THAT(PXRetryArchiveNames(), ::testing::IsEmpty());

  // A refusal page proves the server had it: nothing more goes.
  screen = openLoaded(userReply(R"({"observer_status":0})"), false);
  server().reply("guardian/deny/7", PXFakeAppServer::Reply::raw("<html>forbidden</html>", "text/html", 403));
  ASSERT_TRUE(tap(screen->invitationView()->cancelButton()));
  ASSERT_TRUE(env().runUntil([&] { return !screen->progressHud()->isShowing(); }));
  env().fastForwardBy(2min);
  EXPECT_EQ(server().requestCount("guardian/deny/7"), 1u);
  EXPECT_THAT(PXRetryArchiveNames(), ::testing::IsEmpty());
  EXPECT_EQ(navigation().topViewController(), screen);
}

// The person accepts on one screen (the server busy), reopens the invitation
// and refuses: the refusal is the last word the server hears. An accept still
// owed is never sent again; one still on its way is answered before the
// refusal goes.
TEST_F(PXSendInvitationViewControllerTest, ANewerAnswerFromAnotherScreenIsTheLastTheServerHears) {
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  store.setUser_id("L1001");
  store.setToken("t-1001");
  const std::string audit = "guardian/audit/7";
  const std::string deny = "guardian/deny/7";
  PXOwedRequests& owed = PXOwedRequests::sharedInstance();
  server().reply(audit, PXFakeAppServer::Reply::raw("<html>busy</html>", "text/html", 503));
  server().reply(deny, PXFakeAppServer::Reply::envelope(0));

  PXSendInvitationViewController* accepting = openLoaded(userReply(R"({"observer_status":0})"), false);
  ASSERT_TRUE(tap(accepting->invitationView()->comfirmButton()));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(audit) == 1; }));
  ASSERT_TRUE(waitForReplies());
  env().runUntilIdle();
  ASSERT_EQ(owed.pendingCount(audit), 1u);
  PXSendInvitationViewController* refusing = openLoaded(userReply(R"({"observer_status":0})"), false);
  ASSERT_TRUE(tap(refusing->invitationView()->cancelButton()));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(deny) == 1; }));
  ASSERT_TRUE(waitForReplies());
  env().runUntilIdle();
  EXPECT_EQ(owed.pendingCount(audit), 0u);
  env().fastForwardBy(2min);
  EXPECT_EQ(server().requestCount(audit), 0u);
  EXPECT_EQ(server().requestCount(deny), 1u);
  EXPECT_THAT(PXRetryArchiveNames(), ::testing::IsEmpty());

  // The accept on its way when the refusal is given.
  server().stall(audit);
  accepting = openLoaded(userReply(R"({"observer_status":0})"), false);
  ASSERT_TRUE(tap(accepting->invitationView()->comfirmButton()));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(audit) == 1; }));
  refusing = openLoaded(userReply(R"({"observer_status":0})"), false);
  ASSERT_TRUE(tap(refusing->invitationView()->cancelButton()));
  env().runUntilIdle();
  EXPECT_EQ(server().requestCount(deny), 0u);
  server().release(audit);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(deny) == 1; }));
  ASSERT_TRUE(waitForReplies());
  env().fastForwardBy(2min);
  EXPECT_EQ(server().requestCount(audit), 0u);
  EXPECT_EQ(server().requestCount(deny), 1u);
  EXPECT_EQ(owed.pendingCount(), 0u);
}

// 接受 on a slow network, then 拒绝 before the accept's attempt ended, then
// the app closed (in order or killed): the next launch sends the refusal
// alone, the person's last word, and removes the accept. An answer given again
// in that run, on its way at the take-up, wins over both. The removed records
// may have had an attempt on its way when the app closed: the last word goes
// once more, under a key of its own, when that can no longer land.
TEST_F(PXSendInvitationViewControllerTest, AnAnswerChangedWhileTheFirstWasOnItsWayIsTheLastWordAfterARestart) {
  enum class Close { kKilled, kInOrder, kKilledThenAnsweredAgain };
  struct Case {
    const char* name;
    Close close;
    std::vector<std::string> heardAfterRestart;
  };
  const Case kCases[] = {
      {"killed", Close::kKilled, {"deny", "deny"}},
      {"closed in order", Close::kInOrder, {"deny", "deny"}},
      {"killed, then accepted again before the take-up", Close::kKilledThenAnsweredAgain, {"audit", "audit"}},
  };
  const std::string audit = "guardian/audit/7";
  const std::string deny = "guardian/deny/7";
  const auto signIn = [] {
    PXLiteStorage::sharedInstance().setUser_id("L1001");
    PXLiteStorage::sharedInstance().setToken("t-L1001");
  };
  signIn();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().reply(audit, PXFakeAppServer::Reply::envelope(0));
    server().reply(deny, PXFakeAppServer::Reply::envelope(0));
    server().stall(audit);
    PXSendInvitationViewController* accepting = openLoaded(userReply(R"({"observer_status":0})"), false);
    ASSERT_TRUE(tap(accepting->invitationView()->comfirmButton()));
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(audit) == 1; }));
    env().clock().jumpBy(std::chrono::seconds(2));
    PXSendInvitationViewController* refusing = openLoaded(userReply(R"({"observer_status":0})"), false);
    ASSERT_TRUE(tap(refusing->invitationView()->cancelButton()));
    env().runUntilIdle();
    ASSERT_EQ(server().requestCount(deny), 0u) << "the refusal waits for the accept on its way";
    ASSERT_EQ(PXOutboxRecordNames().size(), 2u);
    if (c.close == Close::kInOrder) {
      kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kWillTerminate);
    }
    restartRun();
    signIn();
    server().release(audit);  // the accept reached the server all the same
    ASSERT_TRUE(env().runUntil([&] { return server().heldRequests() == 0; }));
    server().clearRequests();
    if (c.close == Close::kKilledThenAnsweredAgain) {
      env().clock().jumpBy(std::chrono::seconds(2));
      server().stall(audit);
      PXSendInvitationViewController* again = openLoaded(userReply(R"({"observer_status":0})"), false);
      server().clearRequests();
      ASSERT_TRUE(tap(again->invitationView()->comfirmButton()));
      ASSERT_TRUE(env().runUntil([&] { return server().requestCount(audit) == 1; }));
    }
    PXMoveEndService::adoptSavedRequests();  // at launch
    if (c.close == Close::kKilledThenAnsweredAgain) {
      ASSERT_TRUE(env().runUntil([&] { return PXOutboxRecordNames().size() == 1; }));
      server().release(audit);
    }
    const std::string lastWord = "guardian/" + c.heardAfterRestart.front() + "/7";
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(lastWord) == 1; }));
    ASSERT_TRUE(waitForReplies());
    env().fastForwardBy(kit::seconds(PXOwedRequests::kLateLanding));
    ASSERT_TRUE(env().runUntil([&] {
      return PXOutboxRecordNames().empty() && PXOwedRequests::sharedInstance().pendingCount() == 0;
    }));
    env().fastForwardBy(2min);
    const auto lastWords = server().requestsTo(lastWord);
    ASSERT_EQ(lastWords.size(), 2u);
    EXPECT_EQ(lastWords[1].header(PXGenericRequest::kIdempotencyKeyHeader),
              lastWords[0].header(PXGenericRequest::kIdempotencyKeyHeader) + PXOwedRequests::kOnceMoreKeySuffix);
    std::vector<std::string> heard;
    for (const auto& request : server().requests()) {
      if (request.path.starts_with("guardian/")) heard.push_back(request.path.substr(9, request.path.find('/', 9) - 9));
    }
    EXPECT_EQ(heard, c.heardAfterRestart);
    server().clearRequests();
  }
}

// 接受 reaches a slow server, which acts on it only after the app's attempt
// has timed out, and after 拒绝, given meanwhile (once the accept timed out,
// or while it was on its way), went: the refusal goes once more, under its
// key, when the accept can no longer land, and is the last word the server
// acts on.
TEST_F(PXSendInvitationViewControllerTest, ARefusalAfterTheAcceptTimedOutIsTheLastWordTheServerActsOn) {
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  store.setUser_id("L1001");
  store.setToken("t-1001");
  const std::string audit = "guardian/audit/7";
  const std::string deny = "guardian/deny/7";
  for (const bool refusedAfterTimeOut : {true, false}) {
    SCOPED_TRACE(refusedAfterTimeOut ? "refused after the time-out" : "refused while the accept was on its way");
    PXServerActions acted;
    acted.accept(server(), audit);
    acted.accept(server(), deny);
    server().stall(audit);
    PXSendInvitationViewController* accepting = openLoaded(userReply(R"({"observer_status":0})"), false);
    ASSERT_TRUE(tap(accepting->invitationView()->comfirmButton()));
    ASSERT_TRUE(env().runUntil([&] { return server().heldRequests() == 1; }));
    // Held at the server while the app gives up on it (20 s), and 拒绝 at 22 s or 2 s.
    if (refusedAfterTimeOut) env().fastForwardBy(kit::seconds(PXGenericRequest::kDefaultTimeOut));
    env().fastForwardBy(2s);
    PXSendInvitationViewController* refusing = openLoaded(userReply(R"({"observer_status":0})"), false);
    ASSERT_TRUE(tap(refusing->invitationView()->cancelButton()));
    if (!refusedAfterTimeOut) {
      env().runUntilIdle();
      EXPECT_EQ(server().requestCount(deny), 0u) << "the refusal waits for the accept on its way";
      env().fastForwardBy(kit::seconds(PXGenericRequest::kDefaultTimeOut) - 2s);
    }
    ASSERT_TRUE(env().runUntil([&] { return acted.paths() == std::vector<std::string>{deny}; }));
    ASSERT_TRUE(env().runUntil([&] { return refusing->isGoingBack(); }));
    // The server acts on the accept at last.
    server().release(audit);
    ASSERT_TRUE(env().runUntil([&] { return acted.paths().size() == 2; }));
    ASSERT_TRUE(waitForReplies());

    env().fastForwardBy(kit::seconds(PXOwedRequests::kLateLanding));
    ASSERT_TRUE(env().runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
    env().fastForwardBy(2min);
    EXPECT_THAT(acted.paths(), ::testing::ElementsAre(deny, audit, deny));
    const auto refusals = server().requestsTo(deny);
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_EQ(refusals[1].header(PXGenericRequest::kIdempotencyKeyHeader),
              refusals[0].header(PXGenericRequest::kIdempotencyKeyHeader) + PXOwedRequests::kOnceMoreKeySuffix);
    EXPECT_THAT(PXOutboxRecordNames(), ::testing::IsEmpty());
  }
}

// The same, with the app ended 8 s after 拒绝 was accepted (in order or
// killed), or killed before the refusal's answer came back, and started
// again while the accept can still land or after it: the start never sends
// a refusal the server is known to have under its key again; the refusal
// goes once more, under a key of its own, once the accept can no longer
// land, and is the last word the server acts on. So is one given again
// after the start.
TEST_F(PXSendInvitationViewControllerTest, ARefusalAfterTheAcceptTimedOutIsTheLastWordAcrossACloseOrAKill) {
  enum class Close { kInOrder, kKilled, kKilledBeforeTheAnswerCame };
  struct Case {
    const char* name;
    Close close;
    kit::TimeDelta startAt;  // after 接受; the server acts on it at 60 s
    bool refusedAgain;       // 拒绝 again after the start
    size_t sentAtStart;      // refusals sent by the take-up at once
    // The refusals after the start, by key: "first" the refusal's own,
    // "again" its own with the once-more suffix, "new…" those of the one
    // given after the start.
    std::vector<std::string> sentAfterStart;
    std::vector<std::string> acted;  // "audit" or "deny", in the server's order
  };
  const Case kCases[] = {
      {"closed in order", Close::kInOrder, 40s, false, 0, {"again"}, {"deny", "audit", "deny"}},
      {"killed", Close::kKilled, 40s, false, 0, {"again"}, {"deny", "audit", "deny"}},
      {"killed before the answer came", Close::kKilledBeforeTheAnswerCame, 40s, false, 1, {"first", "again"},
       {"deny", "audit", "deny"}},
      {"killed, started once the accept could no longer land", Close::kKilled, 150s, false, 1, {"again"},
       {"deny", "audit", "deny"}},
      {"killed before the answer came, started once the accept could no longer land",
       Close::kKilledBeforeTheAnswerCame, 150s, false, 2, {"first", "again"}, {"deny", "audit", "deny"}},
      {"killed, refused again after the start", Close::kKilled, 40s, true, 0, {"new", "new again"},
       {"deny", "deny", "audit", "deny"}},
  };
  const std::string audit = "guardian/audit/7";
  const std::string deny = "guardian/deny/7";
  const auto signIn = [] {
    PXLiteStorage::sharedInstance().setUser_id("L1001");
    PXLiteStorage::sharedInstance().setToken("t-1001");
  };
  signIn();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    PXServerActions acted;
    acted.accept(server(), audit);
    if (c.close == Close::kKilledBeforeTheAnswerCame) {
      acted.acceptUnheard(server(), deny);
    } else {
      acted.accept(server(), deny);
    }
    server().stall(audit);
    PXSendInvitationViewController* accepting = openLoaded(userReply(R"({"observer_status":0})"), false);
    ASSERT_TRUE(tap(accepting->invitationView()->comfirmButton()));
    ASSERT_TRUE(env().runUntil([&] { return server().heldRequests() == 1; }));
    const kit::TimeTicks acceptedAt = env().clock().nowTicks();
    const auto untilAfterAccept = [&](kit::TimeDelta t) { return t - (env().clock().nowTicks() - acceptedAt); };
    // Held at the server while the app gives up on it (20 s); 拒绝 at 22 s.
    env().fastForwardBy(kit::seconds(PXGenericRequest::kDefaultTimeOut) + 2s);
    PXSendInvitationViewController* refusing = openLoaded(userReply(R"({"observer_status":0})"), false);
    ASSERT_TRUE(tap(refusing->invitationView()->cancelButton()));
    ASSERT_TRUE(env().runUntil([&] { return acted.paths() == std::vector<std::string>{deny}; }));
    ASSERT_TRUE(waitForReplies());
    env().runUntilIdle();
    const std::string key = server().requestsTo(deny).at(0).header(PXGenericRequest::kIdempotencyKeyHeader);
    // Ended before the refusal's next attempt (27 s) when its answer was lost.
    env().fastForwardBy(c.close == Close::kKilledBeforeTheAnswerCame ? 3s : 8s);
    if (c.close == Close::kInOrder) {
      kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kWillTerminate);
    }
    restartRun();
    signIn();
    if (c.close == Close::kKilledBeforeTheAnswerCame) acted.accept(server(), deny);
    server().clearRequests();
    const auto serverActsOnTheAccept = [&] {
      server().release(audit);
      ASSERT_TRUE(env().runUntil([&] {
        const std::vector<std::string> paths = acted.paths();
        return std::find(paths.begin(), paths.end(), audit) != paths.end();
      }));
    };
    if (c.startAt > 60s) {
      env().clock().jumpBy(untilAfterAccept(60s));
      serverActsOnTheAccept();
    }
    env().clock().jumpBy(untilAfterAccept(c.startAt));
    PXMoveEndService::adoptSavedRequests();  // at launch
    // Taken up: owed until the once-more attempt, which goes at once when the accept can no longer land.
    const size_t owedAfterStart = c.startAt < kit::seconds(PXOwedRequests::kLateLanding) ? 1 : 0;
    ASSERT_TRUE(env().runUntil([&] {
      return server().requestCount(deny) == c.sentAtStart &&
             PXOwedRequests::sharedInstance().pendingCount(deny) == owedAfterStart;
    }));
    ASSERT_TRUE(waitForReplies());
    if (c.refusedAgain) {
      refusing = openLoaded(userReply(R"({"observer_status":0})"), false);
      ASSERT_TRUE(tap(refusing->invitationView()->cancelButton()));
      ASSERT_TRUE(env().runUntil([&] { return acted.paths().size() == 2; }));
      ASSERT_TRUE(waitForReplies());
    }
    if (c.startAt < 60s) {
      env().fastForwardBy(untilAfterAccept(60s));
      serverActsOnTheAccept();
    }
    env().fastForwardBy(std::max(untilAfterAccept(kit::seconds(PXOwedRequests::kLateLanding)), kit::TimeDelta(0)));
    ASSERT_TRUE(env().runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
    env().fastForwardBy(2min);

    std::vector<std::string> heard;
    for (const std::string& path : acted.paths()) heard.push_back(path == audit ? "audit" : "deny");
    EXPECT_EQ(heard, c.acted);
    const auto sent = server().requestsTo(deny);
    const std::string newKey =
        c.refusedAgain && !sent.empty() ? sent[0].header(PXGenericRequest::kIdempotencyKeyHeader) : "";
    std::vector<std::string> keys;
    for (const auto& request : sent) {
      const std::string k = request.header(PXGenericRequest::kIdempotencyKeyHeader);
      keys.push_back(k == key                                         ? "first"
                     : k == key + PXOwedRequests::kOnceMoreKeySuffix    ? "again"
                     : k == newKey                                      ? "new"
                     : k == newKey + PXOwedRequests::kOnceMoreKeySuffix ? "new again"
                                                                        : k);
    }
    EXPECT_EQ(keys, c.sentAfterStart);
    EXPECT_THAT(PXOutboxRecordNames(), ::testing::IsEmpty());
  }
}

TEST_F(PXSendInvitationViewControllerTest, AskingSideConfirmsThroughNameEntryAndCancelsWithoutSending) {
  PXSendInvitationViewController* screen = openLoaded(userReply(R"({"target_status":0})"), true);
  ASSERT_TRUE(tap(screen->invitationView()->comfirmButton()));
  env().fastForwardBy(1s);
  auto* name = topScreenAs<PXInputMyNameViewController>();
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->userID(), "7");
  EXPECT_EQ(name->inviteType, PXInputMyNameViewController::kApply);
  navigation().popViewController(false);
  env().runUntilIdle();

  server().clearRequests();
  ASSERT_TRUE(tap(screen->invitationView()->cancelButton()));
  env().fastForwardBy(1s);
  EXPECT_NE(navigation().topViewController(), screen);
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(PXSendInvitationViewControllerTest, TrackButtonOpensTheTripListWithTheUserWhenThereIsOne) {
  std::vector<kit::Value> opened;
  PXScreenRegistry::sharedInstance().registerScreen(
      PXSendInvitationViewController::kTrackListScreen, [&](const kit::Value& options) {
        opened.push_back(options);
        return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXBaseViewController>());
      });
  PXSendInvitationViewController* screen = openLoaded(userReply(R"({"target_status":2})"), true);
  ASSERT_NE(screen->relationViews(), nullptr);
  ASSERT_TRUE(tap(screen->relationViews()->trackButton()));
  env().fastForwardBy(1s);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["userId"].asString(), "7");

  // Without a fetched user the list opens without one.
  navigation().popToRootViewController(false);
  env().runUntilIdle();
  PXSendInvitationViewController* empty = open(std::nullopt, true);
  empty->didClickTrackButton();
  env().fastForwardBy(1s);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_FALSE(opened[1]["userId"].isString());
}

TEST_F(PXSendInvitationViewControllerTest, LeavingWhileRequestsRunIsQuiet) {
  PXSendInvitationViewController* screen = openLoaded(userReply(R"({"observer_status":0})"), false);
  server().stall("guardian/audit/7");
  ASSERT_TRUE(tap(screen->invitationView()->comfirmButton()));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("guardian/audit/7") == 1; }));
  server().stall("user/8");
  open("8", true);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("user/8") == 1; }));
  navigation().popToRootViewController(false);
  env().runUntilIdle();
  // Neither is taken back; their answers find no screen.
  server().release("user/8");
  server().release("guardian/audit/7");
  EXPECT_TRUE(env().runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
  EXPECT_TRUE(waitForReplies());
  env().fastForwardBy(std::chrono::seconds(3));
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
}

TEST_F(PXSendInvitationViewControllerTest, MessageRoutingOpensItByName) {
  std::unique_ptr<kit::ViewController> controller = PXViewControllerScreen::controllerOf(
      PXScreenRegistry::sharedInstance().create("PXSendInvitationViewController", {{"userID", "12"}, {"isTarget", false}}));
  auto* screen = dynamic_cast<PXSendInvitationViewController*>(controller.get());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->userID(), "12");
  EXPECT_FALSE(screen->isTarget());
}

TEST(PXUserRelationTest, ReadsRecordsWithMissingParts) {
  std::optional<PXUserRelation> full = PXJSONModel::fromJSONString<PXUserRelation>(
      R"({"user_info":{"uid":"9","user_name":"a"},"relation":{"observer_status":"2","target_status":1,"target_move_id":5}})");
  ASSERT_TRUE(full && full->user_info && full->relation);
  EXPECT_EQ(full->user_info->user_id, "9");
  EXPECT_EQ(full->relationOrEmpty().observer_status, 2);
  EXPECT_EQ(full->relation->toJSONString(), R"({"observer_status":2,"target_status":1,"target_move_id":5})");

  std::optional<PXUserRelation> bare = PXJSONModel::fromJSONString<PXUserRelation>("{}");
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->user_info);
  EXPECT_EQ(bare->relationOrEmpty().target_status, 0);
}

}  // namespace
