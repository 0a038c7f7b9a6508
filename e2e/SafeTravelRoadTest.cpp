// A protected night walk composed into the application: the walk screen as
// the safe-travel home opens it, a destination searched on the offline map,
// the start, positions drawn and uploaded while it runs, and the automatic
// end near the destination while the application is in the background.

#include "core/PXNotification.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/location/PXCoorUtil.h"
#include "core/location/PXMapPlaces.h"
#include "core/messages/PXMessageScreen.h"
#include "core/move/PXMoveContext.h"
#include "e2e/TollanEndToEndFixture.h"
#include "kit/services/LocalNotificationCenter.h"
#include "kit/services/testing/FakeLocationService.h"
#include "kit/testing/EventInjector.h"
#include "travel/PXEndSearchViewController.h"
#include "travel/PXWalkNightViewController.h"
#include "ui/base/PXViewControllerScreen.h"

namespace {

using namespace tollan_e2e;
using namespace std::chrono_literals;

constexpr int kTripId = 501;
constexpr char kSafeTravelHome[] = "PXMoveHomeViewController";

// The device fix (WGS-84) that the map shows at `bd` (BD-09), within a metre.
kit::LocationCoordinate2D fixAt(kit::LocationCoordinate2D bd) {
  const kit::LocationCoordinate2D gcj = PXCoorUtil::bd2gcj(bd);
  const kit::LocationCoordinate2D shifted = PXCoorUtil::wgs2gcj(gcj);
  return {2 * gcj.latitude - shifted.latitude, 2 * gcj.longitude - shifted.longitude};
}

class SafeTravelRoadTest : public TollanEndToEndTest {
 protected:
  SafeTravelRoadTest() : TollanEndToEndTest(Platform{.fakeMap = false, .cityMap = true}) {
    location_ = &kit::testing::FakeLocationService::install();
    server_.reply("move/start", Reply::envelope(0, "", kit::Value{{"move_id", kTripId}}));
    server_.reply("loc", Reply::envelope(0));
    server_.reply("move/" + std::to_string(kTripId) + "/reschedule", Reply::envelope(0));
    server_.reply("move/" + std::to_string(kTripId) + "/end", Reply::envelope(0));
    moveIds_ = kit::NotificationCenter::defaultCenter().addObserver(
        PXNotification::kMoveIdChange,
        [this](const kit::Notification& n) { moveIds.push_back(n.userInfo["move_id"].intValue()); });
    forcedEnds_ = kit::NotificationCenter::defaultCenter().addObserver(
        PXNotification::kForceMoveDone, [this](const kit::Notification&) { ++forcedEnds; });
  }

  // Home's "安全出行" and the safe-travel home's walk button: both screens
  // pushed by their names, as those buttons push them.
  PXWalkNightViewController* openWalk() {
    kit::NavigationController* navigation = homeNavigation();
    if (!navigation) return nullptr;
    navigation->pushViewController(
        PXViewControllerScreen::controllerOf(PXScreenRegistry::sharedInstance().create(kSafeTravelHome)), false);
    navigation->pushViewController(PXViewControllerScreen::controllerOf(PXScreenRegistry::sharedInstance().create(
                                       PXMessageScreen::kWalkNight)),
                                   false);
    env_.fastForwardBy(1s);
    settle();
    return topOfHomeAs<PXWalkNightViewController>();
  }
  // A fix, and the main loop run while the offline map answers.
  void deliver(kit::LocationCoordinate2D wgs) {
    location_->deliver(wgs);
    env_.fastForwardBy(100ms);
    settle();
  }
  // The destination searched by name and chosen as a person does.
  bool searchAndPick(PXWalkNightViewController* walk, const std::string& keyword) {
    if (!kit::testing::tap(walk->searchTextField())) {
      ADD_FAILURE() << "field not reached";
      return false;
    }
    settle();
    auto* search = dynamic_cast<PXEndSearchViewController*>(walk->presentedViewController());
    if (!search) {
      ADD_FAILURE() << "no search presented";
      return false;
    }
    kit::testing::typeText(search->searchTextField(), keyword);
    env_.fastForwardBy(100ms);
    settle();
    if (search->tipLocInfos().empty()) {
      ADD_FAILURE() << "nothing found for " << keyword;
      return false;
    }
    search->didSelectRow(*search->tipContentView(), {0, 0});
    env_.fastForwardBy(1s);
    settle();
    return walk->end().has_value();
  }
  bool requestSent(const std::string& path, size_t count = 1) {
    return env_.runUntil([&] {
      env_.runUntilIdle();
      return server_.requestsTo(path).size() >= count;
    });
  }

  kit::testing::FakeLocationService* location_ = nullptr;
  std::vector<int64_t> moveIds;
  int forcedEnds = 0;
  kit::ObserverToken moveIds_;
  kit::ObserverToken forcedEnds_;
};

TEST_F(SafeTravelRoadTest, NightWalkStartsRunsAndEndsByItselfNearTheDestinationInTheBackground) {
  seedSignedInUser();
  launch();
  ASSERT_TRUE(homeScreen());
  PXWalkNightViewController* walk = openWalk();
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(walk->currentStatus(), PXMoveBaseViewController::kStatusChoosing);

  // Where Hefei's centre is on the map, and a start about 2 km south-west of it.
  std::optional<kit::LocationCoordinate2D> centre;
  for (const kit::MapPlace& city : PXMapPlaces::cityCentres()) {
    if (city.name == "合肥市") centre = city.point;
  }
  ASSERT_TRUE(centre);
  const kit::LocationCoordinate2D startBd{centre->latitude - 0.013, centre->longitude - 0.013};
  deliver(fixAt(startBd));
  ASSERT_TRUE(walk->start());

  ASSERT_TRUE(searchAndPick(walk, "合肥"));
  EXPECT_EQ(walk->searchTextField()->text(), "合肥市");
  ASSERT_FALSE(walk->chooserFooterView()->isHidden());

  // Start: a fresh fix, its geocoding, the straight walking route, then the request.
  ASSERT_TRUE(kit::testing::tap(walk->startMoveBtn()));
  deliver(fixAt(startBd));
  ASSERT_TRUE(requestSent("move/start"));
  ASSERT_TRUE(env_.runUntil([&] {
    env_.runUntilIdle();
    return walk->moveStartRequest() == nullptr;
  }));
  env_.fastForwardBy(1s);
  settle();
  PXMoveContext& trip = PXMoveContext::sharedInstance();
  ASSERT_EQ(trip.move_id(), kTripId);
  EXPECT_EQ(walk->currentStatus(), PXMoveBaseViewController::kStatusRunning);
  EXPECT_EQ(moveIds, std::vector<int64_t>{kTripId});
  EXPECT_EQ(walk->locNameLbl()->text(), "合肥市");
  EXPECT_FALSE(walk->countdownLbl()->text().empty());

  // Running: a fix a minute towards the centre; the track grows with seen and new lines.
  for (int minute = 1; minute <= 3; ++minute) {
    env_.fastForwardBy(60s);
    const double step = 0.003 * minute;
    deliver(fixAt({startBd.latitude + step, startBd.longitude + step}));
  }
  EXPECT_GE(trip.move_locs().size(), 3u);
  // A position joins the track once it is named, after the screens heard of the fix:
  // each drawing shows the track up to the fix before.
  EXPECT_GE(walk->drawed_locs_count(), 3);
  EXPECT_TRUE(walk->preLine());
  EXPECT_TRUE(walk->newLine());
  EXPECT_TRUE(requestSent("loc"));
  EXPECT_EQ(server_.lastRequest("loc").formValue("move_id"), std::to_string(kTripId));

  // In the background, a fix at the destination: the reminder, the new estimate, and the end 120 s later.
  enterBackground();
  env_.fastForwardBy(60s);
  location_->deliver(fixAt(*centre));
  env_.runUntilIdle();
  const auto& notices = kit::LocalNotificationCenter::current().delivered();
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().notification.userInfo["type"], kit::Value(1001));
  const std::string reschedule = "move/" + std::to_string(kTripId) + "/reschedule";
  ASSERT_TRUE(requestSent(reschedule));
  EXPECT_EQ(server_.lastRequest(reschedule).queryValue("expect"), "120");

  const std::string end = "move/" + std::to_string(kTripId) + "/end";
  ASSERT_TRUE(runUntilWithTime([&] { return !server_.requestsTo(end).empty() && trip.move_id() == 0; }, 10s));
  const PXFakeAppServer::Request ended = server_.lastRequest(end);
  EXPECT_EQ(ended.queryValue("arrived") + ended.formValue("arrived"), "1");
  env_.runUntilIdle();
  EXPECT_EQ(moveIds.back(), 0);
  EXPECT_GE(forcedEnds, 1);

  activate();
  env_.fastForwardBy(1s);
  settle();
  EXPECT_EQ(topOfHomeAs<PXWalkNightViewController>(), nullptr);
  EXPECT_EQ(topOfHome(), kSafeTravelHome);
}

}  // namespace
