#include "kit/linux/LinuxLocationService.h"

#include <gtest/gtest.h>

#include "kit/base/Files.h"
#include "kit/services/LocationManager.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

using namespace std::chrono_literals;

class Recorder : public LocationManagerDelegate {
 public:
  void locationManagerDidUpdateLocations(LocationManager& /*manager*/,
                                         const std::vector<Location>& locations) override {
    fixes.insert(fixes.end(), locations.begin(), locations.end());
  }
  void locationManagerDidFailWithError(LocationManager& /*manager*/, LocationError error) override {
    errors.push_back(error);
  }
  std::vector<double> latitudes() const {
    std::vector<double> result;
    for (const Location& fix : fixes) result.push_back(fix.coordinate.latitude);
    return result;
  }

  std::vector<Location> fixes;
  std::vector<LocationError> errors;
  WeakPtrFactory<Recorder> weakFactory{this};
};

class LinuxLocationServiceTest : public ::testing::Test {
 protected:
  LinuxLocationService& installWithReplay(std::string_view text) {
    const std::string path = joinPath(env.homePath(), "journey.txt");
    EXPECT_TRUE(writeFileAtomically(path, text));
    return install({.replayFile = path});
  }
  LinuxLocationService& install(LinuxLocationService::Config config) {
    return static_cast<LinuxLocationService&>(
        LocationService::install(std::make_unique<LinuxLocationService>(std::move(config))));
  }
  std::unique_ptr<LocationManager> startedManager() {
    auto manager = std::make_unique<LocationManager>();
    manager->setDelegate(recorder.weakFactory.weakPtr());
    manager->startUpdatingLocation();
    return manager;
  }

  testing::TestEnvironment env;
  Recorder recorder;
};

constexpr std::string_view kJourney =
    "# seconds, latitude, longitude, accuracy, speed, altitude\n"
    "0, 39.9, 116.4, 8, 1.5, 50\n"
    "\n"
    "10 39.901 116.4\n"
    "not a fix\n"
    "30,39.902,116.4,12\n";

TEST_F(LinuxLocationServiceTest, ReplaysTheJourneyOnTheMainLoopClockWhileSomeoneFollowsIt) {
  installWithReplay(kJourney);
  EXPECT_TRUE(LocationManager::locationServicesEnabled());
  EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::kAuthorizedAlways);

  // Before anyone asks, the journey waits at its start.
  env.clock().jumpBy(1h);
  const Time started = Time::now();
  auto manager = startedManager();
  EXPECT_TRUE(recorder.fixes.empty());  // never from inside the start
  env.runUntilIdle();
  ASSERT_EQ(recorder.latitudes(), (std::vector<double>{39.9}));
  const Location& first = recorder.fixes[0];
  EXPECT_EQ(first.coordinate.longitude, 116.4);
  EXPECT_EQ(first.horizontalAccuracy, 8);
  EXPECT_EQ(first.speed, 1.5);
  EXPECT_EQ(first.altitude, 50);
  EXPECT_EQ(first.timestamp, started);

  env.fastForwardBy(9s);
  EXPECT_EQ(recorder.fixes.size(), 1u);
  env.fastForwardBy(1s);  // 10 s into the journey
  EXPECT_EQ(recorder.latitudes(), (std::vector<double>{39.9, 39.901}));
  EXPECT_EQ(recorder.fixes[1].horizontalAccuracy, 5);
  EXPECT_EQ(recorder.fixes[1].speed, -1);

  // A second manager started and stopped meanwhile changes nothing.
  auto glance = startedManager();
  env.runUntilIdle();
  glance->stopUpdatingLocation();
  EXPECT_EQ(recorder.latitudes(), (std::vector<double>{39.9, 39.901, 39.901}));

  // Nobody follows for a while: the journey stands where it was.
  manager->stopUpdatingLocation();
  env.fastForwardBy(1h);
  EXPECT_EQ(recorder.fixes.size(), 3u);
  manager->startUpdatingLocation();
  env.runUntilIdle();
  EXPECT_EQ(recorder.latitudes(), (std::vector<double>{39.9, 39.901, 39.901, 39.901}));
  env.fastForwardBy(19s);
  EXPECT_EQ(recorder.fixes.size(), 4u);
  env.fastForwardBy(1s);  // 30 s into the journey
  EXPECT_EQ(recorder.fixes.back().coordinate.latitude, 39.902);

  // At its end it stays there.
  env.fastForwardBy(60s);
  EXPECT_EQ(recorder.fixes.size(), 5u);
  EXPECT_FALSE(env.loop().hasPendingTasks());
}

TEST_F(LinuxLocationServiceTest, BeforeTheFirstFixAStartWaitsForIt) {
  installWithReplay("5 30 120\n");
  auto manager = startedManager();
  env.fastForwardBy(4s);
  EXPECT_TRUE(recorder.fixes.empty());
  env.fastForwardBy(1s);
  EXPECT_EQ(recorder.latitudes(), (std::vector<double>{30}));
}

TEST_F(LinuxLocationServiceTest, FixedPointGoesToEveryStart) {
  install({.fixedPoint = LinuxLocationService::parseFixedPoint("31.23,121.47,20")});
  auto manager = startedManager();
  env.fastForwardBy(1h);
  manager->stopUpdatingLocation();
  manager->startUpdatingLocation();
  env.runUntilIdle();
  EXPECT_EQ(recorder.latitudes(), (std::vector<double>{31.23, 31.23}));
  EXPECT_EQ(recorder.fixes[0].horizontalAccuracy, 20);
}

TEST_F(LinuxLocationServiceTest, NoUsableSourceMeansLocationServicesOff) {
  struct Case {
    const char* name;
    LinuxLocationService::Config config;
  };
  const Case kCases[] = {
      {"nothing configured", {}},
      {"missing file", {.replayFile = "/nonexistent/journey.txt"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LinuxLocationService service(c.config);
    EXPECT_FALSE(service.locationServicesEnabled());
    EXPECT_FALSE(service.isAuthorized());
  }
  install({});
  auto manager = startedManager();
  env.fastForwardBy(10s);
  EXPECT_TRUE(recorder.fixes.empty());
  EXPECT_EQ(recorder.errors, (std::vector<LocationError>{LocationError::kDenied}));
}

TEST_F(LinuxLocationServiceTest, AFileWithoutFixesIsOff) {
  installWithReplay("# nothing here\nhello\n");
  EXPECT_FALSE(LocationManager::locationServicesEnabled());
}

TEST(LinuxLocationServiceParseTest, ReplayLines) {
  const auto fixes = LinuxLocationService::parseReplay(
      "20 1 2\n"
      "  10\t3 , 4  \r\n"
      "-1 5 6\n"           // before the start
      "30 91 6\n"          // no such latitude
      "30 5 181\n"         // no such longitude
      "30 5 6 1 2 3 4\n"   // too many fields
      "30 5\n"             // too few
      "30 5 6x\n"          // not a number
      "nan 5 6\n"
      "15 7 8 9 10 11");  // no final line end
  ASSERT_EQ(fixes.size(), 3u);
  EXPECT_EQ(fixes[0].offset, 10s);
  EXPECT_EQ(fixes[0].location.coordinate, (LocationCoordinate2D{3, 4}));
  EXPECT_EQ(fixes[1].offset, 15s);
  EXPECT_EQ(fixes[1].location.altitude, 11);
  EXPECT_EQ(fixes[1].location.speed, 10);
  EXPECT_EQ(fixes[2].offset, 20s);
}

TEST(LinuxLocationServiceParseTest, FixedPoint) {
  EXPECT_EQ(LinuxLocationService::parseFixedPoint("39.9,116.4")->coordinate, (LocationCoordinate2D{39.9, 116.4}));
  EXPECT_EQ(LinuxLocationService::parseFixedPoint("39.9 116.4 3 0 44")->altitude, 44);
  for (const char* bad : {"", "39.9", "39.9,", "a,b", "95,10", "10,200", "1,2,3,4,5,6"}) {
    EXPECT_FALSE(LinuxLocationService::parseFixedPoint(bad)) << bad;
  }
}

}  // namespace
}  // namespace kit
