#include "core/location/PXLocationService.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/PXNotification.h"
#include "core/move/PXMoveContext.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/base/UserDefaults.h"
#include "kit/services/testing/FakeLocationService.h"
#include "kit/testing/TestEnvironment.h"

namespace {

using namespace std::chrono_literals;

constexpr kit::LocationCoordinate2D kHere{39.90923, 116.397428};
constexpr kit::LocationCoordinate2D kThere{39.91923, 116.397428};  // about 1.1 km north

class PXLocationServiceTest : public ::testing::Test {
 protected:
  PXLocationServiceTest() {
    // Safe: the token is a member of the fixture.
    updates_ = kit::NotificationCenter::defaultCenter().addObserver(
        PXNotification::kLocationUpdate, [this](const kit::Notification&) { ++locationUpdates; });
  }
  PXLocationService& service() { return PXLocationService::sharedInstance(); }
  PXMoveContext& context() { return PXMoveContext::sharedInstance(); }
  void post(const char* name, kit::Value userInfo = {}) {
    kit::NotificationCenter::defaultCenter().post(name, std::move(userInfo));
  }
  void askedForPermissionBefore() { PXLiteStorage::sharedInstance().setLocation_permission_requested(true); }
  size_t starts() const { return fake.starts().size(); }
  bool running() const { return fake.runningManagerCount() > 0; }

  kit::testing::TestEnvironment env;
  kit::testing::FakeLocationService& fake = kit::testing::FakeLocationService::install();
  int locationUpdates = 0;
  kit::ObserverToken updates_;
};

TEST_F(PXLocationServiceTest, NothingStartsBeforeThePermissionWasEverAsked) {
  service().setupLocationService();
  env.fastForwardBy(1h);
  EXPECT_EQ(starts(), 0u);
  EXPECT_FALSE(service().isTimerRunning());
  EXPECT_EQ(service().uploadInterval(), 900);

  // A screen asks for a position.
  service().startLocationOnForeground();
  ASSERT_EQ(starts(), 1u);
  EXPECT_EQ(fake.starts()[0].desiredAccuracy, kit::kLocationAccuracyBest);
  EXPECT_EQ(fake.starts()[0].distanceFilter, 10);
  EXPECT_EQ(fake.authorizationRequestCount(), 1);
  EXPECT_TRUE(PXLiteStorage::sharedInstance().location_permission_requested());
  EXPECT_EQ(kit::UserDefaults::standard().objectForKey("location_permission_requested"), kit::Value("1"));
}

TEST_F(PXLocationServiceTest, WithoutATripOneFixPerStartEvery900Seconds) {
  askedForPermissionBefore();
  service().setupLocationService();
  EXPECT_EQ(starts(), 1u);  // the timer fires at once
  fake.deliver(kHere);
  EXPECT_EQ(locationUpdates, 1);
  EXPECT_EQ(context().location()->coordinate, kHere);
  EXPECT_EQ(context().curr_pos().lat, 39910638);
  EXPECT_FALSE(running());  // stopped after the first fix

  env.fastForwardBy(899s);
  EXPECT_EQ(starts(), 1u);
  env.fastForwardBy(1s);
  EXPECT_EQ(starts(), 2u);
  EXPECT_TRUE(running());
}

TEST_F(PXLocationServiceTest, FixesCloserThanSixSecondsAreDropped) {
  context().setMove_id(57);  // a trip keeps the manager running
  service().setupLocationService();
  EXPECT_EQ(service().uploadInterval(), 60);
  fake.deliver(kHere);
  env.fastForwardBy(5s);
  fake.deliver(kThere);
  EXPECT_EQ(locationUpdates, 1);
  EXPECT_EQ(context().location()->coordinate, kHere);
  env.fastForwardBy(1s);
  fake.deliver(kHere);
  EXPECT_EQ(locationUpdates, 2);
  EXPECT_EQ(service().lastUploadTime(), kit::Time::now().secondsSince1970());
  EXPECT_TRUE(running());
}

TEST_F(PXLocationServiceTest, AForegroundFixWithoutATripStopsTheManagerEvenWhenDropped) {
  askedForPermissionBefore();
  service().setupLocationService();
  fake.deliver(kHere);
  service().startLocationOnForeground();
  env.fastForwardBy(2s);
  fake.deliver(kThere);  // within 6 s: dropped, but the manager still stops
  EXPECT_EQ(locationUpdates, 1);
  EXPECT_FALSE(running());
}

TEST_F(PXLocationServiceTest, TripStartAndEndRearmTheService) {
  askedForPermissionBefore();
  service().setupLocationService();
  fake.deliver(kHere);
  ASSERT_EQ(starts(), 1u);

  // A trip starts: no timer, continuous updates.
  context().setMove_id(57);
  post(PXNotification::kMoveIdChange, {{"move_id", 57}});
  EXPECT_FALSE(service().isTimerRunning());
  EXPECT_EQ(service().uploadInterval(), 60);
  EXPECT_EQ(starts(), 2u);
  env.fastForwardBy(10s);
  fake.deliver(kThere);
  env.fastForwardBy(10s);
  fake.deliver(kHere);
  // A fix where the last was counts too: it keeps the position recent.
  env.fastForwardBy(10s);
  fake.deliver(kHere);
  EXPECT_EQ(locationUpdates, 4);
  EXPECT_EQ(context().location()->timestamp, kit::Time::now());
  EXPECT_TRUE(running());
  env.fastForwardBy(1h);
  EXPECT_EQ(starts(), 2u);

  // The trip ends: the 900 s timer is armed and fires at once.
  context().setMove_id(0);
  post(PXNotification::kMoveIdChange, {{"move_id", 0}});
  EXPECT_TRUE(service().isTimerRunning());
  EXPECT_EQ(service().uploadInterval(), 900);
  EXPECT_EQ(starts(), 3u);
  EXPECT_EQ(fake.starts().back().distanceFilter, 10);
  env.fastForwardBy(900s);
  EXPECT_EQ(starts(), 4u);
}

// A hold keeps the manager running and takes every fix, even one where the
// last was; the last hold gone, it stops without a trip, and a trip that
// began meanwhile keeps it running, still taking every fix.
TEST_F(PXLocationServiceTest, AHoldKeepsLocatingUntilItGoesThenATripDecides) {
  for (const bool tripBegins : {false, true}) {
    SCOPED_TRACE(tripBegins ? "a trip begins while held" : "no trip");
    locationUpdates = 0;
    std::shared_ptr<void> screen = service().keepLocating();
    std::shared_ptr<void> sheet = service().keepLocating();
    ASSERT_TRUE(running());
    EXPECT_EQ(fake.starts().back().distanceFilter, kit::kDistanceFilterNone);
    for (int fix = 0; fix < 3; ++fix) {
      fake.deliver(kHere);
      env.fastForwardBy(30s);
    }
    EXPECT_EQ(locationUpdates, 3);
    EXPECT_TRUE(running());
    if (tripBegins) context().setMove_id(57);
    screen.reset();
    EXPECT_TRUE(running()) << "another hold still lives";
    sheet.reset();
    EXPECT_EQ(running(), tripBegins);
    if (tripBegins) {
      EXPECT_EQ(service().locationManager()->distanceFilter(), kit::kDistanceFilterNone);
      context().setMove_id(0);
    }
  }
}

TEST_F(PXLocationServiceTest, BackgroundWithoutATripStopsTheTimer) {
  askedForPermissionBefore();
  service().setupLocationService();
  post(kit::ApplicationNotification::kDidEnterBackground);
  EXPECT_TRUE(service().isBackground());
  EXPECT_FALSE(service().isTimerRunning());
  // The manager of the last tick had no fix yet: it keeps running, and its
  // fixes are accepted and passed on with the background flag.
  fake.deliver(kHere);
  EXPECT_EQ(locationUpdates, 1);
  EXPECT_TRUE(running());
  env.fastForwardBy(1h);
  EXPECT_EQ(starts(), 1u);

  // The next activation starts afresh.
  post(kit::ApplicationNotification::kDidBecomeActive);
  EXPECT_FALSE(service().isBackground());
  EXPECT_TRUE(service().isTimerRunning());
  EXPECT_EQ(fake.runningManagerCount(), 1u);
}

TEST_F(PXLocationServiceTest, BackgroundWithATripRestartsContinuousUpdates) {
  context().setMove_id(57);
  service().setupLocationService();
  const size_t before = starts();
  post(kit::ApplicationNotification::kDidEnterBackground);
  EXPECT_FALSE(service().isTimerRunning());
  EXPECT_EQ(starts(), before + 1);
  fake.deliver(kHere);
  env.fastForwardBy(6s);
  fake.deliver(kThere);
  EXPECT_EQ(locationUpdates, 2);
  EXPECT_EQ(fake.runningManagerCount(), 1u);
}

TEST_F(PXLocationServiceTest, EachActivationAfterThePermissionDropsTheManagerAndStartsAFreshOne) {
  service().setupLocationService();
  post(kit::ApplicationNotification::kDidBecomeActive);
  EXPECT_EQ(starts(), 0u);  // never asked: activation starts nothing

  service().startLocationOnForeground();
  kit::LocationManager* first = service().locationManager();
  post(kit::ApplicationNotification::kDidBecomeActive);
  EXPECT_NE(service().locationManager(), nullptr);
  EXPECT_NE(service().locationManager(), first);
  EXPECT_EQ(fake.runningManagerCount(), 1u);  // the old ones no longer deliver
  fake.deliver(kHere);
  EXPECT_EQ(locationUpdates, 1);
}

TEST_F(PXLocationServiceTest, DeniedOrSwitchedOffMeansNoFixAndNoFailure) {
  fake.setAuthorizationStatus(kit::AuthorizationStatus::kDenied);
  askedForPermissionBefore();
  service().setupLocationService();
  env.fastForwardBy(2000s);
  EXPECT_EQ(locationUpdates, 0);
  EXPECT_EQ(starts(), 3u);  // the timer keeps its schedule
  EXPECT_FALSE(context().location());
}

TEST_F(PXLocationServiceTest, SetUpOnce) {
  askedForPermissionBefore();
  service().setupLocationService();
  service().setupLocationService();
  post(kit::ApplicationNotification::kDidEnterBackground);
  fake.deliver(kHere);
  EXPECT_EQ(locationUpdates, 1);
}

}  // namespace
