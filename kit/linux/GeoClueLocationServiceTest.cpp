#include "kit/linux/GeoClueLocationService.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>

#include "kit/base/Log.h"
#include "kit/linux/testing/PrivateBusTestBase.h"
#include "kit/services/LocationManager.h"

namespace kit {
namespace {

constexpr char kGeoClue[] = "org.freedesktop.GeoClue2";
constexpr char kGeoClueClientPath[] = "/org/freedesktop/GeoClue2/Client/1";
constexpr char kGeoClueClient[] = "org.freedesktop.GeoClue2.Client";
constexpr char kGeoClueLocation[] = "org.freedesktop.GeoClue2.Location";
constexpr char kGeoClueManager[] = "org.freedesktop.GeoClue2.Manager";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";

using namespace std::chrono_literals;

// Counts the log lines that contain `text` while it lives.
class LogLines {
 public:
  explicit LogLines(std::string text)
      : text_(std::move(text)), sink_(Log::addSink([this](LogLevel, const std::string& line) {
          if (line.find(text_) != std::string::npos) ++count_;
        })) {}
  ~LogLines() { Log::removeSink(sink_); }
  int count() const { return count_; }

 private:
  std::string text_;
  int count_ = 0;
  int sink_;
};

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
    geoClue_ = makeGeoClue(std::move(startError));
    waitUntilOwned(*geoClue_);
  }

  // A GeoClue on the bus, the name's owner or in its queue.
  static std::unique_ptr<testing::MockBusService> makeGeoClue(std::string startError = {}) {
    auto geoClue = std::make_unique<testing::MockBusService>(kGeoClue);
    geoClue->on(kGeoClueManager, "GetClient", [](const DBusConnection::MethodCall& call) {
      call.reply(g_variant_new("(o)", kGeoClueClientPath));
    });
    geoClue->on(kGeoClueClient, "Start", [startError](const DBusConnection::MethodCall& call) {
      if (startError.empty()) {
        call.reply(nullptr);
      } else {
        call.replyError(startError, "the user said no");
      }
    });
    geoClue->on(kGeoClueClient, "Stop",
                [](const DBusConnection::MethodCall& call) { call.reply(nullptr); });
    return geoClue;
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

  // Answers `interface`.`method` by keeping the call in held_, as GeoClue
  // does while it waits for its agent.
  void hold(const char* interface, const char* method) {
    geoClue_->on(interface, method, [this](const DBusConnection::MethodCall& call) { held_.push_back(call); });
  }

  std::shared_ptr<DBusConnection> install() {
    std::shared_ptr<DBusConnection> bus = connectTo(DBusConnection::Bus::kSystem);
    LocationService::install(std::make_unique<GeoClueLocationService>(bus, "tollan"));
    return bus;
  }

  std::unique_ptr<LocationManager> startedManager() {
    auto manager = std::make_unique<LocationManager>();
    manager->setDelegate(recorder_.weakFactory.weakPtr());
    manager->startUpdatingLocation();
    return manager;
  }

  // A running manager that has had GeoClue's first fix.
  std::unique_ptr<LocationManager> managerWithAFix() {
    auto manager = startedManager();
    EXPECT_TRUE(env_.runUntil([&] { return !geoClue_->callsOf(kGeoClueClient, "Start").empty(); }));
    sendFix(1, 30.25, 120.125);
    EXPECT_TRUE(env_.runUntil([&] { return recorder_.fixes.size() == 1; }));
    return manager;
  }

  std::unique_ptr<testing::MockBusService> geoClue_;
  std::vector<DBusConnection::MethodCall> held_;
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

// GeoClue restarted during a walk (an upgrade, a crash): while it is gone
// location is off and the running manager hears so; when a new GeoClue owns
// the name, it is asked for a client again and the same manager's fixes
// resume, without a restart of the app.
TEST_F(GeoClueLocationServiceTest, GeoClueLeavingAndComingBackIsUsedAgain) {
  struct Case {
    const char* name;
    bool crash;  // leaves without giving its name up first
  };
  const Case kCases[] = {{"quits", false}, {"crashes", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    env_.restartContext();
    recorder_.fixes.clear();
    recorder_.errors.clear();
    offerGeoClue();
    LogLines back("location: GeoClue is back on the bus");
    install();
    auto manager = managerWithAFix();

    if (c.crash) {
      geoClue_->vanish();
    } else {
      leave(*geoClue_);
    }
    ASSERT_TRUE(env_.runUntil([&] { return !recorder_.errors.empty(); }));
    EXPECT_EQ(recorder_.errors, std::vector<LocationError>{LocationError::kDenied});
    EXPECT_FALSE(LocationManager::locationServicesEnabled());

    offerGeoClue();
    ASSERT_TRUE(env_.runUntil([&] { return !geoClue_->callsOf(kGeoClueClient, "Start").empty(); }));
    EXPECT_EQ(back.count(), 1);
    env_.runUntilIdle();
    sendFix(2, 30.5, 120.5);
    ASSERT_TRUE(env_.runUntil([&] { return recorder_.fixes.size() == 2; }));
    EXPECT_EQ(recorder_.fixes[1].coordinate.latitude, 30.5);
    EXPECT_TRUE(LocationManager::locationServicesEnabled());
    EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::kAuthorizedAlways);
    EXPECT_EQ(recorder_.errors.size(), 1u);
    manager.reset();
    geoClue_.reset();
  }
}

// A GeoClue started while another runs waits in the bus's queue for the name
// and owns it the moment the running one gives it up: the name is never
// without an owner, but the new GeoClue knows nothing of our client. It is
// asked for one of its own, and the running manager's fixes go on from it
// without an error in between.
TEST_F(GeoClueLocationServiceTest, AGeoClueTakingTheNameStraightOverIsAskedForAClient) {
  offerGeoClue();
  install();
  auto manager = managerWithAFix();
  std::unique_ptr<testing::MockBusService> next = makeGeoClue();
  ASSERT_TRUE(env_.runUntil([&] { return next->isQueued(); }));

  ASSERT_NO_FATAL_FAILURE(leave(*geoClue_));
  geoClue_ = std::move(next);
  ASSERT_TRUE(env_.runUntil([&] { return !geoClue_->callsOf(kGeoClueClient, "Start").empty(); }));
  EXPECT_EQ(geoClue_->callsOf(kGeoClueManager, "GetClient").size(), 1u);
  env_.runUntilIdle();
  sendFix(2, 30.5, 120.5);
  ASSERT_TRUE(env_.runUntil([&] { return recorder_.fixes.size() == 2; }));
  EXPECT_EQ(recorder_.fixes[1].coordinate.latitude, 30.5);
  EXPECT_TRUE(recorder_.errors.empty());
  EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::kAuthorizedAlways);
}

// A refusal is not for the rest of the run: the user's, or GeoClue ending a
// request it held too long itself (newer releases do after a few seconds).
// The next manager that starts asks again, and gets fixes once allowed.
TEST_F(GeoClueLocationServiceTest, ARefusedPermissionIsAskedAgainWhenPositionIsNextNeeded) {
  offerGeoClue("org.freedesktop.DBus.Error.AccessDenied");
  install();
  auto manager = startedManager();
  ASSERT_TRUE(env_.runUntil([&] { return !recorder_.errors.empty(); }));
  EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::kDenied);
  manager->stopUpdatingLocation();
  env_.runUntilIdle();

  // The user allows it this time.
  geoClue_->on(kGeoClueClient, "Start", [](const DBusConnection::MethodCall& call) { call.reply(nullptr); });
  manager = startedManager();
  ASSERT_TRUE(env_.runUntil([&] { return geoClue_->callsOf(kGeoClueClient, "Start").size() == 2; }));
  env_.runUntilIdle();
  sendFix(1, 30.25, 120.125);
  ASSERT_TRUE(env_.runUntil([&] { return recorder_.fixes.size() == 1; }));
  EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::kAuthorizedAlways);
  EXPECT_EQ(recorder_.errors, std::vector<LocationError>{LocationError::kDenied});
}

// GeoClue missing when the app started (not installed yet, or started by the
// bus only on demand and failing then): a manager that starts later asks
// again, and finds it.
TEST_F(GeoClueLocationServiceTest, AMissingGeoClueIsLookedForAgainWhenPositionIsNeeded) {
  LogLines off("location: GeoClue is not available");
  install();
  auto manager = startedManager();
  ASSERT_TRUE(env_.runUntil([&] { return !recorder_.errors.empty(); }));
  manager->stopUpdatingLocation();
  // Each later start asks again; the log says it once.
  manager = startedManager();
  ASSERT_TRUE(env_.runUntil([&] { return recorder_.errors.size() == 2; }));
  EXPECT_EQ(off.count(), 1);
  manager->stopUpdatingLocation();

  offerGeoClue();
  env_.runUntilIdle();
  manager = startedManager();
  ASSERT_TRUE(env_.runUntil([&] { return !geoClue_->callsOf(kGeoClueClient, "Start").empty(); }));
  env_.runUntilIdle();
  sendFix(1, 30.25, 120.125);
  ASSERT_TRUE(env_.runUntil([&] { return recorder_.fixes.size() == 1; }));
}

// GeoClue answering with other types than its interface says is GeoClue
// failing: location is off, said in one line, and nothing is left waiting.
TEST_F(GeoClueLocationServiceTest, AnswersOfAnotherTypeTurnLocationOff) {
  struct Case {
    const char* name;
    const char* interface;
    const char* method;
  };
  const Case kCases[] = {
      {"client", kGeoClueManager, "GetClient"},
      {"start", kGeoClueClient, "Start"},
      {"fix", kProperties, "GetAll"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    env_.restartContext();
    recorder_.fixes.clear();
    recorder_.errors.clear();
    offerGeoClue();
    geoClue_->on(c.interface, c.method,
                 [](const DBusConnection::MethodCall& call) { call.reply(g_variant_new("(s)", "surprise")); });
    LogLines off("location: GeoClue is not available");
    std::shared_ptr<DBusConnection> bus = install();
    auto manager = startedManager();
    if (std::string(c.method) == "GetAll") {
      ASSERT_TRUE(env_.runUntil([&] { return !geoClue_->callsOf(kGeoClueClient, "Start").empty(); }));
      env_.runUntilIdle();
      sendFix(1, 30.25, 120.125);
    }
    ASSERT_TRUE(env_.runUntil([&] { return !recorder_.errors.empty(); }));
    EXPECT_EQ(recorder_.errors, std::vector<LocationError>{LocationError::kDenied});
    EXPECT_FALSE(LocationManager::locationServicesEnabled());
    EXPECT_TRUE(recorder_.fixes.empty());
    EXPECT_EQ(off.count(), 1);

    manager.reset();
    env_.restartContext();
    EXPECT_TRUE(closesWithin(std::move(bus), 1s));
    geoClue_.reset();
  }
}

// GeoClue holds a request until the desktop's agent allows it, which may
// start long after the app: location waits for permission meanwhile (not
// off, nothing reported to the managers), and goes on when GeoClue answers.
TEST_F(GeoClueLocationServiceTest, ARequestGeoClueHoldsWaitsForPermissionAndGoesOnWhenAnswered) {
  struct Case {
    const char* name;
    const char* interface;
    const char* method;
    bool busGivesUp;  // the bus's own reply time-out ends the call; GeoClue still holds it
  };
  const Case kCases[] = {
      {"client held", kGeoClueManager, "GetClient", false},
      {"start held", kGeoClueClient, "Start", false},
      {"start given up by the bus", kGeoClueClient, "Start", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    env_.restartContext();
    recorder_.fixes.clear();
    recorder_.errors.clear();
    held_.clear();
    offerGeoClue();
    hold(c.interface, c.method);
    LogLines waiting("location: GeoClue is waiting for permission for tollan");
    LogLines off("location: GeoClue is not available");
    install();
    auto manager = startedManager();
    ASSERT_TRUE(env_.runUntil([&] { return held_.size() == 1; }));
    if (c.busGivesUp) {
      held_[0].replyError("org.freedesktop.DBus.Error.NoReply", "Did not receive a reply");
      ASSERT_TRUE(env_.runUntil([&] { return waiting.count() == 1; }));
    }
    env_.fastForwardBy(30s);
    EXPECT_EQ(waiting.count(), 1);
    EXPECT_EQ(off.count(), 0);
    EXPECT_TRUE(recorder_.errors.empty());
    EXPECT_TRUE(LocationManager::locationServicesEnabled());
    EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::kNotDetermined);

    // The agent allows it: GeoClue answers the held call, or just starts the client.
    if (!c.busGivesUp) {
      held_[0].reply(std::string(c.method) == "GetClient" ? g_variant_new("(o)", kGeoClueClientPath) : nullptr);
    }
    if (std::string(c.method) == "GetClient") {
      ASSERT_TRUE(env_.runUntil([&] { return !geoClue_->callsOf(kGeoClueClient, "Start").empty(); }));
    }
    env_.runUntilIdle();
    sendFix(1, 30.25, 120.125);
    ASSERT_TRUE(env_.runUntil([&] { return recorder_.fixes.size() == 1; }));
    EXPECT_EQ(recorder_.fixes[0].coordinate.latitude, 30.25);
    EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::kAuthorizedAlways);
    EXPECT_TRUE(recorder_.errors.empty());
    EXPECT_EQ(off.count(), 0);
    geoClue_.reset();
  }
}

// A location manager is restarted by stopping it and starting a new one in
// the same turn of the loop; GeoClue's client keeps running through it and
// the new manager gets the last fix at once.
TEST_F(GeoClueLocationServiceTest, AManagerRestartedInOneTurnKeepsTheClientAndItsFix) {
  offerGeoClue();
  install();
  auto manager = managerWithAFix();

  for (int restart = 0; restart < 2; ++restart) {
    manager->stopUpdatingLocation();
    manager = startedManager();
  }
  ASSERT_TRUE(env_.runUntil([&] { return recorder_.fixes.size() == 2; }));
  EXPECT_EQ(recorder_.fixes[1].coordinate.latitude, 30.25);
  env_.runUntilIdle();
  EXPECT_EQ(geoClue_->callsOf(kGeoClueClient, "Start").size(), 1u);
  EXPECT_TRUE(geoClue_->callsOf(kGeoClueClient, "Stop").empty());

  // Stopped for good, the client stops and its fix is no longer current.
  manager->stopUpdatingLocation();
  ASSERT_TRUE(env_.runUntil([&] { return geoClue_->callsOf(kGeoClueClient, "Stop").size() == 1; }));
  manager = startedManager();
  ASSERT_TRUE(env_.runUntil([&] { return geoClue_->callsOf(kGeoClueClient, "Start").size() == 2; }));
  env_.runUntilIdle();
  EXPECT_EQ(recorder_.fixes.size(), 2u);
}

}  // namespace
}  // namespace kit
