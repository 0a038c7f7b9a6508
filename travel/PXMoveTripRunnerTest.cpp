#include "travel/PXMoveTripRunner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/PXNotification.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/messages/PXMessageScreen.h"
#include "core/location/PXCoorUtil.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXOwedRequests.h"
#include "core/net/PXRequestKeeper.h"
#include "kit/net/testing/FakeReachability.h"
#include "testsupport/PXRetryArchives.h"
#include "kit/base/Time.h"
#include "kit/base/UserDefaults.h"
#include "core/storage/PXLiteStorage.h"
#include "travel/PXCarViewController.h"
#include "travel/PXMoveEndService.h"
#include "travel/PXWalkNightViewController.h"
#include "travel/PXWatcherListViewController.h"
#include "travel/PXWillArriveHandler.h"
#include "core/move/PXMoveRescheduleService.h"
#include "travel/testing/PXSavedTrip.h"
#include "travel/testing/PXTripScreenTest.h"
#include "ui/base/PXPlaceholderViewController.h"
#include "ui/base/PXViewControllerScreen.h"

namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using Reply = PXFakeAppServer::Reply;
using RouteAnswer = kit::testing::FakeMapComponent::RouteAnswer;
using px_testing::kDestination;
using px_testing::kHere;
using px_testing::saveRunningTrip;

int64_t now() { return kit::Time::now().wholeSecondsSince1970(); }

// A fix of this run that places the phone at `gcj` (the server's datum), and
// that position as the current one.
void placePhoneAt(kit::LocationCoordinate2D gcj) {
  kit::Location fix;
  fix.coordinate = gcj;
  for (int step = 0; step < 5; ++step) {
    const kit::LocationCoordinate2D shifted = PXCoorUtil::wgs2gcj(fix.coordinate);
    fix.coordinate.latitude -= shifted.latitude - gcj.latitude;
    fix.coordinate.longitude -= shifted.longitude - gcj.longitude;
  }
  PXMoveContext::sharedInstance().setLocation(fix);
  PXMoveContext::sharedInstance().setCurr_pos(PXMoveContext::positionOfFix(fix));
}

class PXMoveTripRunnerTest : public px_testing::PXTripScreenTest {
 protected:
  // Opens the walk screen and starts a walk whose start the server holds;
  // true once that start has reached the server.
  [[nodiscard]] bool startHeld(PXWalkNightViewController*& screen) {
    server().stall("move/start");
    map_.scriptRouteAnswer(RouteAnswer::withDurations({600}));
    screen = open();
    choose(screen);
    pressStart(screen);
    return env().runUntil([&] { return server().requestsTo("move/start").size() == 1; });
  }
};

TEST_F(PXMoveTripRunnerTest, StartPlansAWalkAndRunsTheTripTheServerNames) {
  PXWalkNightViewController* screen = open();
  EXPECT_EQ(screen->title(), "走夜路");
  EXPECT_EQ(screen->mapView()->zoomLevel(), 17);
  choose(screen);
  map_.scriptRouteAnswer(RouteAnswer::withDurations({900}));
  EXPECT_TRUE(tap(screen->startMoveBtn()));
  EXPECT_FALSE(screen->startMoveBtn()->isEnabled());
  const auto* overlay = dynamic_cast<PXProgressOverlay*>(screen->baseView()->subviews().back().get());
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->labelText(), "正在发起走夜路...");
  EXPECT_TRUE(map_.routeSearches().empty());  // waiting for a fresh fix

  const size_t from = map_.reverseGeoCodes().size();
  location_.deliver(kHere);
  env().runUntilIdle();
  answerGeocodings(from);
  ASSERT_EQ(map_.routeSearches().size(), 1u);
  EXPECT_EQ(map_.routeSearches()[0].kind, kit::testing::FakeMapComponent::RouteKind::kWalking);
  EXPECT_EQ(map_.routeSearches()[0].option.to.cityName, "合肥市");
  const int64_t started = now();
  ASSERT_TRUE(startAnswered(screen));

  const PXFakeAppServer::Request sent = server().lastRequest("move/start");
  EXPECT_EQ(sent.method, "GET");
  const kit::Value context = json(sent.queryValue("context"));
  EXPECT_EQ(context["type"], kit::Value(1));
  EXPECT_EQ(context["expect"], kit::Value(1020));
  EXPECT_EQ(context["start_time"].intValue(), started);
  EXPECT_EQ(context["to_pos"]["loc_name"], kit::Value("大蜀山"));
  EXPECT_EQ(json(sent.queryValue("pos"))["loc_name"], kit::Value("地图选点"));
  EXPECT_EQ(sent.queryValue("force_end"), "");

  PXMoveContext& trip = PXMoveContext::sharedInstance();
  EXPECT_EQ(trip.move_id(), 42);
  env().fastForwardBy(1s);
  EXPECT_THAT(moveIdChanges, ElementsAre(42));
  EXPECT_EQ(screen->currentStatus(), PXMoveBaseViewController::kStatusRunning);
  EXPECT_TRUE(screen->chooserView()->isHidden());
  EXPECT_FALSE(screen->movingView()->isHidden());
  EXPECT_FALSE(screen->delayBtn()->isHidden());
  EXPECT_EQ(screen->locateMeBtn()->frame().y, 15);
  EXPECT_EQ(screen->mapView()->superview(), screen->movingView());
  EXPECT_EQ(screen->locNameLbl()->text(), "大蜀山");
  EXPECT_EQ(screen->countdownLbl()->text(), "约17分钟");
  EXPECT_EQ(screen->footerView()->frame().maxY(), screen->baseView()->bounds().height);
  EXPECT_EQ(trip.move_locs().size(), 1u);

  // The track is drawn as positions come in, and the countdown follows the clock.
  trip.addMoveLoc(PXUserLocInfo::create({31.83, 117.24}));
  kit::NotificationCenter::defaultCenter().post(PXNotification::kLocationUpdate);
  EXPECT_EQ(screen->drawed_locs_count(), 2);
  env().fastForwardBy(600s);
  EXPECT_EQ(screen->countdownLbl()->text(), "约7分钟");
}

struct FailedStartCase {
  const char* name;
  std::optional<Reply> reply;
  std::optional<RouteAnswer> route;
  bool sent;
};

class PXFailedStartTest : public PXMoveTripRunnerTest, public ::testing::WithParamInterface<FailedStartCase> {};

TEST_P(PXFailedStartTest, EndsWithAToastAndTheButtonBack) {
  const FailedStartCase& c = GetParam();
  if (c.reply) server().reply("move/start", *c.reply);
  map_.scriptRouteAnswer(c.route.value_or(RouteAnswer::withDurations({600})));
  PXWalkNightViewController* screen = open();
  choose(screen);
  pressStart(screen);
  if (c.sent) {
    ASSERT_TRUE(startAnswered(screen));
  }
  env().runUntilIdle();
  EXPECT_EQ(server().requestsTo("move/start").size(), c.sent ? 1u : 0u);
  EXPECT_EQ(toast(), "  发起走夜路保护模式失败  ");
  EXPECT_TRUE(screen->startMoveBtn()->isEnabled());
  EXPECT_EQ(screen->currentStatus(), PXMoveBaseViewController::kStatusChoosing);
  EXPECT_EQ(PXMoveContext::sharedInstance().move_id(), 0);
  for (const auto& view : screen->baseView()->subviews()) {
    auto* overlay = dynamic_cast<PXProgressOverlay*>(view.get());
    EXPECT_TRUE(!overlay || overlay->isHidden());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, PXFailedStartTest,
    ::testing::Values(
        FailedStartCase{"TripIdZero", Reply::envelope(0, "", kit::Value{{"move_id", 0}}), std::nullopt, true},
        FailedStartCase{"ServerError", Reply::envelope(3, "busy"), std::nullopt, true},
        FailedStartCase{"RouteError", std::nullopt, RouteAnswer::error(4), false},
        FailedStartCase{"RouteNotSent", std::nullopt, RouteAnswer::notSent(), false},
        FailedStartCase{"NoRoute", std::nullopt, RouteAnswer::withDurations({}), false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PXMoveTripRunnerTest, SecondStartWhileOneIsInFlightSendsNothing) {
  PXWalkNightViewController* screen = nullptr;
  ASSERT_TRUE(startHeld(screen));
  EXPECT_FALSE(tap(screen->startMoveBtn()));  // disabled meanwhile
  screen->sendMoveRequestWithDuration(600);
  server().release("move/start");
  ASSERT_TRUE(startAnswered(screen));
  EXPECT_EQ(server().requestsTo("move/start").size(), 1u);
}

TEST_F(PXMoveTripRunnerTest, ScreenLeftWhileItsRouteIsPlannedStartsNothing) {
  map_.scriptRouteAnswer({.held = true});
  PXWalkNightViewController* screen = open();
  choose(screen);
  pressStart(screen);
  screen->notifyStartRecord(5);
  navigation().popViewController(false);
  env().runUntilIdle();
  map_.releaseRouteSearch(map_.routeSearches().size() - 1);
  env().fastForwardBy(2s);
  EXPECT_TRUE(alerts().empty());
  EXPECT_TRUE(server().requestsTo("move/start").empty());
  EXPECT_EQ(PXMoveContext::sharedInstance().move_id(), 0);
}

TEST_F(PXMoveTripRunnerTest, AFailedStartPlansNoRouteWhenAFixComesLater) {
  map_.scriptRouteAnswer({.errorCode = 1});
  PXWalkNightViewController* screen = open();
  choose(screen);
  pressStart(screen);
  EXPECT_EQ(toast(), "  发起走夜路保护模式失败  ");
  ASSERT_TRUE(screen->startMoveBtn()->isEnabled());
  const size_t searches = map_.routeSearches().size();
  // The user asks where they are: a new fix and its place name, and no route.
  env().fastForwardBy(10s);
  ASSERT_TRUE(tap(screen->locateMeBtn()));
  const size_t from = map_.reverseGeoCodes().size();
  location_.deliver(kHere);
  env().runUntilIdle();
  answerGeocodings(from);
  env().fastForwardBy(1s);
  EXPECT_EQ(map_.routeSearches().size(), searches);
  EXPECT_TRUE(server().requestsTo("move/start").empty());
}

TEST_F(PXMoveTripRunnerTest, AStartAnsweredAfterItsScreenLeftIsNotLeftBehind) {
  struct Case {
    const char* name;
    int32_t meanwhile;  // the trip the phone runs when the answer comes; 0 for none
  };
  const Case kCases[] = {
      {"taken up as the running trip", 0},
      {"ended on the server", 77},
      // A server naming the trip the phone runs: that trip is not ended.
      {"the running trip named again", 42},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PXMoveContext& trip = PXMoveContext::sharedInstance();
    trip.resetContext();
    moveIdChanges.clear();
    server().clearRequests();
    server().reply("move/42/end", Reply::envelope(0));
    PXWalkNightViewController* screen = nullptr;
    ASSERT_TRUE(startHeld(screen));
    navigation().popViewController(false);
    env().runUntilIdle();
    if (c.meanwhile) trip.setMove_id(c.meanwhile);
    server().release("move/start");
    ASSERT_TRUE(env().runUntil([&] {
      env().runUntilIdle();
      return PXRequestKeeper::sharedInstance().pendingCount() == 0 && (c.meanwhile || trip.move_id() == 42);
    }));
    env().fastForwardBy(2s);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(toast(), "");  // no failed start
    if (c.meanwhile == 77) {
      EXPECT_EQ(trip.move_id(), 77);
      ASSERT_TRUE(env().runUntil([&] { return server().requestsTo("move/42/end").size() == 1; }));
      EXPECT_EQ(server().lastRequest("move/42/end").queryValue("arrived"), "0");
      EXPECT_TRUE(moveIdChanges.empty());
    } else if (c.meanwhile == 42) {
      EXPECT_EQ(trip.move_id(), 42);
      EXPECT_TRUE(server().requestsTo("move/42/end").empty());
      EXPECT_TRUE(moveIdChanges.empty());
    } else {
      // As if the answer had come before the back button: the trip runs, and
      // the screen opened again shows it running.
      EXPECT_THAT(moveIdChanges, ElementsAre(42));
      EXPECT_TRUE(server().requestsTo("move/42/end").empty());
      screen = open();
      EXPECT_EQ(screen->currentStatus(), PXMoveBaseViewController::kStatusRunning);
      navigation().popViewController(false);
      env().runUntilIdle();
    }
  }
}

TEST_F(PXMoveTripRunnerTest, AScreenOpenedAgainWhileTheFirstStartIsInFlightEntersTheTripItBrings) {
  PXMoveContext& trip = PXMoveContext::sharedInstance();
  PXWalkNightViewController* first = nullptr;
  ASSERT_TRUE(startHeld(first));
  navigation().popViewController(false);
  env().runUntilIdle();

  PXWalkNightViewController* again = open();
  ASSERT_EQ(again->currentStatus(), PXMoveBaseViewController::kStatusChoosing);
  server().release("move/start");
  ASSERT_TRUE(env().runUntil([&] {
    env().runUntilIdle();
    return PXRequestKeeper::sharedInstance().pendingCount() == 0 && trip.move_id() == 42;
  }));
  env().fastForwardBy(2s);
  EXPECT_EQ(again->currentStatus(), PXMoveBaseViewController::kStatusRunning);
  EXPECT_FALSE(again->movingView()->isHidden());
  EXPECT_EQ(again->locNameLbl()->text(), "大蜀山");
  EXPECT_NE(again->countdownLbl()->text(), "");
  EXPECT_TRUE(server().requestsTo("move/42/end").empty());
}

// The screen left during its start, opened again and started again: the
// server may answer both starts, the first one first. The first start's trip
// is ended only once the second is answered, and never when it is the trip
// the phone then runs.
TEST_F(PXMoveTripRunnerTest, AnOrphanedStartsTripIsEndedOnlyAfterTheOtherStartsAndNeverWhenItRuns) {
  struct Case {
    const char* name;
    int32_t firstTrip;  // the second start is answered with trip 42
  };
  for (const Case& c : {Case{"the same trip for both", 42}, Case{"another trip", 77}}) {
    SCOPED_TRACE(c.name);
    PXMoveContext& trip = PXMoveContext::sharedInstance();
    trip.resetContext();
    server().clearRequests();
    server().reply("move/start", Reply::envelope(0, "", kit::Value{{"move_id", 42}}));
    server().reply("move/77/end", Reply::envelope(0));
    PXWalkNightViewController* first = nullptr;
    ASSERT_TRUE(startHeld(first));
    navigation().popViewController(false);
    env().runUntilIdle();
    PXWalkNightViewController* again = open();
    choose(again);
    map_.scriptRouteAnswer(RouteAnswer::withDurations({600}));
    pressStart(again);
    ASSERT_TRUE(env().runUntil([&] { return server().requestsTo("move/start").size() == 2; }));
    // The first start is answered at once, the second a moment later.
    const std::string second = "\"start_time\":" + std::to_string(trip.start_time());
    server().replyBy("move/start", [second, c](const PXFakeAppServer::Request& request) {
      const bool isSecond = request.value("context").find(second) != std::string::npos;
      Reply reply = Reply::envelope(0, "", kit::Value{{"move_id", isSecond ? 42 : c.firstTrip}});
      if (isSecond) reply.delay = 500ms;
      return reply;
    });
    server().release("move/start");
    ASSERT_TRUE(env().runUntil([&] {
      env().runUntilIdle();
      return PXRequestKeeper::sharedInstance().pendingCount() == 0 || !again->moveStartRequest();
    }));
    if (again->moveStartRequest()) {
      EXPECT_TRUE(server().requestsTo("move/" + std::to_string(c.firstTrip) + "/end").empty())
          << "ended while the second start was in flight";
    }
    ASSERT_TRUE(startAnswered(again));
    env().fastForwardBy(2s);
    EXPECT_EQ(trip.move_id(), 42);
    EXPECT_EQ(again->currentStatus(), PXMoveBaseViewController::kStatusRunning);
    EXPECT_TRUE(server().requestsTo("move/42/end").empty());
    if (c.firstTrip != 42) {
      ASSERT_TRUE(env().runUntil([&] { return server().requestsTo("move/77/end").size() == 1; }));
    }
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXMoveTripRunnerTest, ASignOutEndsThePersonsTripsOnTheServerAsThatPerson) {
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  PXMoveContext& trip = PXMoveContext::sharedInstance();
  // As the application wires it.
  trip.onSignOut = [] { PXMoveEndService::sharedInstance().endForSignOut(); };
  auto signIn = [&](const char* uid, const char* token) {
    store.setUser_id(std::string(uid));
    store.setToken(std::string(token));
  };
  auto signOut = [&] {
    trip.willSignOut();
    store.setUser_id(std::nullopt);
    store.setToken(std::nullopt);
  };
  server().reply("move/42/end", Reply::envelope(0));
  server().reply("move/43/end", Reply::envelope(0));

  // A start in flight: answered after the sign-out and the next person's
  // sign-in, its trip is ended as the person who started it, never run.
  signIn("U1", "T-one");
  PXWalkNightViewController* screen = nullptr;
  ASSERT_TRUE(startHeld(screen));
  navigation().popViewController(false);
  env().runUntilIdle();
  signOut();
  signIn("U2", "T-two");
  server().release("move/start");
  ASSERT_TRUE(env().runUntil([&] {
    env().runUntilIdle();
    return server().requestsTo("move/42/end").size() == 1;
  }));
  EXPECT_EQ(trip.move_id(), 0);
  EXPECT_TRUE(moveIdChanges.empty());
  EXPECT_EQ(server().lastRequest("move/42/end").header("uid"), "U1");
  EXPECT_EQ(server().lastRequest("move/42/end").header("token"), "T-one");
  EXPECT_EQ(server().lastRequest("move/42/end").queryValue("arrived"), "0");

  // A running trip ends with the sign-out, on the phone at once and on the
  // server as its person, not arrived; its screen leaves.
  trip.setType(1);
  trip.setStart_time(static_cast<int32_t>(now()) - 100);
  trip.setLatest_expect(1800);
  trip.setMove_id(77);
  screen = open();
  ASSERT_EQ(screen->currentStatus(), PXMoveBaseViewController::kStatusRunning);
  server().reply("move/77/end", Reply::envelope(0));
  signOut();
  EXPECT_EQ(trip.move_id(), 0);
  EXPECT_THAT(moveIdChanges, ElementsAre(0));
  ASSERT_TRUE(env().runUntil([&] {
    env().runUntilIdle();
    return server().requestsTo("move/77/end").size() == 1;
  }));
  EXPECT_EQ(server().lastRequest("move/77/end").header("token"), "T-two");
  EXPECT_EQ(server().lastRequest("move/77/end").queryValue("arrived"), "0");
}

TEST_F(PXMoveTripRunnerTest, TripOfTheOtherKindIsEndedByTheNewOneAfterAQuestion) {
  saveRunningTrip(2, 1000);
  PXWalkNightViewController* screen = open();
  ASSERT_EQ(screen->currentStatus(), PXMoveBaseViewController::kStatusChoosing);
  choose(screen);
  map_.scriptRouteAnswer(RouteAnswer::withDurations({600}));
  EXPECT_TRUE(tap(screen->startMoveBtn()));
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0]->message(), "您将开启走夜路模式, 是否确认退出搭夜车?");
  EXPECT_EQ(alerts()[0]->cancelTitle(), "取消");
  EXPECT_THAT(alerts()[0]->otherTitles(), ElementsAre("开启走夜路"));
  EXPECT_TRUE(screen->startMoveBtn()->isEnabled());

  EXPECT_TRUE(tapAlertButton(1));
  env().runUntilIdle();
  EXPECT_THAT(moveIdChanges, ElementsAre(0));
  EXPECT_FALSE(screen->startMoveBtn()->isEnabled());
  const size_t from = map_.reverseGeoCodes().size();
  location_.deliver(kHere);
  env().runUntilIdle();
  answerGeocodings(from);
  ASSERT_TRUE(startAnswered(screen));
  EXPECT_EQ(server().lastRequest("move/start").queryValue("force_end"), "77");
}

TEST_F(PXMoveTripRunnerTest, CountdownTexts) {
  const struct {
    long long seconds;
    const char* text;
  } kCases[] = {{0, "已超时"},          {-5, "已超时"},         {59, "约1分钟"},         {3600, "约60分钟"},
                {3601, "约1小时"},      {7259, "约2小时"},      {7260, "约2小时1分钟"}, {3660, "约1小时1分钟"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(PXMoveTripRunner::countdownText(c.seconds), c.text);
  }
}

TEST_F(PXMoveTripRunnerTest, AnArrivedWalkerIsNeverOverdueWhileTheCountdownToTheEndRuns) {
  PXMoveContext& trip = PXMoveContext::sharedInstance();
  trip.setType(1);
  trip.setStart_time(static_cast<int32_t>(now()) - 300);
  trip.setLatest_expect(120);  // due three minutes ago
  trip.setMove_id(77);
  server().reply("move/77/end", Reply::envelope(0));
  PXWalkNightViewController* screen = open();
  EXPECT_EQ(screen->countdownLbl()->text(), "已超时");

  // A near-destination reminder that came late: ten seconds to the automatic end.
  PXPushMessage reminder;
  reminder.msg_type = 1001;
  reminder.move_id = 77;
  reminder.time = now() - 200;
  PXWillArriveHandler::sharedInstance().notifyWillArrive(reminder);
  kit::NotificationCenter::defaultCenter().post(PXNotification::kMoveReschedule);
  EXPECT_EQ(screen->countdownLbl()->text(), "约1分钟");
  env().fastForwardBy(9s);
  screen->timeUse();
  EXPECT_EQ(screen->countdownLbl()->text(), "约1分钟");
  env().fastForwardBy(2s);
  ASSERT_TRUE(env().runUntil([&] { return server().requestsTo("move/77/end").size() == 1; }));
  EXPECT_EQ(server().lastRequest("move/77/end").queryValue("arrived"), "1");
}

// Near the destination the phone expects the end in two minutes; the server
// cannot be reached. The bar shows the phone's estimate while it is owed, not
// the due time the server last had.
TEST_F(PXMoveTripRunnerTest, WhileAnEstimateIsOwedTheBarShowsThePhonesEstimate) {
  PXMoveContext& trip = PXMoveContext::sharedInstance();
  trip.setType(1);
  trip.setStart_time(static_cast<int32_t>(now()) - 300);
  trip.setLatest_expect(1800);
  trip.setMove_id(77);
  server().reply("move/77/reschedule", Reply::reset());
  PXWalkNightViewController* screen = open();
  EXPECT_EQ(screen->countdownLbl()->text(), "约25分钟");
  PXMoveRescheduleService::sharedInstance().sendMoveReschedule(120);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("move/77/reschedule") == 1; }));
  ASSERT_TRUE(waitForReplies());
  env().fastForwardBy(30s);
  EXPECT_EQ(screen->countdownLbl()->text(), "约2分钟");
  EXPECT_EQ(trip.latest_expect(), 1800);  // the server has not taken it

  server().reply("move/77/reschedule", Reply::envelope(0));
  env().fastForwardBy(kit::seconds(PXOwedRequests::kLongestRetryDelay));
  ASSERT_TRUE(env().runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
  env().runUntilIdle();
  EXPECT_NEAR(trip.latest_expect(), 300 + 120, 1);  // the time used when it was made
  EXPECT_EQ(screen->countdownLbl()->text(), "约1分钟");
}

// A run restarted during a walk, no fix yet: the guardians hear of the delay
// and of the end without a position, never the one the earlier run saved ten
// minutes before as if it were now; nor does that position count as arrived.
TEST_F(PXMoveTripRunnerTest, ARestartedWalkWithoutAFixTellsGuardiansNoPositionNotTheSavedOne) {
  saveRunningTrip(1, 300);
  kit::UserDefaults& defaults = kit::AppContext::current().userDefaults();
  kit::Value saved = defaults.objectForKey(PXMoveContext::kDefaultsKey);
  PXUserLocInfo there = PXUserLocInfo::create(kDestination);  // saved at the destination
  there.loc_name = "翠屏山小区";
  there.time = static_cast<int32_t>(now() - 600);
  saved.set("curr_pos", there.toDictionary());
  saved.set("lat", kDestination.latitude);
  saved.set("lng", kDestination.longitude);
  saved.set(PXMoveContext::kPositionOwnerKey, PXLiteStorage::sharedInstance().user_id().value_or(""));
  defaults.setObject(PXMoveContext::kDefaultsKey, saved);
  server().reply("move/77/delay", Reply::envelope(0));
  server().reply("move/77/end", Reply::envelope(0));
  PXWalkNightViewController* screen = open();
  ASSERT_EQ(screen->currentStatus(), PXMoveBaseViewController::kStatusRunning);

  ASSERT_TRUE(tap(screen->delayBtn()));
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_TRUE(env().runUntil([&] { return server().requestsTo("move/77/delay").size() == 1; }));
  EXPECT_EQ(json(server().lastRequest("move/77/delay").queryValue("pos")), kit::Value::dictionary());

  ASSERT_TRUE(tap(screen->quitMoveBtn()));
  ASSERT_EQ(alerts().size(), 1u) << "taken as arrived by the saved position";
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_TRUE(env().runUntil([&] { return server().requestsTo("move/77/end").size() == 1; }));
  const PXFakeAppServer::Request end = server().lastRequest("move/77/end");
  EXPECT_EQ(json(end.queryValue("pos")), kit::Value::dictionary());
  EXPECT_EQ(end.queryValue("arrived"), "0");
}

TEST_F(PXMoveTripRunnerTest, DelayAddsTenMinutesFromTheDeadlineOrFromNowWhenOverdue) {
  saveRunningTrip(1, 300);  // due in 5 minutes
  PXWalkNightViewController* screen = open();
  ASSERT_EQ(screen->currentStatus(), PXMoveBaseViewController::kStatusRunning);
  PXMoveContext& trip = PXMoveContext::sharedInstance();
  EXPECT_TRUE(tap(screen->delayBtn()));
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0]->title(), "延时确认");
  EXPECT_EQ(alerts()[0]->message(), "您确认需要通知守护人延长10分钟吗？");
  EXPECT_TRUE(tapAlertButton(1));
  ASSERT_TRUE(env().runUntil([&] { return server().requestsTo("move/77/delay").size() == 1; }));
  PXFakeAppServer::Request sent = server().lastRequest("move/77/delay");
  EXPECT_EQ(sent.queryValue("delay"), "600");
  kit::Value context = json(sent.queryValue("context"));
  EXPECT_EQ(context["delay_times"], kit::Value(1));
  EXPECT_EQ(context["latest_expect"], kit::Value(1300));
  EXPECT_EQ(trip.latest_expect(), 1900);

  const int64_t deadline = int64_t{trip.start_time()} + trip.latest_expect();
  env().clock().jumpBy(std::chrono::seconds(deadline + 180 - now()));  // 3 minutes past the new deadline
  screen->fireDelay();
  ASSERT_TRUE(env().runUntil([&] { return server().requestsTo("move/77/delay").size() == 2; }));
  sent = server().lastRequest("move/77/delay");
  EXPECT_EQ(sent.queryValue("delay"), "780");
  EXPECT_EQ(json(sent.queryValue("context"))["delay_times"], kit::Value(2));
  EXPECT_EQ(trip.latest_expect(), 1900 + 780);
  env().fastForwardBy(2s);
  EXPECT_EQ(screen->countdownLbl()->text(), "约10分钟");
}

TEST_F(PXMoveTripRunnerTest, DelaysConfirmedAsTheScreenGoesAllReachTheServer) {
  saveRunningTrip(1, 300);
  PXWalkNightViewController* screen = open();
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(tap(screen->delayBtn()));
    ASSERT_TRUE(tapAlertButton(1));
  }
  navigation().popViewController(false);
  env().runUntilIdle();
  ASSERT_TRUE(env().runUntil([&] {
    env().runUntilIdle();
    return server().requestsTo("move/77/delay").size() == 2 && PXOwedRequests::sharedInstance().pendingCount() == 0;
  }));
  std::vector<kit::Value> delayTimes;
  for (const auto& sent : server().requestsTo("move/77/delay")) delayTimes.push_back(json(sent.queryValue("context"))["delay_times"]);
  EXPECT_THAT(delayTimes, ::testing::UnorderedElementsAre(kit::Value(1), kit::Value(2)));
  EXPECT_EQ(PXMoveContext::sharedInstance().latest_expect(), 1300 + 1200);
}

// The phone's deadline moved at once: the server must hear of the delay,
// however its first attempt failed.
TEST_F(PXMoveTripRunnerTest, AConfirmedDelayWhoseAttemptFailsIsSentAgainUntilTheServerHasIt) {
  saveRunningTrip(1, 300);
  PXWalkNightViewController* screen = open();
  PXOwedRequests& owed = PXOwedRequests::sharedInstance();
  for (const bool offline : {true, false}) {
    SCOPED_TRACE(offline ? "no network" : "a reset");
    server().clearRequests();
    if (offline) {
      network().setStatus(kit::NetworkStatus::kNotReachable);
      env().runUntilIdle();
    } else {
      server().reply("move/77/delay", Reply::reset());
    }
    ASSERT_TRUE(tap(screen->delayBtn()));
    ASSERT_TRUE(tapAlertButton(1));
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount("move/77/delay") == (offline ? 0u : 1u); }));
    ASSERT_TRUE(waitForReplies());
    EXPECT_EQ(owed.pendingCount("move/77/delay"), 1u);
    EXPECT_THAT(PXRetryArchiveLevels(), ::testing::ElementsAre(PXOwedRequests::kTripChangeLevel));

    network().setStatus(kit::NetworkStatus::kReachableViaWiFi);
    server().reply("move/77/delay", Reply::envelope(0));
    env().fastForwardBy(5s);
    ASSERT_TRUE(env().runUntil([&] {
      env().runUntilIdle();
      return owed.pendingCount() == 0;
    }));
    EXPECT_EQ(server().requestCount("move/77/delay"), offline ? 1u : 2u);
    EXPECT_TRUE(PXRetryArchiveNames().empty());
  }
}

TEST_F(PXMoveTripRunnerTest, AGuardiansRecordingGoesUpWhenTheTripEndsUnderIt) {
  saveRunningTrip(1, 1000);
  // A trip ended elsewhere leaves the context to its end service: trip 77
  // still runs for the quit that follows.
  for (const char* end : {"ended elsewhere", "quit at the destination"}) {
    SCOPED_TRACE(end);
    const bool quit = std::string(end) == "quit at the destination";
    server().clearRequests();
    server().reply("move/77/upload", Reply::envelope(0));
    server().reply("move/77/end", Reply::envelope(0));
    push(kit::ViewController::create<PXPlaceholderViewController>("首页"));
    push(kit::ViewController::create<PXPlaceholderViewController>("安全出行"));
    PXWalkNightViewController* screen = open();
    ASSERT_EQ(screen->currentStatus(), PXMoveBaseViewController::kStatusRunning);
    screen->notifyStartRecord(11);
    env().fastForwardBy(100ms);  // the request's prompt comes a moment later
    env().fastForwardBy(3s);
    ASSERT_TRUE(screen->askRecordingView()->capturing());
    if (quit) {
      placePhoneAt(kDestination);
      ASSERT_TRUE(tap(screen->quitMoveBtn()));
    } else {
      kit::NotificationCenter::defaultCenter().post(PXNotification::kForceMoveDone, kit::Value{{"move_type", 1}});
    }
    // The screen goes without animation, and its recording with it.
    ASSERT_TRUE(env().runUntil([&] {
      env().runUntilIdle();
      const auto stack = navigation().viewControllers();
      return std::find(stack.begin(), stack.end(), screen) == stack.end() &&
             server().requestsTo("move/77/upload").size() == 1 && PXOwedRequests::sharedInstance().pendingCount() == 0;
    }));
    const PXFakeAppServer::Request upload = server().lastRequest("move/77/upload");
    EXPECT_EQ(upload.formValue("msg_ids"), "11");
    EXPECT_EQ(upload.formValue("duration"), "3");
  }
}

struct QuitCase {
  const char* name;
  double units;  // from the destination, east
  bool asks;
  const char* arrived;
};

class PXQuitTest : public PXMoveTripRunnerTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(PXQuitTest, NearTheDestinationEndsAsArrivedAndFarAwayAsksFirst) {
  const QuitCase& c = GetParam();
  saveRunningTrip(1, 1000);
  server().reply("move/77/end", Reply::envelope(0));
  push(kit::ViewController::create<PXPlaceholderViewController>("安全出行"));
  PXWalkNightViewController* screen = open();
  ASSERT_EQ(screen->currentStatus(), PXMoveBaseViewController::kStatusRunning);
  PXMoveContext& trip = PXMoveContext::sharedInstance();
  const kit::LocationCoordinate2D here{kDestination.latitude, kDestination.longitude + c.units / 111319.49};
  placePhoneAt(here);

  EXPECT_TRUE(tap(screen->quitMoveBtn()));
  if (c.asks) {
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->title(), "退出模式提醒");
    EXPECT_EQ(alerts()[0]->message(), "您还没有到达目的地，您确认提前退出走夜路保护模式吗？");
    EXPECT_TRUE(server().requestsTo("move/77/end").empty());
    EXPECT_TRUE(tapAlertButton(1));
  } else {
    EXPECT_TRUE(alerts().empty());
  }
  ASSERT_TRUE(env().runUntil([&] {
    env().runUntilIdle();
    return navigation().viewControllers().size() == 1;
  }));
  ASSERT_EQ(server().requestsTo("move/77/end").size(), 1u);
  EXPECT_EQ(server().lastRequest("move/77/end").queryValue("arrived") +
                server().lastRequest("move/77/end").formValue("arrived"),
            c.arrived);
  EXPECT_EQ(trip.move_id(), 0);
}

INSTANTIATE_TEST_SUITE_P(Quits, PXQuitTest,
                         ::testing::Values(QuitCase{"Near", 100, false, "1"}, QuitCase{"Far", 200, true, "0"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PXMoveTripRunnerTest, ForcedEndOfThisKindLeavesTheScreenAndOfTheOtherKindDoesNot) {
  saveRunningTrip(1, 1000);
  push(kit::ViewController::create<PXPlaceholderViewController>("首页"));
  push(kit::ViewController::create<PXPlaceholderViewController>("安全出行"));
  open();
  kit::NotificationCenter::defaultCenter().post(PXNotification::kForceMoveDone, kit::Value{{"move_type", 2}});
  env().runUntilIdle();
  EXPECT_EQ(navigation().viewControllers().size(), 3u);
  kit::NotificationCenter::defaultCenter().post(PXNotification::kForceMoveDone, kit::Value{{"move_type", 1}});
  env().runUntilIdle();
  EXPECT_EQ(navigation().viewControllers().size(), 2u);
}

TEST_F(PXMoveTripRunnerTest, GuardianRequestsRecordOnceAndCollectTheirIds) {
  saveRunningTrip(1, 1000);
  server().reply("move/77/upload", Reply::envelope(0));
  PXWalkNightViewController* screen = open();
  PXRemoteAskRecordingView* ask = screen->askRecordingView();
  screen->notifyStartRecord(11);
  env().fastForwardBy(50ms);
  EXPECT_TRUE(ask->isHidden());
  env().fastForwardBy(50ms);
  EXPECT_FALSE(ask->isHidden());
  EXPECT_TRUE(ask->recording());
  EXPECT_EQ(ask->msg_ids, "11");
  screen->notifyStartRecord(12);
  env().fastForwardBy(1s);
  EXPECT_EQ(ask->msg_ids, "11,12");
  EXPECT_EQ(audio_.recordersCreated(), 1);

  // Leaving the foreground stops it; what was recorded goes up.
  kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kWillResignActive);
  EXPECT_TRUE(ask->isHidden());
  ASSERT_TRUE(env().runUntil([&] {
    env().runUntilIdle();
    return !ask->recording();
  }));
  ASSERT_EQ(server().requestsTo("move/77/upload").size(), 1u);
  EXPECT_EQ(server().lastRequest("move/77/upload").formValue("msg_ids"), "11,12");
}

TEST_F(PXMoveTripRunnerTest, GuardianRequestWithoutTheMicrophoneAsksForTheSettings) {
  saveRunningTrip(1, 1000);
  PXWalkNightViewController* screen = open();
  audio_.session().setRecordPermission(false);
  screen->notifyStartRecord(11);
  env().fastForwardBy(1s);
  EXPECT_FALSE(screen->askRecordingView()->recording());
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0]->message(), PXMoveBaseViewController::kNoMicrophoneText);
  EXPECT_EQ(alerts()[0]->cancelTitle(), "设置");
  EXPECT_FALSE(screen->askRecordingView()->msg_ids);
  EXPECT_TRUE(tapAlertButton(0));
  EXPECT_EQ(push_.settingsOpened(), 1);
  EXPECT_TRUE(screen->askRecordingView()->isHidden());

  // An answer that comes too late does not hold the recording back.
  audio_.session().setRecordPermission(false, /*late=*/true);
  screen->notifyStartRecord(12);
  env().fastForwardBy(1s);
  EXPECT_TRUE(screen->askRecordingView()->recording());
  EXPECT_EQ(screen->askRecordingView()->msg_ids, "12");
}

TEST_F(PXMoveTripRunnerTest, WalkAndRideEstimates) {
  struct Case {
    const char* name;
    bool car;
    std::vector<long long> routes;
    int expect;
  };
  const Case kCases[] = {
      {"one walk of 900 s", false, {900}, 1020},
      {"three walks and a fourth ignored", false, {600, 900, 1200, 50000}, 920},
      {"601 and 600 s truncated", false, {601, 600}, 720},
      {"a day and five minutes", false, {86400 + 300}, 86700 + 120},
      {"two rides", true, {600, 900}, 984},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    map_.scriptRouteAnswer(RouteAnswer::withDurations(c.routes));
    PXMoveBaseViewController* screen =
        c.car ? static_cast<PXMoveBaseViewController*>(open<PXCarViewController>()) : open<PXWalkNightViewController>();
    choose(screen);
    pressStart(screen);
    ASSERT_TRUE(startAnswered(screen));
    EXPECT_EQ(json(server().lastRequest("move/start").queryValue("context"))["expect"], kit::Value(c.expect));
    EXPECT_EQ(map_.routeSearches().back().kind, c.car ? kit::testing::FakeMapComponent::RouteKind::kDriving
                                                      : kit::testing::FakeMapComponent::RouteKind::kWalking);
    PXMoveContext::sharedInstance().resetContext();
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}
TEST_F(PXMoveTripRunnerTest, AlarmButtonOpensTheAlarmScreen) {
  saveRunningTrip(1, 1000);
  PXScreenRegistry::sharedInstance().registerScreen(PXMessageScreen::kAlarm, [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(
        kit::ViewController::create<PXPlaceholderViewController>(PXMessageScreen::kAlarm));
  });
  PXWalkNightViewController* screen = open();
  EXPECT_TRUE(tap(screen->alarmBtn()));
  env().fastForwardBy(1s);
  EXPECT_TRUE(topScreenAs<PXPlaceholderViewController>());
}

// While "正在退出走夜路保护模式..." covers the window the bell still answers,
// and the alarm screen it opens stays when the end's answer comes.
TEST_F(PXMoveTripRunnerTest, TheAlarmBellAnswersUnderTheEndsOverlay) {
  saveRunningTrip(1, 1000);
  PXScreenRegistry::sharedInstance().registerScreen(PXMessageScreen::kAlarm, [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(
        kit::ViewController::create<PXPlaceholderViewController>(PXMessageScreen::kAlarm));
  });
  push(kit::ViewController::create<PXPlaceholderViewController>("安全出行"));
  PXWalkNightViewController* screen = open();
  PXMoveContext::sharedInstance().setIs_arrived(true);
  server().stall("move/77/end");
  server().reply("move/77/end", Reply::envelope(0));
  ASSERT_TRUE(tap(screen->quitMoveBtn()));
  ASSERT_TRUE(env().runUntil([&] { return server().requestsTo("move/77/end").size() == 1; }));
  EXPECT_FALSE(tap(screen->watcherBtn()));  // the overlay takes the rest
  EXPECT_TRUE(tap(screen->alarmBtn()));
  env().fastForwardBy(1s);
  ASSERT_TRUE(topScreenAs<PXPlaceholderViewController>());
  kit::ViewController* alarm = navigation().topViewController();
  server().release("move/77/end");
  ASSERT_TRUE(env().runUntil([&] { return !PXMoveContext::sharedInstance().isMoving(); }));
  env().runUntilIdle();
  EXPECT_EQ(navigation().topViewController(), alarm);
}

// The phone stops running the walk its screen shows: under the screen
// without a word, 退出模式 → 确定 still ends the walk at the server, which
// may run it, and closes the screen; ended while the alarm lay over the
// screen, the screen closes as the person comes back to it.
TEST_F(PXMoveTripRunnerTest, AWalkThePhoneNoLongerRunsIsNeitherLeftRunningAtTheServerNorShown) {
  saveRunningTrip(1, 1000);
  PXScreenRegistry::sharedInstance().registerScreen(PXMessageScreen::kAlarm, [](const kit::Value&) {
    return std::make_unique<PXViewControllerScreen>(
        kit::ViewController::create<PXPlaceholderViewController>(PXMessageScreen::kAlarm));
  });
  server().reply("move/77/end", Reply::envelope(0));
  push(kit::ViewController::create<PXPlaceholderViewController>("安全出行"));
  const auto walkShown = [&] {
    const auto stack = navigation().viewControllers();
    return std::any_of(stack.begin(), stack.end(),
                       [](kit::ViewController* c) { return dynamic_cast<PXWalkNightViewController*>(c); });
  };
  {
    SCOPED_TRACE("退出模式");
    PXWalkNightViewController* screen = open();
    ASSERT_EQ(screen->currentStatus(), PXMoveBaseViewController::kStatusRunning);
    PXMoveContext::sharedInstance().resetContext();
    ASSERT_TRUE(tap(screen->quitMoveBtn()));
    ASSERT_TRUE(tapAlertButton(1));
    ASSERT_TRUE(env().runUntil([&] { return server().requestsTo("move/77/end").size() == 1; }));
    EXPECT_EQ(server().lastRequest("move/77/end").queryValue("arrived"), "0");
    env().fastForwardBy(1s);
    EXPECT_FALSE(walkShown());
  }
  {
    SCOPED_TRACE("back from the alarm");
    PXMoveContext::sharedInstance().setMove_id(78);
    PXMoveContext::sharedInstance().setType(1);
    PXWalkNightViewController* screen = open();
    ASSERT_EQ(screen->currentStatus(), PXMoveBaseViewController::kStatusRunning);
    ASSERT_TRUE(tap(screen->alarmBtn()));
    env().fastForwardBy(1s);
    ASSERT_TRUE(topScreenAs<PXPlaceholderViewController>());
    PXMoveContext::sharedInstance().resetContext();
    kit::NotificationCenter::defaultCenter().post(PXNotification::kForceMoveDone,
                                                  kit::Value{{"move_id", 78}, {"move_type", 1}});
    env().runUntilIdle();
    navigation().popViewController(false);
    env().fastForwardBy(1s);
    EXPECT_FALSE(walkShown());
  }
}

TEST_F(PXMoveTripRunnerTest, WatcherButtonLaysTheWatcherListOverTheWindow) {
  saveRunningTrip(1, 1000);
  server().reply("user/observers", PXFakeAppServer::Reply::envelope(0, "", kit::Value::array()));
  PXWalkNightViewController* screen = open();
  EXPECT_TRUE(tap(screen->watcherBtn()));
  env().runUntil([&] { return server().requestCount("user/observers") == 1; });
  env().runUntilIdle();
  auto* list = dynamic_cast<PXWatcherListViewController*>(window().subviews().back()->viewController());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->container, screen);
  EXPECT_EQ(topScreenAs<PXWalkNightViewController>(), screen);  // nothing pushed
}

}  // namespace
