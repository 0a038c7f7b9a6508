// A protected night walk composed into the application: the walk screen
// opened from home through the safe-travel home, a destination searched on
// the offline map, the start, positions drawn and uploaded while it runs, and
// the automatic end near the destination while the application is in the
// background, also with the network lost before the end; a guardian
// following the walk on its track; and the demo's replies carrying both.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "core/PXNotification.h"
#include "core/location/PXCoorUtil.h"
#include "core/location/PXMapPlaces.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXCommonRemoteService.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXOwedRequests.h"
#include "core/push/PXServiceXG.h"
#include "core/storage/PXLiteStorage.h"
#include "e2e/TollanEndToEndFixture.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/base/UserDefaults.h"
#include "kit/gui/AlertView.h"
#include "kit/linux/LinuxLocationService.h"
#include "kit/linux/LinuxMessageComposeSheet.h"
#include "kit/linux/LinuxSmsComposer.h"
#include "kit/services/LocalNotificationCenter.h"
#include "kit/services/MapComponent.h"
#include "kit/services/testing/FakeAudioService.h"
#include "kit/services/testing/FakeLocationService.h"
#include "kit/services/testing/FakeSmsComposer.h"
#include "kit/testing/EventInjector.h"
#include "reports/PXAlarmViewController.h"
#include "travel/PXCarViewController.h"
#include "travel/PXEndSearchViewController.h"
#include "travel/PXMoveEndService.h"
#include "travel/PXMoveHomeViewController.h"
#include "travel/PXTrackViewController.h"
#include "travel/PXWalkNightViewController.h"
#include "travel/PXWillArriveHandler.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/home/PXHomeViewController.h"

namespace {

using namespace tollan_e2e;
using namespace std::chrono_literals;

constexpr int kTripId = 501;
constexpr char kSafeTravelHome[] = "PXMoveHomeViewController";
constexpr int kSafeTravelTag = 106;  // home's "安全出行"

// The device fix (WGS-84) that the map shows at `bd` (BD-09), within a metre.
kit::LocationCoordinate2D fixAt(kit::LocationCoordinate2D bd) {
  const kit::LocationCoordinate2D gcj = PXCoorUtil::bd2gcj(bd);
  const kit::LocationCoordinate2D shifted = PXCoorUtil::wgs2gcj(gcj);
  return {2 * gcj.latitude - shifted.latitude, 2 * gcj.longitude - shifted.longitude};
}

std::string tripPath(int tripId, const std::string& what) { return "move/" + std::to_string(tripId) + "/" + what; }

class SafeTravelRoadTest : public TollanReplayTest {
 protected:
  SafeTravelRoadTest() : SafeTravelRoadTest(/*fakeLocation=*/true) {}
  explicit SafeTravelRoadTest(bool fakeLocation) : TollanReplayTest(Platform{.fakeMap = false, .cityMap = true}) {
    if (fakeLocation) location_ = &kit::testing::FakeLocationService::install();
    server_.reply("move/start", Reply::envelope(0, "", kit::Value{{"move_id", kTripId}}));
    server_.reply("loc", Reply::envelope(0));
    server_.reply(tripPath(kTripId, "reschedule"), Reply::envelope(0));
    server_.reply(tripPath(kTripId, "end"), Reply::envelope(0));
    moveIds_ = kit::NotificationCenter::defaultCenter().addObserver(
        PXNotification::kMoveIdChange,
        [this](const kit::Notification& n) { moveIds.push_back(n.userInfo["move_id"].intValue()); });
    forcedEnds_ = kit::NotificationCenter::defaultCenter().addObserver(
        PXNotification::kForceMoveDone, [this](const kit::Notification&) { ++forcedEnds; });
  }

  // Home's "安全出行", tapped as a person does.
  PXMoveHomeViewController* openSafeTravel() {
    kit::Button* safeTravel = homeButton(kSafeTravelTag);
    if (!safeTravel || !kit::testing::tap(safeTravel)) {
      ADD_FAILURE() << "home's safe-travel button was not reached";
      return nullptr;
    }
    pass();
    return topOfHomeAs<PXMoveHomeViewController>();
  }
  // Then the trip screen the safe-travel home's `button` opens.
  template <typename Screen>
  Screen* openTripScreen(kit::Button* (PXMoveHomeViewController::*button)() const) {
    PXMoveHomeViewController* travelHome = openSafeTravel();
    if (!travelHome || !kit::testing::tap((travelHome->*button)())) {
      ADD_FAILURE() << "the safe-travel home's trip button was not reached";
      return nullptr;
    }
    pass();
    return topOfHomeAs<Screen>();
  }
  // Its "走夜路".
  PXWalkNightViewController* openWalk() {
    return openTripScreen<PXWalkNightViewController>(&PXMoveHomeViewController::nightWalkButton);
  }
  // Its "搭夜车".
  PXCarViewController* openRide() {
    return openTripScreen<PXCarViewController>(&PXMoveHomeViewController::nightCarButton);
  }
  // A fix, and the main loop run while the offline map answers.
  void deliver(kit::LocationCoordinate2D wgs) {
    location_->deliver(wgs);
    pass(100ms);
  }
  // The destination searched by name and chosen as a person does.
  bool searchAndPick(PXMoveBaseViewController* walk, const std::string& keyword) {
    if (!kit::testing::tap(walk->searchTextField())) {
      ADD_FAILURE() << "the destination field was not reached";
      return false;
    }
    settle();
    auto* search = dynamic_cast<PXEndSearchViewController*>(walk->presentedViewController());
    if (!search) {
      ADD_FAILURE() << "no destination search";
      return false;
    }
    kit::testing::typeText(search->searchTextField(), keyword);
    pass(100ms);
    if (search->tipLocInfos().empty()) {
      ADD_FAILURE() << "nothing found for " << keyword;
      return false;
    }
    search->didSelectRow(*search->tipContentView(), {0, 0});
    pass();
    return walk->end().has_value();
  }
  bool requestSent(const std::string& path, size_t count = 1) {
    return env_.runUntil([&] {
      env_.runUntilIdle();
      return server_.requestsTo(path).size() >= count;
    });
  }
  // Hefei's centre, and a start about 2 km south-west of it.
  bool placeTheStart() {
    for (const kit::MapPlace& city : PXMapPlaces::cityCentres()) {
      if (city.name == "合肥市") centre = city.point;
    }
    if (!centre) return false;
    startPoint = {centre->latitude - 0.013, centre->longitude - 0.013};
    return true;
  }
  // Signed in, the walk opened, Hefei's centre chosen from a start about 2 km
  // south-west of it, and the start answered with `tripId`. `beforeStart`
  // runs once the destination is chosen, before 开启 is tapped.
  PXWalkNightViewController* startWalk(int tripId, const std::function<void()>& beforeStart = {}) {
    return startTrip(tripId, [this] { return openWalk(); }, beforeStart);
  }
  // The same with the trip screen `open` gives.
  template <typename Open>
  auto startTrip(int tripId, Open open, const std::function<void()>& beforeStart = {}) -> decltype(open()) {
    seedSignedInUser();
    launch();
    auto* trip = open();
    if (!trip) return nullptr;
    EXPECT_EQ(trip->currentStatus(), PXMoveBaseViewController::kStatusChoosing);
    if (!placeTheStart()) return nullptr;
    deliver(fixAt(startPoint));
    if (!trip->start() || !searchAndPick(trip, "合肥")) return nullptr;
    EXPECT_EQ(trip->searchTextField()->text(), "合肥市");
    EXPECT_FALSE(trip->chooserFooterView()->isHidden());
    if (beforeStart) beforeStart();

    // A fresh fix, its geocoding, the straight route, then the request.
    if (!kit::testing::tap(trip->startMoveBtn())) return nullptr;
    deliver(fixAt(startPoint));
    if (!requestSent("move/start")) return nullptr;
    EXPECT_TRUE(env_.runUntil([&] {
      env_.runUntilIdle();
      return trip->moveStartRequest() == nullptr;
    }));
    pass();
    EXPECT_EQ(PXMoveContext::sharedInstance().move_id(), tripId);
    return trip;
  }
  // A fix a minute for `minutes` minutes, towards the centre.
  void walkTowardsTheCentre(int minutes) {
    for (int minute = 1; minute <= minutes; ++minute) {
      env_.fastForwardBy(60s);
      const double step = 0.003 * minute;
      deliver(fixAt({startPoint.latitude + step, startPoint.longitude + step}));
    }
  }
  // The phone stands at `wgs` and reports it every 10 s for `duration`.
  void standStill(kit::LocationCoordinate2D wgs, std::chrono::seconds duration) {
    for (auto waited = 0s; waited < duration; waited += 10s) {
      env_.fastForwardBy(9900ms);
      deliver(wgs);
    }
  }
  // The last request to `path` told the server the phone is at `wgs`, in Hefei.
  void expectPlacedAt(const std::string& path, kit::LocationCoordinate2D wgs) {
    kit::Location fix;
    fix.coordinate = wgs;
    const PXUserLocInfo place = PXMoveContext::positionOfFix(fix);
    const PXFakeAppServer::Request sent = server_.lastRequest(path);
    const std::string text = sent.queryValue("pos").empty() ? sent.formValue("pos") : sent.queryValue("pos");
    const kit::Value pos = kit::Json::parse(text).value_or(kit::Value());
    EXPECT_EQ(pos["lat"].intValue(), place.lat) << path << " pos=" << text;
    EXPECT_EQ(pos["lng"].intValue(), place.lng) << path;
    EXPECT_EQ(pos["city_name"].stringValue(), "合肥市") << path;
  }
  // In the background, a minute later, a fix at the destination.
  void arriveInTheBackground() {
    enterBackground();
    env_.fastForwardBy(60s);
    location_->deliver(fixAt(*centre));
    env_.runUntilIdle();
  }

  // The server holds the walk's `end`: one tap on `entry` opens the alarm
  // screen, whose alarm button opens `sms`'s sheet at once; the end's answer
  // then leaves that screen on top. The sheet is cancelled.
  void alarmAnswersAtOnceAndStaysForTheEndsAnswer(kit::View* entry, const std::string& end,
                                                  kit::testing::FakeSmsComposer& sms) {
    ASSERT_TRUE(tapAndSettle(entry, 300ms)) << "the first tap on the alarm's entry was swallowed";
    auto* alarm = topOfHomeAs<PXAlarmViewController>();
    ASSERT_NE(alarm, nullptr);
    ASSERT_TRUE(tapAndSettle(alarm->alarmButton(), 300ms));
    EXPECT_NE(sms.composer(), nullptr);

    server_.release(end);
    ASSERT_TRUE(env_.runUntil([] { return !PXMoveContext::sharedInstance().isMoving(); }));
    settle();
    EXPECT_EQ(topOfHomeAs<PXAlarmViewController>(), alarm);
    ASSERT_TRUE(sms.finish(kit::MessageComposeResult::kCancelled));
  }

  // The activation held by the server is answered and its answer handled.
  bool heldActivationAnswered() {
    server_.release("common/active");
    const PXGenericRequest* activation = PXCommonRemoteService::sharedInstance().activeRequestForTesting();
    if (!activation || !env_.runUntil([&] { return activation->isFinished(); })) return false;
    env_.runUntilIdle();
    return true;
  }
  // Uploads of positions of trip `tripId`.
  size_t positionsOf(int tripId) {
    const std::vector<PXFakeAppServer::Request> uploads = server_.requestsTo("loc");
    return static_cast<size_t>(std::count_if(uploads.begin(), uploads.end(), [tripId](const PXFakeAppServer::Request& r) {
      return r.formValue("move_id") == std::to_string(tripId);
    }));
  }
  // The walk runs on after an older activation's "no trip": positions of it
  // go up, and 退出模式 → 确定 ends it at the server and closes its screen.
  void walkRunsOnAndEndsAtTheServer(PXWalkNightViewController* walk) {
    EXPECT_EQ(PXMoveContext::sharedInstance().move_id(), kTripId);
    EXPECT_EQ(walk->currentStatus(), PXMoveBaseViewController::kStatusRunning);
    const size_t uploaded = positionsOf(kTripId);
    walkTowardsTheCentre(2);
    EXPECT_TRUE(env_.runUntil([&] {
      env_.runUntilIdle();
      return positionsOf(kTripId) > uploaded;
    })) << "no position of the walk went up after the answer";
    ASSERT_EQ(topOfHomeAs<PXWalkNightViewController>(), walk);
    ASSERT_TRUE(kit::testing::tap(walk->quitMoveBtn()));
    settle();
    ASSERT_TRUE(tapAlertButton(1));
    EXPECT_TRUE(requestSent(tripPath(kTripId, "end"))) << "退出模式 sent no end";
    ASSERT_TRUE(env_.runUntil([] { return !PXMoveContext::sharedInstance().isMoving(); }));
    pass();
    EXPECT_EQ(topOfHome(), kSafeTravelHome);
  }

  kit::testing::FakeLocationService* location_ = nullptr;
  std::optional<kit::LocationCoordinate2D> centre;
  kit::LocationCoordinate2D startPoint;
  std::vector<int64_t> moveIds;
  int forcedEnds = 0;
  kit::ObserverToken moveIds_;
  kit::ObserverToken forcedEnds_;
};

TEST_F(SafeTravelRoadTest, NightWalkStartsRunsAndEndsByItselfNearTheDestinationInTheBackground) {
  PXWalkNightViewController* walk = startWalk(kTripId);
  ASSERT_NE(walk, nullptr);
  PXMoveContext& trip = PXMoveContext::sharedInstance();
  const PXFakeAppServer::Request start = server_.lastRequest("move/start");
  const kit::Value context = kit::Json::parse(start.queryValue("context")).value_or(kit::Value());
  EXPECT_EQ(context["type"], kit::Value(1));
  EXPECT_EQ(context["to_pos"]["loc_name"], kit::Value("合肥市"));
  EXPECT_GT(context["expect"].intValue(), 120);  // the straight line walked, plus two minutes
  EXPECT_EQ(walk->currentStatus(), PXMoveBaseViewController::kStatusRunning);
  EXPECT_EQ(moveIds, std::vector<int64_t>{kTripId});
  EXPECT_EQ(walk->locNameLbl()->text(), "合肥市");
  EXPECT_FALSE(walk->countdownLbl()->text().empty());

  // Running: the track grows with seen and new lines, and positions go up.
  walkTowardsTheCentre(3);
  EXPECT_GE(trip.move_locs().size(), 3u);
  // A position joins the track once it is named, after the screens heard of
  // the fix: each drawing shows the track up to the fix before.
  EXPECT_GE(walk->drawed_locs_count(), 3);
  EXPECT_TRUE(walk->preLine());
  EXPECT_TRUE(walk->newLine());
  // The position before the start went up as trip 0; the trip's own follow.
  EXPECT_TRUE(env_.runUntil([&] {
    env_.runUntilIdle();
    for (const PXFakeAppServer::Request& r : server_.requestsTo("loc")) {
      if (r.formValue("move_id") == std::to_string(kTripId)) return true;
    }
    return false;
  }));

  // The reminder, the new estimate, and the end 120 s later.
  arriveInTheBackground();
  const auto& notices = kit::LocalNotificationCenter::current().delivered();
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().notification.userInfo["type"], kit::Value(1001));
  ASSERT_TRUE(requestSent(tripPath(kTripId, "reschedule")));
  EXPECT_EQ(server_.lastRequest(tripPath(kTripId, "reschedule")).queryValue("expect"), "120");

  const std::string end = tripPath(kTripId, "end");
  ASSERT_TRUE(runUntilWithTime([&] { return !server_.requestsTo(end).empty() && trip.move_id() == 0; }, 10s));
  const PXFakeAppServer::Request ended = server_.lastRequest(end);
  EXPECT_EQ(ended.queryValue("arrived") + ended.formValue("arrived"), "1");
  env_.runUntilIdle();
  EXPECT_EQ(moveIds.back(), 0);
  EXPECT_GE(forcedEnds, 1);

  activate();
  pass();
  EXPECT_EQ(topOfHomeAs<PXWalkNightViewController>(), nullptr);
  EXPECT_EQ(topOfHome(), kSafeTravelHome);
}

TEST_F(SafeTravelRoadTest, EndWithoutNetworkIsArchivedAndReachesTheServerOnceItReturns) {
  PXWalkNightViewController* walk = startWalk(kTripId);
  ASSERT_NE(walk, nullptr);
  walkTowardsTheCentre(1);
  network_->setStatus(kit::NetworkStatus::kNotReachable);
  arriveInTheBackground();
  PXMoveContext& trip = PXMoveContext::sharedInstance();
  ASSERT_TRUE(runUntilWithTime([&] { return trip.move_id() == 0; }, 10s));
  const std::string end = tripPath(kTripId, "end");
  EXPECT_TRUE(server_.requestsTo(end).empty());
  // The end is on disk and kept by the app; the new estimate made before it,
  // which has not left the phone, is superseded by it.
  const std::vector<std::string> kept = archives();
  ASSERT_EQ(kept.size(), 1u) << ::testing::PrintToString(kept);
  EXPECT_TRUE(kept[0].starts_with("2_")) << kept[0];

  observePasses();
  network_->setStatus(kit::NetworkStatus::kReachableViaWiFi);
  // A replay pass leaves them to the app, which sends them again itself.
  EXPECT_TRUE(followPass().empty());
  ASSERT_TRUE(runUntilWithTime([&] { return !server_.requestsTo(end).empty() && archives().empty(); }, 1s));
  activate();
  EXPECT_TRUE(followPass().empty());
  EXPECT_EQ(server_.requestsTo(end).size(), 1u);
}

// A walk running when the phone hears it is signed in elsewhere (确定 on the
// alert): it ends as the walker, while their sign-in is still stored. The
// server honours the push and refuses that end (6002): the end is kept,
// through another person's sign-in (never sent as them) and a restart, until
// the walker signs in again on the sign-in page; then it goes once, with
// their new token.
TEST_F(SafeTravelRoadTest, AWalkEndedBySigningInElsewhereGoesAsTheWalkerAtTheirNextSignIn) {
  ASSERT_NE(startWalk(kTripId), nullptr);
  const std::string end = tripPath(kTripId, "end");
  server_.replyBy(end, [](const PXFakeAppServer::Request& request) {
    return request.header("token") == kToken ? Reply::envelope(6002, "登录已失效") : Reply::envelope(0);
  });
  server_.reply("common/smscode", Reply::envelope(0));
  ASSERT_NO_FATAL_FAILURE(signedInElsewhere(91, "abcTOKEN"));
  EXPECT_EQ(PXMoveContext::sharedInstance().move_id(), 0);
  ASSERT_TRUE(env_.runUntil([&] { return PXOwedRequests::sharedInstance().keptForSignInCountForTesting() == 1; }));
  ASSERT_EQ(server_.requestCount(end), 1u);
  EXPECT_EQ(server_.lastRequest(end).header("uid"), kUserId);
  EXPECT_EQ(server_.lastRequest(end).header("token"), kToken);

  // Someone else signs in, stays a while, and is signed in elsewhere too.
  server_.reply("v2/user/login", userReply("L2002", "tk-B", "13700000002"));
  ASSERT_NO_FATAL_FAILURE(signInOnThePage("13700000002", "1234"));
  ASSERT_TRUE(reachesFirstPage(kHomeRoot));
  pass(3min);
  ASSERT_NO_FATAL_FAILURE(signedInElsewhere(92, "tk-B"));
  EXPECT_EQ(server_.requestCount(end), 1u);

  // The next start takes the end up and keeps it while nobody signs in.
  restart();
  location_ = &kit::testing::FakeLocationService::install();
  launch();
  ASSERT_EQ(firstPage(), kSignInRoot);
  ASSERT_TRUE(runUntilWithTime([&] { return PXOwedRequests::sharedInstance().pendingCount(end) == 1; }));
  pass(5min);
  EXPECT_EQ(PXOwedRequests::sharedInstance().pendingCount(end), 1u);
  const size_t beforeSignIn = server_.requestCount(end);
  EXPECT_LE(beforeSignIn, 2u);

  server_.reply("v2/user/login", userReply(kUserId, "tk-new", "13800138000"));
  ASSERT_NO_FATAL_FAILURE(signInOnThePage("13800138000", "8642"));
  ASSERT_TRUE(reachesFirstPage(kHomeRoot));
  ASSERT_TRUE(env_.runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount(end) == 0; }));
  pass(5min);
  const std::vector<PXFakeAppServer::Request> sent = server_.requestsTo(end);
  ASSERT_EQ(sent.size(), beforeSignIn + 1);
  EXPECT_EQ(sent.back().header("token"), "tk-new");
  for (const PXFakeAppServer::Request& request : sent) {
    EXPECT_EQ(request.header("uid"), kUserId);
    EXPECT_EQ(request.header(PXGenericRequest::kIdempotencyKeyHeader),
              sent.front().header(PXGenericRequest::kIdempotencyKeyHeader));
  }
}

// The destinations a person chose are theirs. After they are signed in
// elsewhere and a restart, the next person's destination search lists none
// of them under 搜索历史, and that person's 清除历史 clears only their own;
// the first person finds theirs again once signed in again.
TEST_F(SafeTravelRoadTest, DestinationsChosenByOnePersonAreNeitherShownToNorClearedByTheNext) {
  server_.reply("move/start", Reply::envelope(1, "服务繁忙"));  // no trip runs: the destination is still kept
  server_.reply("common/smscode", Reply::envelope(0));
  // On the walk screen: the destination field's search, as it opens.
  const auto openSearch = [&](PXWalkNightViewController* walk) -> PXEndSearchViewController* {
    if (!walk || !kit::testing::tap(walk->searchTextField())) return nullptr;
    settle();
    return dynamic_cast<PXEndSearchViewController*>(walk->presentedViewController());
  };
  // From home, 合肥市 chosen on the walk screen and the start pressed.
  const auto chooseAndStart = [&] {
    PXWalkNightViewController* walk = openWalk();
    ASSERT_NE(walk, nullptr);
    deliver(fixAt(startPoint));
    const size_t starts = server_.requestCount("move/start");
    ASSERT_TRUE(searchAndPick(walk, "合肥"));
    ASSERT_TRUE(kit::testing::tap(walk->startMoveBtn()));
    deliver(fixAt(startPoint));
    ASSERT_TRUE(requestSent("move/start", starts + 1));
    ASSERT_TRUE(waitForReplies());
    pass();
    homeNavigation()->popToRootViewController(false);
    pass();
  };
  const auto historyNames = [](PXEndSearchViewController* search) {
    std::vector<std::string> names;
    for (const PXUserBaiduLocInfo& place : search->tipLocInfos()) names.push_back(place.loc_name);
    return names;
  };

  seedSignedInUser();
  launch();
  ASSERT_TRUE(placeTheStart());
  ASSERT_NO_FATAL_FAILURE(chooseAndStart());
  ASSERT_NO_FATAL_FAILURE(signedInElsewhere(91, "abcTOKEN"));
  restart();
  location_ = &kit::testing::FakeLocationService::install();
  launch();
  ASSERT_EQ(firstPage(), kSignInRoot);
  // A place an earlier version kept names nobody: it goes at the next sign-in.
  ASSERT_GT(db().executeInsert({{"loc_name", "旧版本的地方"}, {"lat", 31.8}, {"lng", 117.2}}, "app_history_locs"), 0);
  server_.reply("v2/user/login", userReply("L2002", "tk-B", "13700000002"));
  ASSERT_NO_FATAL_FAILURE(signInOnThePage("13700000002", "1234"));
  ASSERT_TRUE(reachesFirstPage(kHomeRoot));
  EXPECT_EQ(db().count("select count(1) from app_history_locs where user_id is null"), 0);

  PXEndSearchViewController* search = openSearch(openWalk());
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->tip_mode(), PXEndSearchViewController::kHistoryMode);
  EXPECT_THAT(historyNames(search), ElementsAre());
  EXPECT_FALSE(search->noneHistoryView()->isHidden());
  homeNavigation()->popToRootViewController(false);
  pass();

  // The second person's own destination, listed for them and cleared by them.
  ASSERT_NO_FATAL_FAILURE(chooseAndStart());
  search = openSearch(openWalk());
  ASSERT_NE(search, nullptr);
  EXPECT_THAT(historyNames(search), ElementsAre("合肥市"));
  ASSERT_EQ(search->tipContentView()->numberOfRows(0), 2);  // and 清除历史
  search->didSelectRow(*search->tipContentView(), {0, 1});
  settle();
  EXPECT_FALSE(search->noneHistoryView()->isHidden());
  homeNavigation()->popToRootViewController(false);
  pass();

  ASSERT_NO_FATAL_FAILURE(signedInElsewhere(92, "tk-B"));
  server_.reply("v2/user/login", userReply(kUserId, "tk-A2", "13800138000"));
  ASSERT_NO_FATAL_FAILURE(signInOnThePage("13800138000", "8642"));
  ASSERT_TRUE(reachesFirstPage(kHomeRoot));
  search = openSearch(openWalk());
  ASSERT_NE(search, nullptr);
  EXPECT_THAT(historyNames(search), ElementsAre("合肥市"));
}

// Where a person's last walk started centres their next walk's map; after
// they sign out in the settings and someone else signs in, it is gone: the
// next person's walk map does not open there, nor does its city name the
// places they pick on the map.
TEST_F(SafeTravelRoadTest, TheLastWalksStartIsForgottenWhenThePersonChanges) {
  seedSignedInUser();
  launch();
  ASSERT_TRUE(placeTheStart());
  PXWalkNightViewController* walk = openWalk();
  ASSERT_NE(walk, nullptr);
  deliver(fixAt(startPoint));
  ASSERT_TRUE(walk->start());
  homeNavigation()->popToRootViewController(false);
  pass(4min);  // the fix is no longer where the phone is now
  const auto mapCentre = [&] {
    PXWalkNightViewController* opened = openWalk();
    const kit::LocationCoordinate2D at = opened ? opened->mapView()->centerCoordinate() : kit::LocationCoordinate2D{};
    homeNavigation()->popToRootViewController(false);
    pass();
    return at;
  };
  const kit::LocationCoordinate2D walkerStart = mapCentre();
  EXPECT_LT(PXCoorUtil::distanceFromCoordinate(walkerStart, startPoint), 50);

  ASSERT_NO_FATAL_FAILURE(handOverTo("L2002", "tk-B", "13700000002"));
  EXPECT_GT(PXCoorUtil::distanceFromCoordinate(mapCentre(), walkerStart), 1000);
  EXPECT_EQ(PXLiteStorage::sharedInstance().city_name(), std::nullopt);
}

// The profile's answer moves the sign-in to another account while a walk
// runs: the walk ends first, told to the server as the walker.
TEST_F(SafeTravelRoadTest, AProfileAnswerThatMovesTheSignInEndsTheWalkAsTheWalker) {
  ASSERT_NE(startWalk(kTripId), nullptr);
  server_.reply("user/profile/update", Reply::envelope(0, "", kit::Value{{"uid", "L3003"}}));
  ASSERT_NO_FATAL_FAILURE(submitNickname("梅梅"));
  ASSERT_TRUE(env_.runUntil([] { return PXLiteStorage::sharedInstance().user_id() == "L3003"; }));
  const std::string end = tripPath(kTripId, "end");
  ASSERT_TRUE(env_.runUntil(
      [&] { return server_.requestCount(end) == 1 && PXOwedRequests::sharedInstance().pendingCount(end) == 0; }));
  EXPECT_EQ(PXMoveContext::sharedInstance().move_id(), 0);
  EXPECT_EQ(server_.lastRequest(end).header("uid"), kUserId);
  EXPECT_EQ(server_.lastRequest(end).header("token"), kToken);
}

// The walk ended with 退出模式 → 确定 while the server holds the end: under
// "正在退出走夜路保护模式..." the trip screen's bell opens the alarm screen,
// whose alarm button answers at once, and that screen stays when the end's
// answer comes.
TEST_F(SafeTravelRoadTest, TheAlarmOpenedUnderTheEndsOverlayAnswersAtOnce) {
  kit::testing::FakeAudioService::install();
  kit::testing::FakeSmsComposer& sms = kit::testing::FakeSmsComposer::install();
  kit::UserDefaults::standard().setBool(PXAlarmViewController::kFirstHintKey, true);
  PXWalkNightViewController* walk = startWalk(kTripId);
  ASSERT_NE(walk, nullptr);
  const std::string end = tripPath(kTripId, "end");
  server_.stall(end);
  ASSERT_TRUE(kit::testing::tap(walk->quitMoveBtn()));
  settle();
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_TRUE(env_.runUntil([&] { return server_.heldRequests() == 1; }));

  EXPECT_FALSE(kit::testing::tap(walk->watcherBtn()));  // the overlay takes the rest
  ASSERT_NO_FATAL_FAILURE(alarmAnswersAtOnceAndStaysForTheEndsAnswer(walk->alarmBtn(), end, sms));
}

// The walk left running behind home: near the destination the countdown,
// left alone over home, ends it by itself while the server holds the end.
// Nothing of that end lies over home: 快速报警 opens the alarm screen at the
// first tap, whose alarm button answers, and the end's answer leaves it there.
TEST_F(SafeTravelRoadTest, AnAutomaticEndInFrontLeavesHomesQuickAlarmFree) {
  kit::testing::FakeSmsComposer& sms = readyForAnAlarm();
  ASSERT_NE(startWalk(kTripId), nullptr);
  walkTowardsTheCentre(3);
  homeNavigation()->popToRootViewController(false);  // back to home, the walk running
  pass();
  ASSERT_NE(homeScreen(), nullptr);
  ASSERT_EQ(topOfHomeAs<PXHomeViewController>(), homeScreen());

  const std::string end = tripPath(kTripId, "end");
  server_.stall(end);
  env_.fastForwardBy(60s);
  deliver(fixAt(*centre));
  PXWillArriveHandler& arriving = PXWillArriveHandler::sharedInstance();
  ASSERT_TRUE(runUntilWithTime([&] { return arriving.dialog() != nullptr; }));
  ASSERT_TRUE(runUntilWithTime([&] { return server_.heldRequests() == 1; }, 1s));
  EXPECT_EQ(arriving.dialog(), nullptr);
  pass(3s);

  ASSERT_NO_FATAL_FAILURE(alarmAnswersAtOnceAndStaysForTheEndsAnswer(homeButton("快速报警"), end, sms));
  EXPECT_EQ(server_.requestCount(end), 1u);
}

// A walker who stands still for four minutes while the phone reports their
// place every 10 s is still placed, in words too: by the delay they ask for,
// by the recording a guardian asks for and by the walk's end.
TEST_F(SafeTravelRoadTest, AWalkerStandingStillIsPlacedByTheirDelayANoteAndTheEnd) {
  kit::testing::FakeAudioService::install().setHasInputDevice(true);
  server_.reply(tripPath(kTripId, "delay"), Reply::envelope(0));
  server_.reply(tripPath(kTripId, "upload"), Reply::envelope(0));
  PXWalkNightViewController* walk = startWalk(kTripId);
  ASSERT_NE(walk, nullptr);
  const kit::LocationCoordinate2D still = fixAt(startPoint);
  // Standing still adds nothing to the track, and the place goes up once a
  // minute, not with every fix.
  const size_t trackBefore = PXMoveContext::sharedInstance().move_locs().size();
  const size_t uploadsBefore = server_.requestCount("loc");
  standStill(still, 240s);
  EXPECT_EQ(PXMoveContext::sharedInstance().move_locs().size(), trackBefore);
  EXPECT_GE(server_.requestCount("loc") - uploadsBefore, 3u);
  EXPECT_LE(server_.requestCount("loc") - uploadsBefore, 5u);
  ASSERT_TRUE(kit::testing::tap(walk->delayBtn()));
  settle();
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_TRUE(requestSent(tripPath(kTripId, "delay")));
  expectPlacedAt(tripPath(kTripId, "delay"), still);

  // A guardian asks for a recording, allowed; it goes after its ten seconds.
  push_->deliverPayload(
      kit::Value{{"id", 301}, {"type", 901}, {"mid", kTripId}, {"aps", kit::Value{{"alert", "守护人请求录音"}}}});
  ASSERT_TRUE(runUntilWithTime([&] { return !alerts().empty(); }));
  ASSERT_TRUE(tapAlertButton(1));
  standStill(still, 20s);
  ASSERT_TRUE(requestSent(tripPath(kTripId, "upload")));
  expectPlacedAt(tripPath(kTripId, "upload"), still);

  ASSERT_TRUE(kit::testing::tap(walk->quitMoveBtn()));
  settle();
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_TRUE(requestSent(tripPath(kTripId, "end")));
  expectPlacedAt(tripPath(kTripId, "end"), still);
}

// A ride waits at its start for four minutes, the phone reporting its place
// every 10 s, then sets off: the first fix that shows the car's speed, a few
// metres on, brings the reminder and plans a new estimate from there.
TEST_F(SafeTravelRoadTest, ARideThatWaitedAtItsStartPlansItsEstimateFromThereAsItSetsOff) {
  PXCarViewController* ride = startTrip(kTripId, [this] { return openRide(); });
  ASSERT_NE(ride, nullptr);
  const std::string reschedule = tripPath(kTripId, "reschedule");
  standStill(fixAt(startPoint), 240s);
  EXPECT_TRUE(server_.requestsTo(reschedule).empty());

  kit::Location setOff;
  setOff.coordinate = fixAt({startPoint.latitude + 0.00005, startPoint.longitude});  // about 5 m north
  setOff.speed = 7;  // 25 km/h
  env_.fastForwardBy(9900ms);
  location_->deliver(setOff);
  pass(100ms);
  ASSERT_TRUE(requestSent(reschedule));
  expectPlacedAt(reschedule, setOff.coordinate);
  const auto& notices = kit::LocalNotificationCenter::current().delivered();
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().notification.userInfo["type"], kit::Value(1002));
}

// The walk ended with 退出模式 → 确定, its end answered with busy pages: the
// walk ends on the phone and its end stays owed; from the next start on the
// server holds each attempt of it. The server's activation
// answer goes on naming the walk, at the next start after a close and at a
// return to the app: that end goes as it is, under its one key, never given
// again, and nothing covers home: 快速报警 opens at the first tap each time.
TEST_F(SafeTravelRoadTest, AnEndAlreadyOwedIsNeverGivenAgainForAnActivationNamingItsTrip) {
  readyForAnAlarm();
  PXWalkNightViewController* walk = startWalk(kTripId);
  ASSERT_NE(walk, nullptr);
  const std::string end = tripPath(kTripId, "end");
  server_.reply(end, Reply::raw("<html>busy</html>", "text/html", 503));
  ASSERT_TRUE(kit::testing::tap(walk->quitMoveBtn()));
  settle();
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_TRUE(env_.runUntil([] { return !PXMoveContext::sharedInstance().isMoving(); }));
  ASSERT_EQ(PXOwedRequests::sharedInstance().pendingCount(end), 1u);
  server_.reply("common/active", Reply::envelope(0, "", kit::Value{{"latest_move_id", kTripId}}));

  // Home's quick alarm, tapped once as the activation answer has come.
  const auto quickAlarmOpensAtTheFirstTap = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_TRUE(requestSent("common/active", server_.requestCount("common/active")));
    ASSERT_TRUE(waitForReplies());
    settle();
    homeNavigation()->popToRootViewController(false);
    settle();
    ASSERT_TRUE(tapAndSettle(homeButton("快速报警"), 300ms)) << "the first tap on 快速报警 was swallowed";
    EXPECT_NE(topOfHomeAs<PXAlarmViewController>(), nullptr);
  };

  // The server holds every attempt of the end from now on.
  restart();
  server_.stall(end);
  location_ = &kit::testing::FakeLocationService::install();
  readyForAnAlarm();
  const size_t activations = server_.requestCount("common/active");
  launch();
  ASSERT_TRUE(requestSent("common/active", activations + 1));
  ASSERT_NO_FATAL_FAILURE(quickAlarmOpensAtTheFirstTap("the next start"));
  ASSERT_TRUE(runUntilWithTime([&] { return PXOwedRequests::sharedInstance().pendingCount(end) == 1; }));

  enterBackground();
  activate();
  ASSERT_TRUE(requestSent("common/active", activations + 2));
  ASSERT_NO_FATAL_FAILURE(quickAlarmOpensAtTheFirstTap("a return to the app"));
  EXPECT_FALSE(PXMoveContext::sharedInstance().isMoving());

  server_.reply(end, Reply::envelope(0));
  server_.release(end);
  ASSERT_TRUE(runUntilWithTime([&] { return PXOwedRequests::sharedInstance().pendingCount(end) == 0; }, 1s));
  pass(5min);
  const std::vector<PXFakeAppServer::Request> sent = server_.requestsTo(end);
  ASSERT_GE(sent.size(), 2u);
  for (const PXFakeAppServer::Request& request : sent) {
    EXPECT_EQ(request.header(PXGenericRequest::kIdempotencyKeyHeader),
              sent.front().header(PXGenericRequest::kIdempotencyKeyHeader));
  }
  EXPECT_EQ(PXOwedRequests::sharedInstance().pendingCount(), 0u);
}

// The activation at launch is slow: the server answered "no trip" as it was
// asked, and the answer lands after the person has started a walk, which the
// server runs. The walk runs on: its positions and its end reach the server.
TEST_F(SafeTravelRoadTest, AWalkStartedWhileTheLaunchsActivationIsOnItsWayKeepsRunning) {
  server_.reply("common/active", Reply::envelope(0, "", kit::Value{{"latest_move_id", 0}}));
  server_.stall("common/active");
  PXWalkNightViewController* walk = startWalk(kTripId);
  ASSERT_NE(walk, nullptr);
  ASSERT_EQ(server_.heldRequests(), 1u);
  ASSERT_TRUE(heldActivationAnswered());
  ASSERT_NO_FATAL_FAILURE(walkRunsOnAndEndsAtTheServer(walk));
}

// The same at a return to the app: the walk screen open, the app behind and
// back, 开启 tapped while the activation asked at the return is on its way.
TEST_F(SafeTravelRoadTest, AWalkStartedWhileAReturnsActivationIsOnItsWayKeepsRunning) {
  PXWalkNightViewController* walk = startWalk(kTripId, [&] {
    enterBackground();
    server_.reply("common/active", Reply::envelope(0, "", kit::Value{{"latest_move_id", 0}}));
    server_.stall("common/active");
    activate();
    ASSERT_TRUE(env_.runUntil([&] { return server_.heldRequests() == 1; }));
  });
  ASSERT_NE(walk, nullptr);
  ASSERT_TRUE(heldActivationAnswered());
  ASSERT_NO_FATAL_FAILURE(walkRunsOnAndEndsAtTheServer(walk));
}

// An activation asked while the walk runs says the server runs no trip: the
// walk ends on the phone, its screen closes and the person is told; nothing
// goes on showing a walk that nobody follows.
TEST_F(SafeTravelRoadTest, TheServersWordEndingTheWalkClosesItsScreenWithANotice) {
  ASSERT_NE(startWalk(kTripId), nullptr);
  enterBackground();
  server_.reply("common/active", Reply::envelope(0, "", kit::Value{{"latest_move_id", 0}}));
  server_.stall("common/active");
  activate();
  ASSERT_TRUE(env_.runUntil([&] { return server_.heldRequests() == 1; }));
  ASSERT_TRUE(heldActivationAnswered());
  EXPECT_EQ(PXMoveContext::sharedInstance().move_id(), 0);
  pass();
  EXPECT_EQ(topOfHome(), kSafeTravelHome);
  EXPECT_EQ(PXFastServiceAlertView::sharedInstance().visibleText(),
            "  " + PXMoveEndService::endedByServerText(1) + "  ");
  EXPECT_EQ(server_.requestCount(tripPath(kTripId, "end")), 0u);
}

// What a walker meets when a trip's dialog or a guardian's prompt comes where
// they raise the alarm: the walk (or the ride) runs towards 合肥市 with the
// text sheet of the machine, a microphone, and the server taking alarms and
// notes. Home is laid out in the demo server's order, 快速报警 its large
// panel, as the real app shows it.
class AlarmFirstTest : public SafeTravelRoadTest {
 public:
  enum class Dialog { kCountdown, kRecordingRequest, kTripReminder, kQuitQuestion, kHomeTips, kUpgradePrompt };

 protected:
  static constexpr int64_t kRequestId = 9011;
  static constexpr int64_t kReminderId = 9012;
  static constexpr char kUpgradeFeatures[] = "新版本：更快的报警";
  static constexpr char kUpgradeVersion[] = "3.0.0";

  AlarmFirstTest() {
    const std::optional<std::string> order =
        kit::readFile(std::string(TOLLAN_DEMO_REPLIES) + "/common/module/info.json");
    if (order) server_.reply("common/module/info", Reply::raw(*order, "application/json"));
  }

  PXWalkNightViewController* startWalkReadyForAnAlarm() {
    return startReadyForAnAlarm([this] { return openWalk(); });
  }
  // The same with the trip screen `open` gives.
  template <typename Open>
  auto startReadyForAnAlarm(Open open) -> decltype(open()) {
    kit::testing::FakeAudioService::install();
    kit::SmsComposer::install(std::make_unique<kit::LinuxSmsComposer>(env_.homePath()));
    kit::UserDefaults::standard().setBool(PXAlarmViewController::kFirstHintKey, true);
    server_.reply("alarm", Reply::envelope(0));
    server_.reply(tripPath(kTripId, "upload"), Reply::envelope(0));
    auto* trip = startTrip(kTripId, open);
    if (trip) walkTowardsTheCentre(3);
    return trip;
  }
  // The near-destination reminder (a fix at the centre), a guardian's
  // request to record, the server's reminder about the running trip, the
  // question whether to end `trip` early (its 退出模式), or the prompt to
  // upgrade that a return to the app brings. Home's tips come as home
  // appears with them unconfirmed.
  void bring(Dialog dialog, PXMoveBaseViewController* trip = nullptr) {
    if (dialog == Dialog::kHomeTips) return;
    if (dialog == Dialog::kUpgradePrompt) {
      const kit::Value version{
          {"latest", kUpgradeVersion}, {"features", kUpgradeFeatures}, {"url", "https://example.invalid/up"}};
      server_.reply("common/active",
                    Reply::envelope(0, "", kit::Value{{"latest_move_id", kTripId}, {"version", version}}));
      const size_t activations = server_.requestCount("common/active");
      enterBackground();
      activate();
      if (!requestSent("common/active", activations + 1) || !waitForReplies()) ADD_FAILURE() << "no activation answer";
      settle();
    } else if (dialog == Dialog::kCountdown) {
      env_.fastForwardBy(60s);
      deliver(fixAt(*centre));
    } else if (dialog == Dialog::kQuitQuestion) {
      if (!trip || !kit::testing::tap(trip->quitMoveBtn()))
        ADD_FAILURE() << "退出模式 was not reached";
      settle();
    } else {
      push_->deliverPayload(
          kit::Value{{"id", dialog == Dialog::kRecordingRequest ? kRequestId : kReminderId},
                     {"type", dialog == Dialog::kRecordingRequest ? 901 : 1002},
                     {"mid", kTripId},
                     {"aps", kit::Value{{"alert", promptText(dialog)}}}});
      settle();
    }
  }
  static std::string promptText(Dialog dialog) {
    return dialog == Dialog::kRecordingRequest ? "您的守护人请求您录音" : "您的行程即将超时";
  }
  // The alert whose window shows, or null.
  static PXMaskAlertView* shownAlert() { return PXMaskAlertViewManager::sharedInstance().shownAlertView(); }
  // What `dialog` says where it shows now, "" when it is not seen: home's
  // tips and upgrade prompt have windows of their own, the others are alerts.
  std::string shown(Dialog dialog) const {
    PXHomeViewController* home = homeScreen();
    if (dialog == Dialog::kHomeTips) {
      PXHomeTipsAlertView* tips = home ? home->tipsAlertView() : nullptr;
      return tips && !tips->window()->isHidden() ? PXHomeTipsAlertView::kConfirmTitle : "";
    }
    if (dialog == Dialog::kUpgradePrompt) {
      kit::AlertView* prompt = home ? home->upgradeAlertView() : nullptr;
      return prompt && prompt->window() && !prompt->window()->isHidden() ? prompt->message() : "";
    }
    return shownAlert() ? shownAlert()->message() : "";
  }
  // From the alarm screen on top: its button, then its sheet.
  kit::LinuxMessageComposeSheet* openSheet() {
    auto* alarm = topOfHomeAs<PXAlarmViewController>();
    if (!alarm || !tapAndSettle(alarm->alarmButton(), 300ms)) {
      ADD_FAILURE() << "the alarm screen's button was not reached; on top: " << topOfHome();
      return nullptr;
    }
    return dynamic_cast<kit::LinuxMessageComposeSheet*>(alarm->messageController());
  }
  // The app is killed and starts again, up to its activation's answer.
  void startAgainAfterAKill() {
    kill();
    location_ = &kit::testing::FakeLocationService::install();
    kit::testing::FakeAudioService::install();
    const size_t activations = server_.requestCount("common/active");
    launch();
    ASSERT_TRUE(reachesFirstPage(kHomeRoot));
    ASSERT_TRUE(requestSent("common/active", activations + 1));
    ASSERT_TRUE(waitForReplies());
    settle();
  }
  // The words of every alert on the stack, seen or not, oldest first.
  std::vector<std::string> alertTexts() const {
    std::vector<std::string> texts;
    for (PXMaskAlertView* alert : alerts()) texts.push_back(alert->message());
    return texts;
  }
  // A walk ready for an alarm, its bell, then the alarm's sheet; null with a
  // failure recorded when one is not reached.
  kit::LinuxMessageComposeSheet* openSheetFromTheWalk() {
    PXWalkNightViewController* walk = startWalkReadyForAnAlarm();
    if (!walk || !tapAndSettle(walk->alarmBtn(), 300ms)) {
      ADD_FAILURE() << "the walk's bell was not reached";
      return nullptr;
    }
    return openSheet();
  }
  // Virtual time passes while the replies on their way come.
  void passWithReplies(kit::TimeDelta time) {
    for (kit::TimeDelta passed{}; passed < time; passed += 5s) {
      ASSERT_TRUE(waitForReplies());
      pass(5s);
    }
  }
  std::vector<std::string> uploadedFiles() {
    std::vector<std::string> names;
    for (const PXFakeAppServer::Request& r : server_.requestsTo(tripPath(kTripId, "upload"))) {
      if (const PXFakeAppServer::Part* data = r.part("data")) names.push_back(data->fileName);
    }
    return names;
  }
  size_t uploadsNamed(const std::string& prefix) {
    const std::vector<std::string> names = uploadedFiles();
    return std::count_if(names.begin(), names.end(), [&](const std::string& n) { return n.starts_with(prefix); });
  }
};

struct AlarmEntry {
  std::string name;
  AlarmFirstTest::Dialog dialog;
  enum Where { kHome, kWalk, kRide, kSheet } where;
  double scale;  // of the screen, 320 x 568 points
};
void PrintTo(const AlarmEntry& entry, std::ostream* os) { *os << entry.name; }

class AlarmThroughTripDialogsTest : public AlarmFirstTest, public ::testing::WithParamInterface<AlarmEntry> {};

// The countdown, the recording request, the trip's reminder, the question
// whether to end the trip, home's tips or the prompt to upgrade comes over
// home, a walk's or a ride's trip screen, or the alarm's sheet: a tap at the
// centre of 快速报警, on the bell or on 发送 answers the first time, wherever
// the dialog's box and buttons lie at the screen's size (over a ride's bell
// lies the countdown's 好的, over 快速报警 the tips' panel), nothing shows
// over the alarm, and the trip on which the alarm was raised is not ended,
// as arrived or at all. A question is asked again once the alarm has
// closed, still unanswered, and its own buttons answer it; the countdown is
// not asked again.
TEST_P(AlarmThroughTripDialogsTest, TheFirstTapRaisesTheAlarmAndTheTripIsNotEndedAsArrived) {
  const AlarmEntry& c = GetParam();
  kit::Screen::main().configure({320, 568}, c.scale);
  PXMoveBaseViewController* trip = c.where == AlarmEntry::kRide
                                       ? static_cast<PXMoveBaseViewController*>(
                                             startReadyForAnAlarm([this] { return openRide(); }))
                                       : startWalkReadyForAnAlarm();
  ASSERT_NE(trip, nullptr);
  kit::LinuxMessageComposeSheet* sheet = nullptr;
  if (c.where == AlarmEntry::kHome) {
    // Home shows its tips as it appears until they are confirmed, as on a fresh start.
    if (c.dialog == Dialog::kHomeTips) kit::UserDefaults::standard().setBool(PXHomeViewController::kTipsKey, false);
    homeNavigation()->popToRootViewController(false);
    pass();
    ASSERT_EQ(topOfHomeAs<PXHomeViewController>(), homeScreen());
    ASSERT_TRUE(env_.runUntil([&] { return homeButton("快速报警") == homeScreen()->hotButton(); }))
        << "home is not in the server's order";
  } else if (c.where == AlarmEntry::kSheet) {
    ASSERT_TRUE(tapAndSettle(trip->alarmBtn(), 300ms));
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
  }

  bring(c.dialog, trip);
  std::string asked;  // what the dialog says
  if (c.where == AlarmEntry::kSheet) {
    pass(2s);
    EXPECT_EQ(shownAlert(), nullptr) << shownAlert()->message();
    EXPECT_EQ(shown(c.dialog), "");
    asked = c.dialog == Dialog::kUpgradePrompt ? std::string(kUpgradeFeatures)
                                               : promptText(c.dialog) + PXMessageHandler::kRecordQuestion;
  } else {
    ASSERT_TRUE(runUntilWithTime([&] { return !shown(c.dialog).empty(); }));
    asked = shown(c.dialog);
    kit::View* entry = c.where == AlarmEntry::kHome ? homeButton("快速报警") : trip->alarmBtn();
    ASSERT_TRUE(tapAndSettle(entry, 300ms)) << "the first tap on the alarm's entry was swallowed";
    ASSERT_NE(topOfHomeAs<PXAlarmViewController>(), nullptr) << "on top: " << topOfHome();
    EXPECT_EQ(shownAlert(), nullptr) << shownAlert()->message();
    EXPECT_EQ(shown(c.dialog), "");
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
  }
  ASSERT_TRUE(tapAndSettle(sheet->sendButton(), 300ms)) << "the first tap on 发送 was swallowed";
  ASSERT_TRUE(requestSent("alarm"));
  EXPECT_EQ(server_.lastRequest("alarm").formValue("move_id"), std::to_string(kTripId));

  // The alarm records its evidence; the trip runs on past the countdown's end.
  const std::string end = tripPath(kTripId, "end");
  ASSERT_NO_FATAL_FAILURE(passWithReplies(3min));
  EXPECT_NE(topOfHomeAs<PXAlarmViewController>(), nullptr);
  EXPECT_EQ(shownAlert(), nullptr) << shownAlert()->message();
  EXPECT_EQ(shown(c.dialog), "");
  EXPECT_TRUE(server_.requestsTo(end).empty());
  EXPECT_EQ(uploadsNamed("alarmRecord_"), size_t{PXAlarmViewController::kSegmentCount});

  homeNavigation()->popViewController(false);
  pass();
  if (c.dialog == Dialog::kCountdown) {
    ASSERT_NO_FATAL_FAILURE(passWithReplies(3min));
    EXPECT_EQ(shownAlert(), nullptr) << shownAlert()->message();
    EXPECT_TRUE(server_.requestsTo(end).empty());
    EXPECT_TRUE(PXMoveContext::sharedInstance().isMoving());
  } else {
    EXPECT_EQ(shown(c.dialog), asked);
    EXPECT_TRUE(PXMoveContext::sharedInstance().isMoving());
  }
  if (c.dialog == Dialog::kHomeTips) {
    EXPECT_FALSE(kit::UserDefaults::standard().boolForKey(PXHomeViewController::kTipsKey));
    ASSERT_TRUE(tapAndSettle(homeScreen()->tipsAlertView()->confirmButton())) << "知道了 was not reached";
    EXPECT_EQ(shown(c.dialog), "");
    EXPECT_TRUE(kit::UserDefaults::standard().boolForKey(PXHomeViewController::kTipsKey));
  } else if (c.dialog == Dialog::kUpgradePrompt) {
    ASSERT_TRUE(tapAndSettle(homeScreen()->upgradeAlertView()->buttonAtIndex(1))) << "不再提示 was not reached";
    EXPECT_EQ(shown(c.dialog), "");
    EXPECT_EQ(PXLiteStorage::sharedInstance().ignore_upgrade_version(), kUpgradeVersion);
  }
}

// Each dialog where it can come, at the app's own size (scale 2) and at
// scale 1, where the box is wider; over the sheet the size does not matter.
// The trip's reminder comes over home (its own trip screen silences it), the
// question to end the trip over its trip screen, home's tips over home; the
// prompt to upgrade comes wherever the person returns to the app.
std::vector<AlarmEntry> alarmEntries() {
  using D = AlarmFirstTest::Dialog;
  const struct {
    const char* dialog;
    D kind;
  } dialogs[] = {{"Countdown", D::kCountdown},
                 {"Request", D::kRecordingRequest},
                 {"Reminder", D::kTripReminder},
                 {"QuitQuestion", D::kQuitQuestion},
                 {"Tips", D::kHomeTips},
                 {"UpgradePrompt", D::kUpgradePrompt}};
  const struct {
    const char* name;
    AlarmEntry::Where where;
  } places[] = {{"OverHome", AlarmEntry::kHome},
                {"OverTheWalk", AlarmEntry::kWalk},
                {"OverTheRide", AlarmEntry::kRide},
                {"OverTheSheet", AlarmEntry::kSheet}};
  std::vector<AlarmEntry> entries;
  for (const auto& d : dialogs) {
    for (const auto& p : places) {
      if ((d.kind == D::kTripReminder || d.kind == D::kHomeTips) && p.where != AlarmEntry::kHome) continue;
      if (d.kind == D::kQuitQuestion && p.where != AlarmEntry::kWalk &&
          p.where != AlarmEntry::kRide)
        continue;
      for (double scale : {2.0, 1.0}) {
        if (p.where == AlarmEntry::kSheet && scale != 2) continue;
        const std::string size = scale == 2 ? "" : "AtScale1";
        entries.push_back({std::string(d.dialog) + p.name + size, d.kind, p.where, scale});
      }
    }
  }
  return entries;
}

INSTANTIATE_TEST_SUITE_P(WhereTheAlarmIsRaised, AlarmThroughTripDialogsTest,
                         ::testing::ValuesIn(alarmEntries()),
                         [](const ::testing::TestParamInfo<AlarmEntry>& info) {
                           return info.param.name;
                         });

// A guardian's request the walker allows on a phone whose microphone is
// not permitted brings the notice to open the settings: it leaves the trip
// screen's bell free, and gives way while the alarm is open.
TEST_F(AlarmFirstTest, TheNoticeAboutTheMicrophoneLeavesTheBellFree) {
  PXWalkNightViewController* walk = startWalkReadyForAnAlarm();
  ASSERT_NE(walk, nullptr);
  dynamic_cast<kit::testing::FakeAudioService&>(kit::AudioService::current()).session().setRecordPermission(false);
  bring(Dialog::kRecordingRequest);
  ASSERT_TRUE(runUntilWithTime([&] { return shownAlert() != nullptr; }));
  ASSERT_TRUE(tapAlertButton(1));  // 允许
  ASSERT_TRUE(runUntilWithTime([&] {
    return shownAlert() && shownAlert()->message() == PXMoveBaseViewController::kNoMicrophoneText;
  }));
  ASSERT_TRUE(tapAndSettle(walk->alarmBtn(), 300ms)) << "the first tap on the bell was swallowed";
  ASSERT_NE(topOfHomeAs<PXAlarmViewController>(), nullptr);
  EXPECT_EQ(shownAlert(), nullptr) << shownAlert()->message();
}

// The countdown falls due while the alarm's sheet is open and the walker
// does not raise the alarm: nothing ends meanwhile; once they leave the
// alarm the countdown shows its last seconds again, then ends the walk as
// arrived.
TEST_F(AlarmFirstTest, TheCountdownEndsNothingWhileTheSheetIsOpenAndComesBackAfter) {
  PXWalkNightViewController* walk = startWalkReadyForAnAlarm();
  ASSERT_NE(walk, nullptr);
  bring(Dialog::kCountdown);
  PXWillArriveHandler& arriving = PXWillArriveHandler::sharedInstance();
  ASSERT_TRUE(runUntilWithTime([&] { return shownAlert() != nullptr; }));
  ASSERT_TRUE(tapAndSettle(walk->alarmBtn(), 300ms));
  kit::LinuxMessageComposeSheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);

  const std::string end = tripPath(kTripId, "end");
  ASSERT_NO_FATAL_FAILURE(passWithReplies(4min));
  EXPECT_TRUE(server_.requestsTo(end).empty());
  EXPECT_EQ(shownAlert(), nullptr);
  ASSERT_TRUE(tapAndSettle(sheet->cancelButton(), 300ms));
  homeNavigation()->popViewController(false);
  pass();

  ASSERT_NE(shownAlert(), nullptr);
  EXPECT_EQ(shownAlert(), arriving.dialog());
  EXPECT_EQ(arriving.willArriveRemainTime(), PXWillArriveHandler::kMinimumDialogSeconds - 1);
  ASSERT_TRUE(runUntilWithTime([&] { return !server_.requestsTo(end).empty(); }, 1s));
  const PXFakeAppServer::Request ended = server_.lastRequest(end);
  EXPECT_EQ(ended.queryValue("arrived") + ended.formValue("arrived"), "1");
}

// "Signed in elsewhere" comes for the walker while the alarm's sheet is open
// on the running walk, and they press 发送 the next moment. The walk ends
// with the sign-in, as the walker and not arrived; the alarm and its
// evidence are the walker's and the walk's all the same, as they would have
// been a second earlier. The server takes nothing with the replaced token:
// they are kept and go at the walker's next sign-in, with the walk's id.
TEST_F(AlarmFirstTest, AnAlarmPressedAsTheWalkersSignInIsReplacedBelongsToTheWalkTheLossEnded) {
  static constexpr char kNewToken[] = "tk-walker-2";
  const std::string end = tripPath(kTripId, "end");
  const std::string upload = tripPath(kTripId, "upload");
  PXWalkNightViewController* walk = startWalkReadyForAnAlarm();
  ASSERT_NE(walk, nullptr);
  const auto onlyTheNewSignIn = [](const PXFakeAppServer::Request& request) {
    const bool valid = request.header("uid") == kUserId && request.header("token") == kNewToken;
    return valid ? Reply::envelope(0) : Reply::envelope(6002, "登录已失效");
  };
  for (const std::string& path : {std::string("alarm"), end, upload, tripPath(0, "upload")}) {
    server_.replyBy(path, onlyTheNewSignIn);
  }
  ASSERT_TRUE(tapAndSettle(walk->alarmBtn(), 300ms));
  kit::LinuxMessageComposeSheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);

  pushSignedInElsewhere(91, "abcTOKEN");
  ASSERT_TRUE(runUntilWithTime([] { return !PXLiteStorage::sharedInstance().token(); }, 10ms));
  EXPECT_FALSE(PXMoveContext::sharedInstance().isMoving());
  ASSERT_TRUE(tapAndSettle(sheet->sendButton(), 300ms)) << "发送 was not reached";
  ASSERT_TRUE(requestSent("alarm"));
  // Its segments are recorded; they, the alarm and the walk's end are kept
  // for the walker's next sign-in.
  ASSERT_NO_FATAL_FAILURE(passWithReplies(3min));
  ASSERT_TRUE(env_.runUntil([] {
    return PXOwedRequests::sharedInstance().keptForSignInCountForTesting() == 2 + PXAlarmViewController::kSegmentCount;
  })) << "kept for the walker's sign-in: " << PXOwedRequests::sharedInstance().keptForSignInCountForTesting();

  // What the sign-in's end says waits until the walker leaves the alarm.
  leaveTheAlarm();
  ASSERT_TRUE(runUntilWithTime([&] {
    if (!alerts().empty()) tapAlertButton(0);
    return firstPage() == kSignInRoot;
  }));
  server_.reply("common/smscode", Reply::envelope(0));
  server_.reply("v2/user/login", userReply(kUserId, kNewToken, "13800138000"));
  ASSERT_NO_FATAL_FAILURE(signInOnThePage("13800138000", "8642"));
  ASSERT_TRUE(reachesFirstPage(kHomeRoot));
  ASSERT_TRUE(env_.runUntil([] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));

  const std::vector<PXFakeAppServer::Request> alarms = server_.requestsTo("alarm");
  ASSERT_FALSE(alarms.empty());
  EXPECT_EQ(alarms.back().header("token"), kNewToken);
  for (const PXFakeAppServer::Request& alarm : alarms) {
    EXPECT_EQ(alarm.header("uid"), kUserId);
    EXPECT_EQ(alarm.formValue("move_id"), std::to_string(kTripId)) << "the alarm is not the walk's";
  }
  EXPECT_TRUE(server_.requestsTo(tripPath(0, "upload")).empty()) << "evidence of no trip";
  size_t delivered = 0;
  for (const PXFakeAppServer::Request& segment : server_.requestsTo(upload)) {
    EXPECT_EQ(segment.header("uid"), kUserId);
    if (segment.header("token") == kNewToken) ++delivered;
  }
  EXPECT_EQ(delivered, size_t{PXAlarmViewController::kSegmentCount});
  const std::vector<PXFakeAppServer::Request> ends = server_.requestsTo(end);
  ASSERT_FALSE(ends.empty());
  EXPECT_EQ(ends.back().header("token"), kNewToken);
  for (const PXFakeAppServer::Request& ended : ends) {
    EXPECT_EQ(ended.header("uid"), kUserId);
    EXPECT_EQ(ended.queryValue("arrived") + ended.formValue("arrived"), "0");
  }
}

// A guardian's request to record that would take the microphone from the
// alarm: opened from the notification centre while the alarm's sheet is
// open, or allowed on the trip screen just before the bell. Nothing is
// pushed over the alarm, its six segments are all recorded, and the
// guardian's note is recorded once the alarm has closed.
enum class RequestWay { kFromTheNotificationCentre, kAllowedJustBeforeTheBell };
class GuardianRecordingAndAlarmTest : public AlarmFirstTest, public ::testing::WithParamInterface<RequestWay> {};

TEST_P(GuardianRecordingAndAlarmTest, AGuardiansRecordingLeavesTheMicrophoneToTheAlarm) {
  PXWalkNightViewController* walk = startWalkReadyForAnAlarm();
  ASSERT_NE(walk, nullptr);
  const kit::Value request{{"id", kRequestId}, {"type", 901}, {"mid", kTripId},
                           {"aps", kit::Value{{"alert", "您的守护人请求您录音"}}}};
  if (GetParam() == RequestWay::kFromTheNotificationCentre) {
    ASSERT_TRUE(tapAndSettle(walk->alarmBtn(), 300ms));
    ASSERT_NE(openSheet(), nullptr);
    openFromNotificationCentre(request);
  } else {
    push_->deliverPayload(request);
    ASSERT_TRUE(runUntilWithTime([&] { return shownAlert() != nullptr; }));
    ASSERT_TRUE(tapAlertButton(1));  // 允许
    ASSERT_TRUE(kit::testing::tap(walk->alarmBtn()));
    pass(300ms);
    ASSERT_NE(openSheet(), nullptr);
  }
  auto* alarm = topOfHomeAs<PXAlarmViewController>();
  ASSERT_NE(alarm, nullptr);
  auto* sheet = dynamic_cast<kit::LinuxMessageComposeSheet*>(alarm->messageController());
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(tapAndSettle(sheet->sendButton(), 300ms));
  ASSERT_TRUE(requestSent("alarm"));
  for (int step = 0; step < 20; ++step) {
    ASSERT_TRUE(waitForReplies());
    pass(5s);
    ASSERT_EQ(topOfHomeAs<PXAlarmViewController>(), alarm) << "something was pushed over the alarm";
  }
  EXPECT_EQ(uploadsNamed("alarmRecord_"), size_t{PXAlarmViewController::kSegmentCount});
  EXPECT_EQ(uploadsNamed("imRecord_"), 0u);

  // Back on the walk, the request is answered.
  homeNavigation()->popViewController(false);
  pass();
  EXPECT_EQ(topOfHomeAs<PXWalkNightViewController>(), walk);
  ASSERT_TRUE(runUntilWithTime([&] { return uploadsNamed("imRecord_") == 1; }, 1s));
  EXPECT_EQ(server_.lastRequest(tripPath(kTripId, "upload")).value("msg_ids"), std::to_string(kRequestId));
}

INSTANTIATE_TEST_SUITE_P(TwoWaysToTheMicrophone, GuardianRecordingAndAlarmTest,
                         ::testing::Values(RequestWay::kFromTheNotificationCentre, RequestWay::kAllowedJustBeforeTheBell),
                         [](const ::testing::TestParamInfo<RequestWay>& info) {
                           return info.param == RequestWay::kFromTheNotificationCentre ? "FromTheNotificationCentre"
                                                                                       : "AllowedJustBeforeTheBell";
                         });

// What else the app has to say comes while the alarm's sheet is open: an
// identity check's result, a notice, or, at a return to the app, the word of
// a new version or the reminder that notifications are off. Nothing shows
// over the sheet, 发送 raises the alarm at the first tap, and what waited
// comes within 5 s of the person leaving the alarm screen.
struct OverTheSheet {
  const char* name;
  std::function<void(AlarmFirstTest&)> bring;
  const char* shownAfter;  // the prompt's words, or the system sheet's title
};

class WhatComesOverTheSheetTest : public AlarmFirstTest, public ::testing::WithParamInterface<OverTheSheet> {
 public:
  void deliverPush(const kit::Value& payload) {
    push_->deliverPayload(payload);
    settle();
  }
  // The app behind and back, its activation answered with `answer`.
  void returnToTheApp(const kit::Value& answer) {
    server_.reply("common/active", Reply::envelope(0, "", answer));
    const size_t activations = server_.requestCount("common/active");
    enterBackground();
    activate();
    ASSERT_TRUE(requestSent("common/active", activations + 1));
    ASSERT_TRUE(waitForReplies());
    settle();
  }
  void turnNotificationsOff() { push_->setRegistered(false); }
  // What waits shows: a prompt, or a system sheet whose window is seen.
  static std::string shownNow() {
    if (PXMaskAlertView* alert = shownAlert()) return alert->message();
    for (kit::SystemSheet* sheet : kit::SystemSheet::visibleSheets()) {
      const auto* shown = dynamic_cast<kit::AlertView*>(sheet);
      if (shown && shown->window() && !shown->window()->isHidden()) return shown->title();
    }
    return "";
  }
};

TEST_P(WhatComesOverTheSheetTest, NothingShowsOverTheSheetAndItComesAfterTheAlarm) {
  const OverTheSheet& c = GetParam();
  PXWalkNightViewController* walk = startWalkReadyForAnAlarm();
  ASSERT_NE(walk, nullptr);
  ASSERT_TRUE(tapAndSettle(walk->alarmBtn(), 300ms));
  kit::LinuxMessageComposeSheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);

  ASSERT_NO_FATAL_FAILURE(c.bring(*this));
  ASSERT_NO_FATAL_FAILURE(passWithReplies(15s));
  EXPECT_EQ(shownNow(), "") << "shown over the alarm's sheet";
  ASSERT_TRUE(tapAndSettle(sheet->sendButton(), 300ms));
  ASSERT_TRUE(requestSent("alarm")) << "the first tap on 发送 raised no alarm";

  ASSERT_TRUE(waitForReplies());
  pass(5s);
  EXPECT_EQ(shownNow(), "") << "shown over the alarm screen";
  homeNavigation()->popViewController(false);
  const kit::TimeTicks left = kit::TimeTicks::now();
  ASSERT_TRUE(runUntilWithTime([&] { return !shownNow().empty(); }));
  EXPECT_LE(kit::TimeTicks::now() - left, 5s);
  EXPECT_EQ(shownNow(), c.shownAfter);
  EXPECT_EQ(topOfHomeAs<PXWalkNightViewController>(), walk);
}

INSTANTIATE_TEST_SUITE_P(
    FourKinds, WhatComesOverTheSheetTest,
    ::testing::Values(
        OverTheSheet{"IdentityResult",
                     [](AlarmFirstTest& t) {
                       static_cast<WhatComesOverTheSheetTest&>(t).deliverPush(
                           kit::Value{{"id", 2801}, {"type", 2015}, {"aps", kit::Value{{"alert", "认证结果"}}}});
                     },
                     "认证结果\n\n是否现在前往查看？"},
        OverTheSheet{"Notice",
                     [](AlarmFirstTest& t) {
                       static_cast<WhatComesOverTheSheetTest&>(t).deliverPush(
                           kit::Value{{"id", 2802}, {"type", -9}, {"aps", kit::Value{{"alert", "系统维护通知"}}}});
                     },
                     "系统维护通知"},
        OverTheSheet{"NewVersionAtAReturn",
                     [](AlarmFirstTest& t) {
                       static_cast<WhatComesOverTheSheetTest&>(t).returnToTheApp(kit::Value{
                           {"version", kit::Value{{"latest", "9.0.0"}, {"features", "新功能"}, {"url", ""}}}});
                     },
                     "升级提示"},
        OverTheSheet{"NotificationsOffAtAReturn",
                     [](AlarmFirstTest& t) {
                       auto& test = static_cast<WhatComesOverTheSheetTest&>(t);
                       test.turnNotificationsOff();
                       test.returnToTheApp(kit::Value::dictionary());
                     },
                     PXServiceXG::kReminderMessage}),
    [](const ::testing::TestParamInfo<OverTheSheet>& info) { return std::string(info.param.name); });

// An identity check's result opened from the notification centre while the
// alarm's sheet is open is not pushed over it, nor is a friend's trip
// prompted; 取消 leaves the alarm screen on top, still holding them. Once the
// walker leaves the alarm, the result's screen opens, the friend's trip is
// prompted, and the near-destination countdown ends the walk as arrived: the
// alarm holds nothing once it is no longer what the person sees.
TEST_F(AlarmFirstTest, AScreenOpenedWhileTheSheetIsOpenWaitsAndNothingIsHeldOnceTheAlarmIsLeft) {
  PXWalkNightViewController* walk = startWalkReadyForAnAlarm();
  ASSERT_NE(walk, nullptr);
  ASSERT_TRUE(tapAndSettle(walk->alarmBtn(), 300ms));
  auto* alarm = topOfHomeAs<PXAlarmViewController>();
  kit::LinuxMessageComposeSheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);

  openFromNotificationCentre(
      kit::Value{{"id", 2803}, {"type", 2015}, {"sid", "s-9"}, {"aps", kit::Value{{"alert", "认证结果"}}}});
  push_->deliverPayload(kit::Value{{"id", 2804}, {"type", 1}, {"mid", 777}, {"tid", 10003},
                                   {"aps", kit::Value{{"alert", "王小明开启了走夜路"}}}});
  pass();
  EXPECT_EQ(topOfHomeAs<PXAlarmViewController>(), alarm) << "a screen was pushed over the alarm's sheet";
  EXPECT_EQ(alarm->messageController(), sheet);
  EXPECT_EQ(shownAlert(), nullptr) << shownAlert()->message();

  ASSERT_TRUE(tapAndSettle(sheet->cancelButton(), 300ms));
  pass(5s);
  EXPECT_EQ(topOfHomeAs<PXAlarmViewController>(), alarm);
  EXPECT_EQ(shownAlert(), nullptr) << shownAlert()->message();

  homeNavigation()->popViewController(false);
  ASSERT_TRUE(runUntilWithTime([&] { return topOfHome() == PXMessageScreen::kIdentityResult; }));
  ASSERT_TRUE(runUntilWithTime([&] { return shownAlert() != nullptr; }));
  EXPECT_EQ(shownAlert()->message(), std::string("王小明开启了走夜路") + PXMessageHandler::kOpenQuestion);
  ASSERT_TRUE(tapAlertButton(0));  // 取消

  bring(Dialog::kCountdown);
  ASSERT_TRUE(runUntilWithTime([&] { return shownAlert() == PXWillArriveHandler::sharedInstance().dialog(); }));
  const std::string end = tripPath(kTripId, "end");
  ASSERT_TRUE(runUntilWithTime([&] { return !server_.requestsTo(end).empty(); }, 1s)) << "the countdown ended nothing";
  const PXFakeAppServer::Request ended = server_.lastRequest(end);
  EXPECT_EQ(ended.queryValue("arrived") + ended.formValue("arrived"), "1");
}

// A guardian's request to record comes while the alarm's sheet is open, and
// the app is killed before the walker leaves the alarm. At the next start the
// request is put to the walker while the walk still runs, and 允许 records
// the note; with the walk ended at the server meanwhile, it is not.
class HeldRequestAfterAKillTest : public AlarmFirstTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HeldRequestAfterAKillTest, TheRequestIsPutToTheWalkerOnlyWhileTheWalkRuns) {
  const bool walkRuns = GetParam();
  ASSERT_NE(openSheetFromTheWalk(), nullptr);
  bring(Dialog::kRecordingRequest);
  pass(2s);
  EXPECT_EQ(shownAlert(), nullptr) << shownAlert()->message();
  ASSERT_TRUE(waitForReplies());

  if (!walkRuns) server_.reply("common/active", Reply::envelope(0, "", kit::Value{{"latest_move_id", 0}}));
  ASSERT_NO_FATAL_FAILURE(startAgainAfterAKill());
  EXPECT_EQ(PXMoveContext::sharedInstance().isMoving(), walkRuns);

  const std::string asked = std::string("您的守护人请求您录音") + PXMessageHandler::kRecordQuestion;
  if (!walkRuns) {
    for (int step = 0; step < 60; ++step) {
      pass(1s);
      ASSERT_TRUE(shownAlert() == nullptr || shownAlert()->message() != asked) << "put to the walker of an ended walk";
    }
    return;
  }
  ASSERT_TRUE(runUntilWithTime([&] { return shownAlert() != nullptr; }));
  EXPECT_EQ(shownAlert()->message(), asked);
  ASSERT_TRUE(tapAlertButton(1));  // 允许
  ASSERT_TRUE(runUntilWithTime([&] { return uploadsNamed("imRecord_") == 1; }, 1s));
  EXPECT_EQ(server_.lastRequest(tripPath(kTripId, "upload")).value("msg_ids"), std::to_string(kRequestId));
}

INSTANTIATE_TEST_SUITE_P(WalkRunsOrEnded, HeldRequestAfterAKillTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WhileTheWalkRuns" : "AfterTheWalkEnded";
                         });

// A guardian's request to record, an identity check's result and a notice
// come while the alarm's sheet is open. Leaving the alarm puts the first to
// the walker, alone, and the app is killed before they answer it. At the next
// start each comes again, once, one at a time in the order it came (a return
// to the app meanwhile puts nothing twice); what was answered never comes
// again.
TEST_F(AlarmFirstTest, WhatWaitedForTheAlarmComesAgainAfterAKillUntilAnsweredInTheOrderItCame) {
  kit::LinuxMessageComposeSheet* sheet = openSheetFromTheWalk();
  ASSERT_NE(sheet, nullptr);
  bring(Dialog::kRecordingRequest);
  push_->deliverPayload(kit::Value{{"id", 2805}, {"type", 2015}, {"aps", kit::Value{{"alert", "认证结果"}}}});
  push_->deliverPayload(kit::Value{{"id", 2806}, {"type", -9}, {"aps", kit::Value{{"alert", "系统维护通知"}}}});
  pass(2s);
  EXPECT_EQ(shownAlert(), nullptr) << shownAlert()->message();
  ASSERT_TRUE(tapAndSettle(sheet->cancelButton(), 300ms));
  leaveTheAlarm();
  const std::string request = promptText(Dialog::kRecordingRequest) + PXMessageHandler::kRecordQuestion;
  ASSERT_TRUE(runUntilWithTime([&] { return shownAlert() != nullptr; }));
  EXPECT_THAT(alertTexts(), ElementsAre(request));
  ASSERT_TRUE(waitForReplies());

  ASSERT_NO_FATAL_FAILURE(startAgainAfterAKill());
  const std::string kinds[] = {request, std::string("认证结果") + PXMessageHandler::kOpenQuestion, "系统维护通知"};
  for (const std::string& expected : kinds) {
    SCOPED_TRACE(expected);
    ASSERT_TRUE(runUntilWithTime([&] { return shownAlert() != nullptr; }));
    EXPECT_THAT(alertTexts(), ElementsAre(expected));
    enterBackground();
    activate();
    ASSERT_TRUE(waitForReplies());
    pass();
    EXPECT_THAT(alertTexts(), ElementsAre(expected));
    ASSERT_TRUE(tapAlertButton(0));
  }
  pass(5s);
  EXPECT_THAT(alertTexts(), ::testing::IsEmpty());

  ASSERT_NO_FATAL_FAILURE(startAgainAfterAKill());
  pass(5s);
  EXPECT_THAT(alertTexts(), ::testing::IsEmpty());
}

// A friend's walk starts and ends while the alarm's sheet is open. Once the
// walker leaves the alarm its start is told first, with 关闭 only, not as a
// trip to go and view; then its end asks, and 查看 opens that trip's track.
TEST_F(AlarmFirstTest, AFriendsTripThatEndedDuringTheAlarmIsToldInOrderAndOnlyItsEndAsksToBeViewed) {
  kit::LinuxMessageComposeSheet* sheet = openSheetFromTheWalk();
  ASSERT_NE(sheet, nullptr);
  for (const auto& [id, type, text] : {std::tuple{2807, 1, "王小明开启了走夜路"}, std::tuple{2808, 100, "王小明已安全到达"}}) {
    push_->deliverPayload(
        kit::Value{{"id", id}, {"type", type}, {"mid", 777}, {"tid", 10003}, {"aps", kit::Value{{"alert", text}}}});
  }
  pass();
  EXPECT_EQ(shownAlert(), nullptr) << shownAlert()->message();
  ASSERT_TRUE(tapAndSettle(sheet->cancelButton(), 300ms));
  leaveTheAlarm();

  ASSERT_TRUE(runUntilWithTime([&] { return shownAlert() != nullptr; }));
  EXPECT_THAT(alertTexts(), ElementsAre("王小明开启了走夜路"));
  EXPECT_EQ(shownAlert()->buttons().size(), 1u);
  ASSERT_TRUE(tapAlertButton(0));  // 关闭
  const std::string end = std::string("王小明已安全到达") + PXMessageHandler::kOpenQuestion;
  ASSERT_TRUE(runUntilWithTime([&] { return shownAlert() != nullptr && shownAlert()->message() == end; }));
  EXPECT_THAT(alertTexts(), ElementsAre(end));
  ASSERT_TRUE(tapAlertButton(1));  // 查看
  ASSERT_TRUE(runUntilWithTime([&] { return topOfHome() == PXMessageScreen::kTrack; }));
  EXPECT_EQ(topOfHomeAs<PXTrackViewController>()->moveId(), "777");
}

// The same application plays the walker's guardian (the fake server does not
// tell users apart): a trip-started message opens the trip's track, whose
// every answer holds the positions the walker uploaded after "from_time".
class GuardianFollowingTest : public SafeTravelRoadTest {
 protected:
  GuardianFollowingTest() {
    server_.replyBy("loc", [this](const PXFakeAppServer::Request& r) {
      const std::string pos = r.value("pos");
      const std::string trip = r.value("move_id");
      if (trip != std::to_string(kTripId)) return Reply::envelope(0);
      const kit::Value fix = kit::Json::parse(pos).value_or(kit::Value());
      // Uploads may arrive out of order (a new fix's upload replaces one on
      // its way); the track keeps them in time order, as the server's does.
      std::lock_guard lock(uploadsMutex_);
      const auto later = std::upper_bound(uploads_.begin(), uploads_.end(), fix["time"].intValue(),
                                          [](int64_t time, const kit::Value& p) { return time < p["time"].intValue(); });
      uploads_.insert(later, fix);
      return Reply::envelope(0);
    });
    server_.replyBy(tripPath(kTripId, "locs"), [this](const PXFakeAppServer::Request& r) {
      const int64_t from = std::stoll(r.queryValue("from_time").empty() ? "-1" : r.queryValue("from_time"));
      std::lock_guard lock(uploadsMutex_);
      kit::Value::Array track;
      for (const kit::Value& pos : uploads_) {
        if (pos["time"].intValue() > from) track.push_back(kit::Value{{"pos", pos}, {"event_type", 0}});
      }
      const kit::Value first = uploads_.empty() ? kit::Value() : uploads_.front();
      const kit::Value trip{{"move_id", std::to_string(kTripId)},
                            {"move_type", 1},
                            {"status", tripOver_ ? 100 : 0},
                            {"start_time", first["time"]},
                            {"arrive_time", first["time"].intValue() + 3600},
                            {"from_pos", first},
                            {"to_pos", first},
                            {"target_user", kit::Value{{"user_id", kUserId}, {"gender", 1}}}};
      return Reply::envelope(0, "", kit::Value{{"move_info", trip}, {"pos_track", track}});
    });
  }
  int64_t newestUpload() {
    std::lock_guard lock(uploadsMutex_);
    return uploads_.empty() ? -1 : uploads_.back()["time"].intValue();
  }
  size_t uploadCount() {
    std::lock_guard lock(uploadsMutex_);
    return uploads_.size();
  }
  // The walker's uploads run on their own, so one may land after the track
  // was fetched: what the track must hold is every point up to its newest.
  size_t uploadsUpTo(int64_t time) {
    std::lock_guard lock(uploadsMutex_);
    return std::count_if(uploads_.begin(), uploads_.end(),
                         [time](const kit::Value& pos) { return pos["time"].intValue() <= time; });
  }
  void markTripOver() {
    std::lock_guard lock(uploadsMutex_);
    tripOver_ = true;
  }

  std::mutex uploadsMutex_;
  std::vector<kit::Value> uploads_;
  bool tripOver_ = false;
};

TEST_F(GuardianFollowingTest, TheGuardianSeesTheWalkGrowEveryThirtySecondsUntilItIsOver) {
  ASSERT_NE(startWalk(kTripId), nullptr);
  walkTowardsTheCentre(2);
  ASSERT_TRUE(env_.runUntil([&] {
    env_.runUntilIdle();
    return uploadCount() >= 1;
  }));
  // The walk's earlier uploads land before the guardian first looks.
  ASSERT_TRUE(waitForReplies());

  openFromNotificationCentre(
      kit::Value{{"id", 81}, {"type", 1}, {"mid", kTripId}, {"aps", kit::Value{{"alert", "行程开始"}}}});
  auto* track = topOfHomeAs<PXTrackViewController>();
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->moveId(), std::to_string(kTripId));
  ASSERT_TRUE(runUntilWithTime([&] { return track->lastTrackPOSTime() == newestUpload(); }));
  EXPECT_EQ(server_.lastRequest(tripPath(kTripId, "locs")).queryValue("from_time"), "-1");
  EXPECT_EQ(track->trackInfo()->pos_track.size(), uploadsUpTo(track->lastTrackPOSTime()));
  ASSERT_TRUE(track->lastAnnotation());
  EXPECT_EQ(track->currentAnnotation(), track->lastAnnotation());

  // The walker goes on; each refresh asks from the newest point drawn and adds what came since.
  int minute = 2;
  for (int refresh = 1; refresh <= 2; ++refresh) {
    SCOPED_TRACE(refresh);
    const int64_t drawnUpTo = track->lastTrackPOSTime();
    const size_t asked = server_.requestCount(tripPath(kTripId, "locs"));
    // A minute on, a fix far from the last one goes up; the screen asks every 30 s meanwhile.
    ++minute;
    env_.fastForwardBy(60s);
    deliver(fixAt({startPoint.latitude + 0.003 * minute, startPoint.longitude + 0.003 * minute}));
    ASSERT_TRUE(env_.runUntil([&] {
      env_.runUntilIdle();
      return newestUpload() > drawnUpTo;
    }));
    ASSERT_TRUE(runUntilWithTime([&] { return track->lastTrackPOSTime() == newestUpload(); }, 1s));
    EXPECT_GT(server_.requestCount(tripPath(kTripId, "locs")), asked);
    EXPECT_EQ(server_.lastRequest(tripPath(kTripId, "locs")).queryValue("from_time"), std::to_string(drawnUpTo));
    EXPECT_EQ(track->trackInfo()->pos_track.size(), uploadsUpTo(track->lastTrackPOSTime()));
    EXPECT_EQ(track->currentAnnotation(), track->lastAnnotation());
    EXPECT_TRUE(track->isRefreshScheduled());
  }

  // The answer that marks the trip over is the last one asked for.
  markTripOver();
  const size_t asked = server_.requestCount(tripPath(kTripId, "locs"));
  env_.fastForwardBy(30s);
  ASSERT_TRUE(runUntilWithTime([&] { return track->trackInfo()->move_info.isOver(); }));
  EXPECT_FALSE(track->isRefreshScheduled());
  pass(90s);
  EXPECT_EQ(server_.requestCount(tripPath(kTripId, "locs")), asked + 1);
}

// The demo's canned replies carry a walk from its start to its automatic end.
TEST_F(SafeTravelRoadTest, DemoRepliesCarryANightWalkToItsEnd) {
  ASSERT_NO_FATAL_FAILURE(loadDemoReplies());
  PXWalkNightViewController* walk = startWalk(9001);
  ASSERT_NE(walk, nullptr);
  walkTowardsTheCentre(1);
  arriveInTheBackground();
  ASSERT_TRUE(runUntilWithTime(
      [&] { return PXMoveContext::sharedInstance().move_id() == 0 && !server_.requestsTo(tripPath(9001, "end")).empty(); },
      10s));
  EXPECT_EQ(server_.requestsTo(tripPath(9001, "reschedule")).size(), 1u);
}

// The demo's own walk, as `scripts/run --demo` gives it: the position
// replayed from resources/demo/night-walk.replay by the desktop's location
// stand-in and the demo server's replies. A new user who first looks
// elsewhere still finds the walk at its start; started towards 南京市, it
// arrives there, in front (the quit button ends the trip as arrived) or
// behind (the trip ends by itself two minutes after the arrival).
class DemoNightWalkTest : public SafeTravelRoadTest, public ::testing::WithParamInterface<bool> {
 protected:
  DemoNightWalkTest() : SafeTravelRoadTest(/*fakeLocation=*/false) {
    kit::LocationService::install(std::make_unique<kit::LinuxLocationService>(kit::LinuxLocationService::Config{
        .replayFile = std::string(TOLLAN_DEMO_REPLIES) + "/night-walk.replay"}));
  }
  static constexpr int kDemoTripId = 9001;

  // Picks 南京市 on the open walk screen, starts the walk and returns once
  // the demo server's trip runs.
  void startTheWalkToNanjing(PXWalkNightViewController* walk) {
    ASSERT_TRUE(searchAndPick(walk, "南京"));
    EXPECT_EQ(walk->searchTextField()->text(), "南京市");
    ASSERT_TRUE(kit::testing::tap(walk->startMoveBtn()));
    ASSERT_TRUE(requestSent("move/start"));
    ASSERT_TRUE(env_.runUntil([&] {
      env_.runUntilIdle();
      return walk->moveStartRequest() == nullptr;
    }));
    pass();
    ASSERT_EQ(PXMoveContext::sharedInstance().move_id(), kDemoTripId);
  }
};

TEST_P(DemoNightWalkTest, TheReplayedWalkArrivesAtTheCityCentreAndTheTripEndsAsArrived) {
  const bool inTheBackground = GetParam();
  ASSERT_NO_FATAL_FAILURE(loadDemoReplies());
  seedSignedInUser();
  launch();
  const std::vector<kit::LinuxLocationService::ReplayFix> replay = kit::LinuxLocationService::parseReplay(
      kit::readOutsideFile(std::string(TOLLAN_DEMO_REPLIES) + "/night-walk.replay", kit::kReplayFileCap)
          .value_or(""));
  ASSERT_GE(replay.size(), 2u);
  const kit::LocationCoordinate2D replayStart = replay.front().location.coordinate;

  // Ten minutes on other screens first; the position is looked up now and then meanwhile.
  pass(10min);
  PXWalkNightViewController* walk = openWalk();
  ASSERT_NE(walk, nullptr);
  ASSERT_TRUE(runUntilWithTime([&] { return walk->start().has_value(); }));
  const kit::LocationCoordinate2D startOnMap = PXCoorUtil::gcj2bd(PXCoorUtil::wgs2gcj(replayStart));
  EXPECT_LT(kit::MapComponent::metersBetween(walk->start()->coordinate(), startOnMap), 5);
  ASSERT_NO_FATAL_FAILURE(startTheWalkToNanjing(walk));
  PXMoveContext& trip = PXMoveContext::sharedInstance();
  if (inTheBackground) enterBackground();

  // The whole replay, a fix every ten seconds.
  const kit::TimeDelta length = replay.back().offset;
  // Each step waits for the replies on their way: the new estimate is sent
  // again when its attempt times out.
  for (kit::TimeDelta walked{}; walked <= length; walked += 10s) {
    ASSERT_TRUE(waitForReplies());
    pass(10s);
  }
  ASSERT_TRUE(trip.to_pos());
  EXPECT_LT(PXCoorUtil::distanceFromCoordinate(trip.curr_pos().coordinate(), trip.to_pos()->coordinate()), 50);

  const std::string end = tripPath(kDemoTripId, "end");
  // Near the destination the server hears the new estimate once.
  ASSERT_TRUE(requestSent(tripPath(kDemoTripId, "reschedule")));
  if (inTheBackground) {
    ASSERT_TRUE(runUntilWithTime([&] { return trip.move_id() == 0 && !server_.requestsTo(end).empty(); }, 10s));
  } else {
    // In front, the quit button ends the trip without asking whether to leave early.
    ASSERT_TRUE(alerts().empty()) << alerts().back()->message();
    ASSERT_TRUE(kit::testing::tap(walk->quitMoveBtn()));
    pass();
    EXPECT_TRUE(alerts().empty()) << alerts().back()->message();
    ASSERT_TRUE(requestSent(end));
  }
  const PXFakeAppServer::Request ended = server_.lastRequest(end);
  EXPECT_EQ(ended.queryValue("arrived") + ended.formValue("arrived"), "1");
  EXPECT_EQ(server_.requestsTo(tripPath(kDemoTripId, "reschedule")).size(), 1u);
}

// In front the walk ends by the near-destination countdown: DemoWalkInFrontCountsDownToItsEnd.
INSTANTIATE_TEST_SUITE_P(InFrontOrBehind, DemoNightWalkTest, ::testing::Values(true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "InTheBackground" : "InFront";
                         });

// The demo walk in front, as a person sees it: near 南京市 the bar drops to
// two minutes and the countdown dialog comes; left alone it ends the walk as
// arrived, and the bar never calls the walker overdue meanwhile.
TEST_F(DemoNightWalkTest, DemoWalkInFrontCountsDownToItsEnd) {
  ASSERT_NO_FATAL_FAILURE(loadDemoReplies());
  seedSignedInUser();
  launch();
  PXWalkNightViewController* walk = openWalk();
  ASSERT_NE(walk, nullptr);
  ASSERT_TRUE(runUntilWithTime([&] { return walk->start().has_value(); }));
  ASSERT_NO_FATAL_FAILURE(startTheWalkToNanjing(walk));
  PXMoveContext& trip = PXMoveContext::sharedInstance();

  // The replayed walk, a fix every ten seconds, until the countdown comes.
  PXWillArriveHandler& arriving = PXWillArriveHandler::sharedInstance();
  for (kit::TimeDelta walked{}; walked < 10min && !arriving.dialog(); walked += 10s) {
    pass(10s);
    ASSERT_NE(walk->countdownLbl()->text(), "已超时");
  }
  ASSERT_NE(arriving.dialog(), nullptr);
  EXPECT_EQ(alertMessage(), "您已接近目的地, 倒计时完成将自动结束本次保护模式。");
  ASSERT_EQ(arriving.dialog()->buttons().size(), 2u);
  EXPECT_EQ(arriving.dialog()->buttons()[0]->currentTitle(), "继续保护");
  EXPECT_EQ(arriving.dialog()->buttons()[1]->currentTitle(), "好的");
  ASSERT_TRUE(requestSent(tripPath(kDemoTripId, "reschedule")));
  EXPECT_EQ(server_.lastRequest(tripPath(kDemoTripId, "reschedule")).queryValue("expect"), "120");
  EXPECT_EQ(walk->countdownLbl()->text(), "约2分钟");

  // Left alone: the count runs down while the walk reaches the pin, and ends it as arrived.
  const std::string end = tripPath(kDemoTripId, "end");
  for (kit::TimeDelta waited{}; waited < 3min && server_.requestsTo(end).empty(); waited += 5s) {
    pass(5s);
    if (trip.move_id() == kDemoTripId && server_.requestsTo(end).empty()) {
      ASSERT_NE(walk->countdownLbl()->text(), "已超时");
    }
  }
  ASSERT_TRUE(runUntilWithTime([&] { return trip.move_id() == 0 && !server_.requestsTo(end).empty(); }, 10s));
  const PXFakeAppServer::Request ended = server_.lastRequest(end);
  EXPECT_EQ(ended.queryValue("arrived") + ended.formValue("arrived"), "1");
  EXPECT_EQ(server_.requestsTo(end).size(), 1u);
  pass();
  EXPECT_EQ(arriving.dialog(), nullptr);
  EXPECT_EQ(topOfHomeAs<PXWalkNightViewController>(), nullptr);
  EXPECT_EQ(topOfHome(), kSafeTravelHome);
}

// The demo's friend's walk (trip 201), opened from "好友轨迹": its track grows
// a point with each 30-second poll, then stays as it is while the trip runs.
TEST_F(SafeTravelRoadTest, DemoFriendsTripGrowsWithEachPoll) {
  ASSERT_NO_FATAL_FAILURE(loadDemoReplies());
  seedSignedInUser();
  launch();
  PXMoveHomeViewController* travelHome = openSafeTravel();
  ASSERT_NE(travelHome, nullptr);
  ASSERT_TRUE(kit::testing::tap(travelHome->trackButton()));
  pass();
  auto* track = openFirstListedTrack();
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(track->moveId(), "201");
  ASSERT_TRUE(runUntilWithTime([&] { return track->trackInfo() && !track->isRequesting(); }));

  std::vector<size_t> points{track->trackInfo()->pos_track.size()};
  for (int poll = 1; poll <= 5; ++poll) {
    const size_t asked = server_.requestCount("move/201/locs");
    env_.fastForwardBy(30s);
    ASSERT_TRUE(runUntilWithTime([&] { return server_.requestCount("move/201/locs") > asked && !track->isRequesting(); }));
    settle();
    points.push_back(track->trackInfo()->pos_track.size());
    EXPECT_EQ(track->currentAnnotation(), track->lastAnnotation());
  }
  EXPECT_EQ(points, (std::vector<size_t>{2, 3, 4, 5, 6, 6}));
  EXPECT_EQ(track->currentLocationLbl()->text(), "合肥火车站");
  EXPECT_TRUE(track->isRefreshScheduled());
}

}  // namespace
