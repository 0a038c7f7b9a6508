#include "kit/services/LocationManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "kit/services/testing/FakeLocationService.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

class RecordingDelegate : public LocationManagerDelegate {
 public:
  void locationManagerDidUpdateLocations(LocationManager& manager, const std::vector<Location>& locations) override {
    for (const Location& location : locations) fixes.push_back(location.coordinate);
    if (onUpdate) onUpdate(manager);
  }
  void locationManagerDidFailWithError(LocationManager& /*manager*/, LocationError error) override {
    errors.push_back(error);
  }

  std::vector<LocationCoordinate2D> fixes;
  std::vector<LocationError> errors;
  std::function<void(LocationManager&)> onUpdate;
  WeakPtrFactory<RecordingDelegate> weakFactory{this};
};

// About 111 m of latitude per 0.001 degree.
constexpr LocationCoordinate2D kHere{39.9, 116.4};
constexpr LocationCoordinate2D kFiveMetresNorth{39.900045, 116.4};
constexpr LocationCoordinate2D kTwentyMetresNorth{39.90018, 116.4};

class LocationManagerTest : public ::testing::Test {
 protected:
  testing::TestEnvironment env;
  testing::FakeLocationService& service = testing::FakeLocationService::install();
  RecordingDelegate delegate;
};

TEST_F(LocationManagerTest, DeliversFixesOnlyWhileUpdating) {
  LocationManager manager;
  manager.setDelegate(delegate.weakFactory.weakPtr());
  service.deliver(kHere);
  manager.startUpdatingLocation();
  EXPECT_TRUE(manager.isUpdating());
  service.deliver(kHere);
  manager.stopUpdatingLocation();
  service.deliver(kTwentyMetresNorth);
  EXPECT_EQ(delegate.fixes, (std::vector<LocationCoordinate2D>{kHere}));
  EXPECT_EQ(service.runningManagerCount(), 0u);
  EXPECT_EQ(service.stopCount(), 1);
}

TEST_F(LocationManagerTest, DistanceFilterSkipsSmallMovesAndRestartsWithTheNextRun) {
  LocationManager manager;
  manager.setDelegate(delegate.weakFactory.weakPtr());
  manager.setDesiredAccuracy(kLocationAccuracyBest);
  manager.setDistanceFilter(10);
  manager.startUpdatingLocation();
  service.deliver(kHere);
  service.deliver(kFiveMetresNorth);
  service.deliver(kTwentyMetresNorth);
  EXPECT_EQ(delegate.fixes, (std::vector<LocationCoordinate2D>{kHere, kTwentyMetresNorth}));

  manager.stopUpdatingLocation();
  manager.startUpdatingLocation();
  service.deliver(kTwentyMetresNorth);  // the first fix of a run always passes
  EXPECT_EQ(delegate.fixes.size(), 3u);
  ASSERT_EQ(service.starts().size(), 2u);
  EXPECT_EQ(service.starts()[0].desiredAccuracy, kLocationAccuracyBest);
  EXPECT_EQ(service.starts()[0].distanceFilter, 10);
}

TEST_F(LocationManagerTest, DestroyingOrUndelegatingEndsDelivery) {
  auto manager = std::make_unique<LocationManager>();
  manager->setDelegate(delegate.weakFactory.weakPtr());
  manager->startUpdatingLocation();
  manager.reset();
  EXPECT_EQ(service.runningManagerCount(), 0u);
  service.deliver(kHere);

  LocationManager second;
  second.setDelegate(delegate.weakFactory.weakPtr());
  second.startUpdatingLocation();
  second.setDelegate(nullptr);
  service.deliver(kHere);
  EXPECT_TRUE(delegate.fixes.empty());
  EXPECT_EQ(second.location()->coordinate, kHere);  // the manager itself still follows
}

TEST_F(LocationManagerTest, DelegateMayDestroyItsManagerAndOthersDuringDelivery) {
  auto first = std::make_unique<LocationManager>();
  auto second = std::make_unique<LocationManager>();
  first->setDelegate(delegate.weakFactory.weakPtr());
  second->setDelegate(delegate.weakFactory.weakPtr());
  delegate.onUpdate = [&](LocationManager&) {
    first.reset();
    second.reset();
  };
  first->startUpdatingLocation();
  second->startUpdatingLocation();
  service.deliver(kHere);
  EXPECT_EQ(delegate.fixes.size(), 1u);
  EXPECT_EQ(service.runningManagerCount(), 0u);
}

TEST_F(LocationManagerTest, RefusedOrSwitchedOffReportsDeniedOnce) {
  struct Case {
    const char* name;
    bool enabled;
    AuthorizationStatus status;
    bool denied;
  };
  const Case kCases[] = {
      {"allowed", true, AuthorizationStatus::kAuthorizedAlways, false},
      {"not asked yet", true, AuthorizationStatus::kNotDetermined, false},
      {"refused", true, AuthorizationStatus::kDenied, true},
      {"restricted", true, AuthorizationStatus::kRestricted, true},
      {"switched off", false, AuthorizationStatus::kAuthorizedAlways, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    service.setLocationServicesEnabled(c.enabled);
    service.setAuthorizationStatus(c.status);
    RecordingDelegate observer;
    LocationManager manager;
    manager.setDelegate(observer.weakFactory.weakPtr());
    manager.startUpdatingLocation();
    EXPECT_TRUE(observer.errors.empty());  // never from inside the start
    // A stop and a new start before the loop turns: only the new run hears it.
    manager.stopUpdatingLocation();
    manager.startUpdatingLocation();
    env.runUntilIdle();
    EXPECT_EQ(observer.errors.size(), c.denied ? 1u : 0u);
  }
}

TEST_F(LocationManagerTest, AlwaysAuthorizationIsAskedWhileUndetermined) {
  service.setAuthorizationStatus(AuthorizationStatus::kNotDetermined);
  service.setAuthorizationAnswer(AuthorizationStatus::kDenied);
  LocationManager manager;
  manager.requestAlwaysAuthorization();
  EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::kDenied);
  manager.requestAlwaysAuthorization();
  EXPECT_EQ(service.authorizationRequestCount(), 2);
  EXPECT_TRUE(LocationManager::locationServicesEnabled());
}

TEST(LocationServiceTest, NothingInstalledMeansLocationServicesOff) {
  testing::TestEnvironment env;
  RecordingDelegate delegate;
  LocationManager manager;
  manager.setDelegate(delegate.weakFactory.weakPtr());
  manager.requestAlwaysAuthorization();
  manager.startUpdatingLocation();
  env.runUntilIdle();
  EXPECT_FALSE(LocationManager::locationServicesEnabled());
  EXPECT_EQ(delegate.errors, (std::vector<LocationError>{LocationError::kDenied}));
  EXPECT_TRUE(delegate.fixes.empty());
}

TEST(LocationTest, DistanceInMetres) {
  Location a;
  a.coordinate = kHere;
  Location b;
  b.coordinate = {40.9, 116.4};
  EXPECT_NEAR(a.distanceFrom(b), 111195, 1);  // one degree of a meridian
  b.coordinate = kHere;
  EXPECT_EQ(a.distanceFrom(b), 0);
}

}  // namespace
}  // namespace kit
