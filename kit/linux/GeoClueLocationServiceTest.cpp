#include "kit/linux/GeoClueLocationService.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cfloat>

#include "kit/linux/testing/PrivateBusTestBase.h"
#include "kit/services/LocationManager.h"

namespace kit {
namespace {

constexpr char kGeoClue[] = "org.freedesktop.GeoClue2";
constexpr char kGeoClueClientPath[] = "/org/freedesktop/GeoClue2/Client/1";
constexpr char kGeoClueClient[] = "org.freedesktop.GeoClue2.Client";
constexpr char kGeoClueLocation[] = "org.freedesktop.GeoClue2.Location";

class FixRecorder : public LocationManagerDelegate {
 public:
  void locationManagerDidUpdateLocations(LocationManager&, const std::vector<Location>& locations) override {
    fixes.insert(fixes.end(), locations.begin(), locations.end());
  }
  void locationManagerDidFailWithError(LocationManager&, LocationError error) override { errors.push_back(error); }
  std::vector<Location> fixes;
  std::vector<LocationError> errors;
  WeakPtrFactory<FixRecorder> weakFactory{this};
};

// GeoClue as the tests need it: one client; Start answers as `startError` says.
class GeoClueLocationServiceTest : public testing::PrivateBusTestBase {
 protected:
  void offerGeoClue(std::string startError = {}) {
    geoClue_ = std::make_unique<testing::MockBusService>(kGeoClue);
    geoClue_->on("org.freedesktop.GeoClue2.Manager", "GetClient",
                 [](const DBusConnection::MethodCall& call) { call.reply(g_variant_new("(o)", kGeoClueClientPath)); });
    geoClue_->on(kGeoClueClient, "Start", [startError](const DBusConnection::MethodCall& call) {
      if (startError.empty()) {
        call.reply(nullptr);
      } else {
        call.replyError(startError, "the user said no");
      }
    });
    geoClue_->on(kGeoClueClient, "Stop", [](const DBusConnection::MethodCall& call) { call.reply(nullptr); });
    waitUntilOwned(*geoClue_);
  }

  void sendFix(int n, double latitude, double longitude) {
    const std::string path = "/org/freedesktop/GeoClue2/Location/" + std::to_string(n);
    geoClue_->setProperty(path, kGeoClueLocation, "Latitude", g_variant_new_double(latitude));
    geoClue_->setProperty(path, kGeoClueLocation, "Longitude", g_variant_new_double(longitude));
    geoClue_->setProperty(path, kGeoClueLocation, "Accuracy", g_variant_new_double(12));
    geoClue_->setProperty(path, kGeoClueLocation, "Altitude", g_variant_new_double(-DBL_MAX));
    geoClue_->setProperty(path, kGeoClueLocation, "Speed", g_variant_new_double(1.25));
    geoClue_->setProperty(path, kGeoClueLocation, "Timestamp", g_variant_new("(tt)", 1700000000ull, 500000ull));
    geoClue_->emit(kGeoClueClientPath, kGeoClueClient, "LocationUpdated", g_variant_new("(oo)", "/", path.c_str()));
  }

  void install() {
    LocationService::install(std::make_unique<GeoClueLocationService>(
        connectTo(DBusConnection::Bus::kSystem), "tollan"));
  }

  std::unique_ptr<LocationManager> startedManager() {
    auto manager = std::make_unique<LocationManager>();
    manager->setDelegate(recorder_.weakFactory.weakPtr());
    manager->startUpdatingLocation();
    return manager;
  }

  std::unique_ptr<testing::MockBusService> geoClue_;
  FixRecorder recorder_;
};

TEST_F(GeoClueLocationServiceTest, FixesReachTheRunningManagersWhileOneRuns) {
  offerGeoClue();
  install();
  EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::kNotDetermined);
  auto manager = startedManager();
  ASSERT_TRUE(env_.runUntil([&] { return !geoClue_->callsOf(kGeoClueClient, "Start").empty(); }));
  // Named and precise before it starts.
  GVariant* desktopId = geoClue_->property(kGeoClueClientPath, kGeoClueClient, "DesktopId");
  ASSERT_NE(desktopId, nullptr);
  EXPECT_STREQ(g_variant_get_string(desktopId, nullptr), "tollan");
  GVariant* accuracy = geoClue_->property(kGeoClueClientPath, kGeoClueClient, "RequestedAccuracyLevel");
  ASSERT_NE(accuracy, nullptr);
  EXPECT_EQ(g_variant_get_uint32(accuracy), 8u);

  sendFix(1, 30.25, 120.125);
  ASSERT_TRUE(env_.runUntil([&] { return recorder_.fixes.size() == 1; }));
  const Location& fix = recorder_.fixes[0];
  EXPECT_EQ(fix.coordinate.latitude, 30.25);
  EXPECT_EQ(fix.coordinate.longitude, 120.125);
  EXPECT_EQ(fix.horizontalAccuracy, 12);
  EXPECT_EQ(fix.verticalAccuracy, -1);  // no altitude
  EXPECT_EQ(fix.speed, 1.25);
  EXPECT_EQ(fix.timestamp, Time::fromMicrosecondsSince1970(1700000000500000));
  EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::kAuthorizedAlways);

  sendFix(2, 30.5, 120.5);
  ASSERT_TRUE(env_.runUntil([&] { return recorder_.fixes.size() == 2; }));
  manager->stopUpdatingLocation();
  ASSERT_TRUE(env_.runUntil([&] { return !geoClue_->callsOf(kGeoClueClient, "Stop").empty(); }));
  EXPECT_TRUE(recorder_.errors.empty());
}

TEST_F(GeoClueLocationServiceTest, MissingOrRefusingGeoClueTurnsLocationOff) {
  struct Case {
    const char* name;
    bool offered;
    const char* startError;
    bool enabled;
    AuthorizationStatus status;
  };
  const Case kCases[] = {
      {"missing", false, "", false, AuthorizationStatus::kNotDetermined},
      {"refused", true, "org.freedesktop.DBus.Error.AccessDenied", true, AuthorizationStatus::kDenied},
      {"failing", true, "org.freedesktop.DBus.Error.Failed", false, AuthorizationStatus::kNotDetermined},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    env_.restartContext();
    recorder_.errors.clear();
    geoClue_.reset();
    if (c.offered) offerGeoClue(c.startError);
    install();
    auto manager = startedManager();
    ASSERT_TRUE(env_.runUntil([&] { return !recorder_.errors.empty(); }));
    EXPECT_EQ(recorder_.errors, std::vector<LocationError>{LocationError::kDenied});
    EXPECT_EQ(LocationManager::locationServicesEnabled(), c.enabled);
    EXPECT_EQ(LocationManager::authorizationStatus(), c.status);
    EXPECT_TRUE(recorder_.fixes.empty());
  }
}

TEST_F(GeoClueLocationServiceTest, GeoClueLeavingMidWayTurnsLocationOff) {
  offerGeoClue();
  install();
  auto manager = startedManager();
  ASSERT_TRUE(env_.runUntil([&] { return !geoClue_->callsOf(kGeoClueClient, "Start").empty(); }));
  sendFix(1, 30.25, 120.125);
  ASSERT_TRUE(env_.runUntil([&] { return recorder_.fixes.size() == 1; }));

  geoClue_->vanish();
  ASSERT_TRUE(env_.runUntil([&] { return !recorder_.errors.empty(); }));
  EXPECT_EQ(recorder_.errors, std::vector<LocationError>{LocationError::kDenied});
  EXPECT_FALSE(LocationManager::locationServicesEnabled());

  // A manager that starts later is refused like on a machine without a source.
  FixRecorder later;
  LocationManager second;
  second.setDelegate(later.weakFactory.weakPtr());
  second.startUpdatingLocation();
  env_.runUntilIdle();
  EXPECT_EQ(later.errors, std::vector<LocationError>{LocationError::kDenied});
}

}  // namespace
}  // namespace kit
