#include "travel/PXWalkNightViewController.h"

#include <gtest/gtest.h>

#include "core/PXNotification.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/messages/PXMessageScreen.h"
#include "core/move/PXMoveContext.h"
#include "kit/testing/GoldenImage.h"
#include "travel/PXTravel.h"
#include "travel/testing/PXSavedTrip.h"
#include "travel/testing/PXTripScreenTest.h"

namespace {

using namespace std::chrono_literals;
using px_testing::PXTripScreenTest;
using px_testing::saveRunningTrip;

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
