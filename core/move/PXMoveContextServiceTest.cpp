#include "core/move/PXMoveContextService.h"

#include <gtest/gtest.h>

#include "core/PXNotification.h"
#include "core/location/PXCoorUtil.h"
#include "core/move/PXMoveContext.h"
#include "kit/base/NotificationCenter.h"
#include "kit/testing/TestEnvironment.h"

namespace {

class PXMoveContextServiceTest : public ::testing::Test {
 protected:
  PXMoveContextServiceTest() {
    // Safe: the token is a member of the fixture.
    token_ = kit::NotificationCenter::defaultCenter().addObserver(PXNotification::kLocationUpdate,
                                                                   [this](const kit::Notification&) {
                                                                     ++locationUpdates;
                                                                     // Screens read the position on this notice.
                                                                     seenByScreens = context().curr_pos().lat;
                                                                   });
  }
  PXMoveContext& context() { return PXMoveContext::sharedInstance(); }
  PXMoveContextService& service() { return PXMoveContextService::sharedInstance(); }

  kit::testing::TestEnvironment env;
  int locationUpdates = 0;
  int32_t seenByScreens = -1;
  kit::ObserverToken token_;
};

kit::Location fixAt(double latitude, double longitude) {
  kit::Location fix;
  fix.coordinate = {latitude, longitude};
  fix.altitude = 12.9;
  fix.horizontalAccuracy = 30.7;
  fix.verticalAccuracy = 45.2;
  fix.speed = 2;
  return fix;
}

TEST_F(PXMoveContextServiceTest, ServerFormOfAFix) {
  const PXUserLocInfo position = PXMoveContextService::getUserLocInfo(fixAt(39.90923, 116.397428));
  EXPECT_EQ(position.coordinate(),
            (kit::LocationCoordinate2D{39.910638, 116.403681}));  // GCJ-02, truncated to millionths
  EXPECT_EQ(position.alt, 12);
  EXPECT_EQ(position.degree, 45);
  EXPECT_EQ(position.time, kit::Time::now().wholeSecondsSince1970());

  // Outside China the conversion gives (0, 0).
  EXPECT_EQ(PXMoveContextService::getUserLocInfo(fixAt(35.68, 139.69)).lat, 0);
}

TEST_F(PXMoveContextServiceTest, EachFixAnnouncesAndBecomesTheCurrentPosition) {
  int tripSteps = 0;
  std::vector<std::pair<int32_t, bool>> uploads;
  service().onTripFix = [&](bool) { ++tripSteps; };
  service().onUploadLocation = [&](const PXUserLocInfo& p, bool background) { uploads.push_back({p.lat, background}); };

  context().setLocation(fixAt(39.90923, 116.397428));
  service().moveContextUpdate(false);
  EXPECT_EQ(locationUpdates, 1);
  EXPECT_EQ(seenByScreens, 0);  // announced first, then the position follows
  EXPECT_EQ(context().curr_pos().lat, 39910638);
  EXPECT_EQ(tripSteps, 0);  // no trip
  EXPECT_TRUE(context().move_locs().empty());

  context().setMove_id(57);
  context().setLocation(fixAt(39.91, 116.4));
  service().moveContextUpdate(true);
  EXPECT_TRUE(service().isBackground());
  EXPECT_EQ(tripSteps, 1);
  EXPECT_EQ(context().move_locs().size(), 1u);
  EXPECT_EQ(uploads, (std::vector<std::pair<int32_t, bool>>{{39910638, false}, {39911408, true}}));
}

TEST_F(PXMoveContextServiceTest, WithoutAFixOnlyAnnounces) {
  service().moveContextUpdate(false);
  EXPECT_EQ(locationUpdates, 1);
  EXPECT_FALSE(context().hasCurrPos());
}

}  // namespace
