#include "travel/PXWalkNightViewController.h"

#include <gtest/gtest.h>

#include "core/PXNotification.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/messages/PXMessageScreen.h"
#include "core/move/PXMoveContext.h"
#include "kit/services/testing/FakeMapComponent.h"
#include "kit/testing/GoldenImage.h"
#include "travel/PXTravel.h"
#include "travel/testing/PXSavedTrip.h"
#include "travel/testing/PXTripScreenTest.h"

namespace {

using namespace std::chrono_literals;
using px_testing::PXTripScreenTest;
using px_testing::saveRunningTrip;

// The pin of the walker's own position and the destination's pin each stand
// whole inside the map, clear of the bottom panel and the round buttons, in
// window coordinates.
void expectOwnPinAndDestinationInView(PXWalkNightViewController* screen) {
  kit::MapView* map = screen->mapView();
  ASSERT_TRUE(screen->endAnnotation());
  std::vector<std::shared_ptr<kit::PointAnnotation>> pins{screen->endAnnotation()};
  for (const auto& a : map->annotations()) {
    auto* pin = dynamic_cast<PXRouteAnnotation*>(a.get());
    if (pin && (pin->type == 11 || pin->type == 12)) pins.push_back(a);
  }
  ASSERT_EQ(pins.size(), 2u) << "no own pin";
  const kit::Rect shown = map->convertRectToView(map->bounds(), nullptr);
  for (const auto& pin : pins) {
    const kit::Point at = map->convertCoordinate(pin->coordinate);
    const kit::Rect picture = map->convertRectToView({at.x - 15, at.y - 40, 30, 40}, nullptr);
    EXPECT_TRUE(picture.x >= shown.x && picture.y >= shown.y && picture.maxX() <= shown.maxX() &&
                picture.maxY() <= shown.maxY())
        << picture.x << "," << picture.y;
    for (const kit::View* over : std::initializer_list<const kit::View*>{
             screen->footerView(), screen->watcherBtn(), screen->alarmBtn(), screen->delayBtn(),
             screen->locateMeBtn()}) {
      EXPECT_FALSE(over->convertRectToView(over->bounds(), nullptr).intersects(picture))
          << over->name() << " over " << picture.x << "," << picture.y;
    }
  }
}

TEST_F(PXTripScreenTest, TravelRegistersBothTripScreensForMessageRouting) {
  PXTravel::install();
  for (const char* name : {PXMessageScreen::kWalkNight, PXMessageScreen::kCar}) {
    SCOPED_TRACE(name);
    std::unique_ptr<PXScreen> screen = PXScreenRegistry::sharedInstance().create(name);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->screenName(), name);
    EXPECT_TRUE(screen->messageScreen());
  }
}

TEST_F(PXTripScreenTest, RunningNightWalkLooksLikeTheGolden) {
  saveRunningTrip(1, 1500,
                  {{31.800, 117.200}, {31.803, 117.202}, {31.806, 117.205}, {31.810, 117.206}, {31.813, 117.210}});
  PXWalkNightViewController* screen = open();
  PXMoveContext::sharedInstance().addMoveLoc(PXUserLocInfo::create({31.817, 117.213}));
  kit::NotificationCenter::defaultCenter().post(PXNotification::kLocationUpdate);
  env().fastForwardBy(1s);
  ASSERT_TRUE(screen->newLine());
  const kit::testing::GoldenResult result = kit::testing::matchesGolden(screenshot(), "travel/night_walk_running");
  EXPECT_TRUE(result) << result.message;
}

}  // namespace

namespace {

// The fresh fix of the start centres the map on the walker; once the walk
// runs, the destination is in view with the walker, and stays so when the
// walker goes far from the way.
TEST_F(PXTripScreenTest, UnderWayTheOwnPinAndTheDestinationStayInView) {
  map_.scriptRouteAnswer(kit::testing::FakeMapComponent::RouteAnswer::withDurations({900}));
  PXWalkNightViewController* screen = open();
  choose(screen);
  pressStart(screen);
  ASSERT_TRUE(startAnswered(screen));
  env().fastForwardBy(2s);
  ASSERT_EQ(screen->currentStatus(), PXMoveBaseViewController::kStatusRunning);
  {
    SCOPED_TRACE("started");
    expectOwnPinAndDestinationInView(screen);
  }

  PXMoveContext& trip = PXMoveContext::sharedInstance();
  for (const kit::LocationCoordinate2D at : {kit::LocationCoordinate2D{31.83, 117.24},
                                             kit::LocationCoordinate2D{31.70, 117.05}}) {
    SCOPED_TRACE(at.longitude);
    trip.addMoveLoc(PXUserLocInfo::create(at));
    kit::NotificationCenter::defaultCenter().post(PXNotification::kLocationUpdate);
    env().fastForwardBy(1s);
    expectOwnPinAndDestinationInView(screen);
  }
}

}  // namespace
