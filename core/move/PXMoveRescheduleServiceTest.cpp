#include "core/move/PXMoveRescheduleService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/PXNotification.h"
#include "core/location/PXCoorUtil.h"
#include "core/move/PXMoveContext.h"
#include "kit/base/Json.h"
#include "kit/net/HttpClient.h"
#include "kit/services/NetworkMapComponent.h"
#include "kit/services/OfflineMapComponent.h"
#include "kit/services/testing/FakeMapComponent.h"
#include "core/net/PXOwedRequests.h"
#include "testsupport/PXFakeMapServer.h"
#include "testsupport/PXRetryArchives.h"
#include "testsupport/PXRequestTest.h"

namespace {

using ::testing::IsEmpty;
using Reply = PXFakeAppServer::Reply;
using RouteAnswer = kit::testing::FakeMapComponent::RouteAnswer;
using RouteKind = kit::testing::FakeMapComponent::RouteKind;
using namespace std::chrono_literals;

// The trip and the server; the map component is the deriving fixture's.
class PXMoveRescheduleTestBase : public PXRequestTest {
 protected:
  PXMoveRescheduleTestBase() {
    // Safe: the token is a member of the fixture.
    reschedules_ = kit::NotificationCenter::defaultCenter().addObserver(
        PXNotification::kMoveReschedule, [this](const kit::Notification&) { ++reschedules; });
  }

  PXMoveContext& context() { return PXMoveContext::sharedInstance(); }
  PXMoveRescheduleService& service() { return PXMoveRescheduleService::sharedInstance(); }
  int32_t now() { return static_cast<int32_t>(kit::Time::now().wholeSecondsSince1970()); }

  // A trip of `type` started `secondsAgo`, from Hangzhou's West Lake to the station.
  void startTrip(int32_t moveId, int32_t type, int32_t secondsAgo = 300) {
    context().resetContext();
    // A fix of this run, named.
    kit::Location fix;
    fix.coordinate = {30.25, 120.16};
    context().setLocation(fix);
    here_ = PXMoveContext::positionOfFix(fix);
    here_.city_name = "杭州市";
    context().setCurr_pos(here_);
    context().setTo_pos(PXUserLocInfo::create({30.29, 120.21}));  // no city of its own
    context().setType(type);
    context().setStart_time(now() - secondsAgo);
    context().setExpect(1800);
    context().setLatest_expect(1800);
    context().setMove_id(moveId);
  }
  PXUserLocInfo here_;
  static std::string path(int32_t moveId) {
    return "move/" + std::to_string(moveId) + "/reschedule";
  }

  // Sends a request of its own and waits for it, then for every transfer to
  // post its outcome and the loop to handle it: answers to what was sent
  // before may arrive after the marker's on a busy machine.
  void flush() {
    server().reply("flush", Reply::envelope(0));
    bool done = false;
    auto marker = PXGenericRequest::create("flush");
    marker->onComplete = [&](const PXResult&, int, const std::string&) { done = true; };
    marker->doGet();
    ASSERT_TRUE(env().runUntil([&] { return done; }));
    ASSERT_TRUE(env().runUntil([] { return kit::HttpClient::current().transfersInFlight() == 0; }));
    env().runUntilIdle();
  }

  int reschedules = 0;
  kit::ObserverToken reschedules_;
};

class PXMoveRescheduleServiceTest : public PXMoveRescheduleTestBase {
 protected:
  kit::testing::FakeMapComponent& map = kit::testing::FakeMapComponent::install();
};

TEST_F(PXMoveRescheduleServiceTest,
       RouteEstimateIsTheWeightedMeanOfTheFirstThreeRoutesPlusAMargin) {
  struct Case {
    const char* name;
    int32_t type;
    RouteAnswer answer;
    std::optional<int64_t> expect;
  };
  const Case kCases[] = {
      {"three driving routes, a fifth longer", 2, RouteAnswer::withDurations({600, 900, 1200}),
       1080},
      {"two walking routes, remainder dropped", 1, RouteAnswer::withDurations({1000, 1001}), 1120},
      {"a fourth route does not count", 2, RouteAnswer::withDurations({600, 900, 1200, 90000}),
       1080},
      {"a single route is its own mean", 1, RouteAnswer::withDurations({90061}), 90181},
      {"a search error", 2, RouteAnswer::error(4), std::nullopt},
      {"no route", 1, RouteAnswer::withDurations({}), std::nullopt},
      {"not sent", 2, RouteAnswer::notSent(), std::nullopt},
  };
  PXLiteStorage::sharedInstance().setCity_name("杭州市");
  int32_t moveId = 100;
  std::vector<int32_t> silent;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    startTrip(++moveId, c.type);
    server().reply(path(moveId), Reply::envelope(0));
    map.scriptRouteAnswer(c.answer);
    reschedules = 0;

    service().schedule();
    ASSERT_FALSE(map.routeSearches().empty());
    const auto& search = map.routeSearches().back();
    EXPECT_EQ(search.kind, c.type == 2 ? RouteKind::kDriving : RouteKind::kWalking);
    // From where the phone is to the destination, on the map's datum; the
    // destination has no city, so it takes the stored last one.
    EXPECT_EQ(search.option.from,
              (kit::MapPlanNode{PXCoorUtil::gcj2bd(here_.coordinate()), "杭州市"}));
    EXPECT_EQ(search.option.to, (kit::MapPlanNode{PXCoorUtil::gcj2bd({30.29, 120.21}), "杭州市"}));

    if (!c.expect) {
      silent.push_back(moveId);
      env().runUntilIdle();
      continue;
    }
    ASSERT_TRUE(env().runUntil([&] { return reschedules == 1; }));
    EXPECT_EQ(server().lastRequest(path(moveId)).queryValue("expect"), std::to_string(*c.expect));
    EXPECT_EQ(context().latest_expect(), 300 + *c.expect);
  }
  flush();
  for (int32_t id : silent) EXPECT_EQ(server().requestCount(path(id)), 0u) << id;
}

TEST_F(PXMoveRescheduleServiceTest, OnlyRunningWalksAndCarRidesWithBothEndsArePlanned) {
  startTrip(57, 1);
  context().setTo_pos(std::nullopt);
  service().schedule();
  startTrip(57, -1);  // adopted from the server: no kind of trip
  service().schedule();
  // Where the phone is now is not known: a position grown old is no start.
  startTrip(57, 1);
  env().clock().jumpBy(PXMoveContext::kRecentFixAge + 1s);
  service().schedule();
  EXPECT_THAT(map.routeSearches(), IsEmpty());
}

TEST_F(PXMoveRescheduleServiceTest, AcceptedRescheduleMovesTheDueTimeAndOnlyThen) {
  struct Case {
    const char* name;
    Reply reply;
    int32_t latestExpect;
    int notices;
  };
  const Case kCases[] = {
      {"accepted", Reply::envelope(0), 1020, 1},
      {"server error", Reply::envelope(60001, "行程已结束"), 1800, 0},
      {"reply not JSON", Reply::raw("<html>", "text/html"), 1800, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    startTrip(57, 1, /*secondsAgo=*/900);
    server().reply(path(57), c.reply);
    reschedules = 0;
    server().clearRequests();

    service().sendMoveReschedule(120);
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(path(57)) == 1; }));
    flush();

    const PXFakeAppServer::Request sent = server().lastRequest(path(57));
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.queryValue("expect"), "120");
    EXPECT_EQ(sent.queryValue("context"),
              R"({"time_used":900,"start_time":)" + std::to_string(now() - 900) + "}");
    EXPECT_EQ((*kit::Json::parse(sent.queryValue("pos")))["city_name"], kit::Value("杭州市"));
    EXPECT_EQ(context().latest_expect(), c.latestExpect);
    EXPECT_EQ(reschedules, c.notices);
  }
}

TEST_F(PXMoveRescheduleServiceTest, ANewRescheduleCancelsTheOneInFlightAndAnEndedTripIsLeftAlone) {
  startTrip(57, 2, /*secondsAgo=*/900);
  server().stall(path(57));
  server().reply(path(57), Reply::envelope(0));
  service().sendMoveReschedule(120);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(path(57)) == 1; }));
  service().sendMoveReschedule(600);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(path(57)) == 2; }));
  server().release(path(57));
  ASSERT_TRUE(env().runUntil([&] { return reschedules == 1; }));
  flush();
  EXPECT_EQ(reschedules, 1);
  EXPECT_EQ(context().latest_expect(), 1500);

  // The trip ends while its reschedule is on the way: its answer moves nothing.
  server().stall(path(57));
  service().sendMoveReschedule(300);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(path(57)) == 3; }));
  context().resetContext();
  server().release(path(57));
  flush();
  env().runUntilIdle();
  EXPECT_EQ(context().latest_expect(), 0);
  EXPECT_EQ(reschedules, 1);

  // And without a trip nothing is sent at all.
  service().sendMoveReschedule(120);
  flush();
  EXPECT_EQ(server().requestCount("move/0/reschedule"), 0u);
}

// A new estimate is owed to the guardians: lost on the way, it is sent
// again; the phone's due time moves only once the server has it.
TEST_F(PXMoveRescheduleServiceTest, AnEstimateLostOnTheWayIsSentAgainUntilTheServerHasIt) {
  startTrip(57, 1, /*secondsAgo=*/900);
  server().reply(path(57), Reply::reset());
  service().sendMoveReschedule(120);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(path(57)) == 1; }));
  ASSERT_TRUE(env().waitForReplies());
  env().runUntilIdle();
  EXPECT_EQ(reschedules, 0);
  EXPECT_EQ(context().latest_expect(), 1800);
  EXPECT_EQ(PXRetryArchiveNames().size(), 1u);

  server().reply(path(57), Reply::envelope(0));
  env().fastForwardBy(5s);
  ASSERT_TRUE(env().runUntil([&] {
    env().runUntilIdle();
    return reschedules == 1;
  }));
  EXPECT_EQ(server().requestCount(path(57)), 2u);
  EXPECT_EQ(context().latest_expect(), 900 + 120);
  EXPECT_TRUE(PXRetryArchiveNames().empty());
}

// On a map server: a route the server fails to give is answered with the
// offline straight line so that a trip can start, but it moves no due time.
// Without a route server that straight line is the route.
class PXMoveRescheduleOnMapServerTest : public PXMoveRescheduleTestBase {
 protected:
  void installMap(bool routeServer) {
    kit::NetworkMapComponent::Config config;
    config.routeUrl = routeServer ? maps_.baseUrl() : "";
    config.userAgent = "tollan-test/1.0";
    kit::MapComponent::install(std::make_unique<kit::NetworkMapComponent>(
        config, std::make_unique<kit::OfflineMapComponent>(), kit::MapDatum{}, kit::HttpClient::current()));
  }
  PXFakeMapServer maps_;
};

TEST_F(PXMoveRescheduleOnMapServerTest, AFailedRouteLeavesTheDueTimeAlone) {
  maps_.server().replyUnder("route/v1/", [](const PXFakeAppServer::Request&) {
    return Reply::raw("down", "text/plain", 503);
  });
  installMap(true);
  startTrip(57, 1);
  server().reply(path(57), Reply::envelope(0));
  service().schedule();
  ASSERT_TRUE(env().runUntil([&] { return maps_.server().requests().size() == 1; }));
  flush();
  EXPECT_EQ(server().requestCount(path(57)), 0u);
  EXPECT_EQ(context().latest_expect(), 1800);
  EXPECT_EQ(reschedules, 0);
}

TEST_F(PXMoveRescheduleOnMapServerTest, WithoutARouteServerTheStraightLineMovesTheDueTime) {
  installMap(false);
  startTrip(57, 1);
  server().reply(path(57), Reply::envelope(0));
  service().schedule();
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(path(57)) == 1; }));
  flush();
  EXPECT_NE(context().latest_expect(), 1800);
  EXPECT_EQ(reschedules, 1);
}

}  // namespace
