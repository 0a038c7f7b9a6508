#include "kit/services/NetworkMapComponent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/Log.h"
#include "kit/net/CurlHttpClient.h"
#include "kit/net/testing/ProgressCountingHttpClient.h"
#include "kit/testing/TestEnvironment.h"
#include "kit/testing/WorkerQueueHold.h"
#include "testsupport/PXFakeMapServer.h"

namespace kit {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// The map's datum as a plain shift off WGS-84, so that a conversion left out
// shows in every coordinate.
constexpr double kShiftLat = 0.006;
constexpr double kShiftLng = 0.0065;
MapDatum shiftedDatum() {
  return {[](LocationCoordinate2D map) { return LocationCoordinate2D{map.latitude - kShiftLat, map.longitude - kShiftLng}; },
          [](LocationCoordinate2D wgs) { return LocationCoordinate2D{wgs.latitude + kShiftLat, wgs.longitude + kShiftLng}; }};
}

const MapPlace kHefei{"合肥市", {31.86, 117.28}};

struct Heard : MapGeoCodeSearchDelegate, MapPoiSearchDelegate, MapRouteSearchDelegate {
  void onGetReverseGeoCodeResult(MapGeoCodeSearch&, const MapReverseGeoCodeResult& result, int errorCode) override {
    reverse = result;
    code = errorCode;
    ++answers;
  }
  void onGetPoiResult(MapPoiSearch&, const MapPoiResult& result, int errorCode) override {
    places = result.poiInfoList;
    code = errorCode;
    ++answers;
  }
  void onGetWalkingRouteResult(MapRouteSearch&, const MapRouteResult& result, int errorCode) override {
    route = result;
    code = errorCode;
    walking = true;
    ++answers;
  }
  void onGetDrivingRouteResult(MapRouteSearch&, const MapRouteResult& result, int errorCode) override {
    route = result;
    code = errorCode;
    walking = false;
    ++answers;
  }
  MapReverseGeoCodeResult reverse;
  std::vector<MapPoiInfo> places;
  MapRouteResult route;
  bool walking = false;
  int code = -1;
  int answers = 0;
  WeakPtrFactory<Heard> weakFactory{this};
};

class NetworkMapComponentTest : public ::testing::Test {
 protected:
  NetworkMapComponentTest() {
    logSink_ = Log::addSink([this](LogLevel, const std::string& line) {
      if (line.starts_with("map ")) mapLog_.push_back(line);
    });
  }
  ~NetworkMapComponentTest() override { Log::removeSink(logSink_); }

  std::unique_ptr<NetworkMapComponent> component(const std::string& base) {
    NetworkMapComponent::Config config;
    config.searchUrl = base;
    config.routeUrl = base;
    config.userAgent = "tollan-test/1.0";
    auto offline = std::make_unique<OfflineMapComponent>([] { return std::vector<MapPlace>{kHefei}; });
    return std::make_unique<NetworkMapComponent>(config, std::move(offline), shiftedDatum(), http_);
  }
  void waitFor(const Heard& heard, int answers = 1) {
    EXPECT_TRUE(env_.runUntil([&] { return heard.answers >= answers; }));
  }
  // Moves virtual time a second at a time while a server trickles its
  // answer, each step once its latest byte has reached the main loop, for
  // `steps` seconds or until `done`.
  void trickleFor(int steps, const std::function<bool()>& done) {
    for (int i = 0; i < steps && !done(); ++i) {
      const int seen = http_.progressReports();
      ASSERT_TRUE(env_.runUntil([&] { return done() || http_.progressReports() > seen; }));
      env_.fastForwardBy(1s);
    }
  }

  testing::TestEnvironment env_;
  PXFakeMapServer maps_;
  CurlHttpClient curl_;
  testing::ProgressCountingHttpClient http_{curl_};
  int logSink_ = 0;
  std::vector<std::string> mapLog_;
};

constexpr char kTwoPlaces[] = R"([
  {"lat":"31.8404","lon":"117.2261","name":"天鹅湖","display_name":"天鹅湖, 蜀山区, 合肥市, 安徽省, 中国",
   "address":{"city":"合肥市","suburb":"蜀山区"}},
  {"lat":"31.8521","lon":"117.2843","name":"","display_name":"天鹅湖路, 合肥市, 中国",
   "address":{"town":"合肥市"}}
])";

TEST_F(NetworkMapComponentTest, SearchListsTheServersPlacesInTheMapsDatum) {
  maps_.setSearchAnswer(kTwoPlaces);
  auto map = component(maps_.baseUrl());
  Heard heard;
  auto search = map->createPoiSearch();
  search->setDelegate(heard.weakFactory.weakPtr());
  ASSERT_TRUE(search->poiSearchInCity({0, 10, "合肥市", "天鹅湖"}));
  waitFor(heard);

  EXPECT_EQ(heard.code, kMapSearchNoError);
  ASSERT_EQ(heard.places.size(), 2u);
  EXPECT_EQ(heard.places[0].name, "天鹅湖");
  EXPECT_EQ(heard.places[0].address, "天鹅湖, 蜀山区, 合肥市, 安徽省, 中国");
  EXPECT_EQ(heard.places[0].city, "合肥市");
  EXPECT_NEAR(heard.places[0].pt.latitude, 31.8404 + kShiftLat, 1e-9);
  EXPECT_NEAR(heard.places[0].pt.longitude, 117.2261 + kShiftLng, 1e-9);
  // No name of its own: the first part of its address.
  EXPECT_EQ(heard.places[1].name, "天鹅湖路");
  EXPECT_EQ(heard.places[1].city, "合肥市");

  const PXFakeAppServer::Request request = maps_.server().lastRequest("search");
  EXPECT_EQ(request.queryValue("q"), "天鹅湖");
  EXPECT_EQ(request.queryValue("format"), "jsonv2");
  EXPECT_EQ(request.queryValue("limit"), "10");
  // Near the city: a box around its centre (in WGS-84), and only inside it.
  EXPECT_EQ(request.queryValue("viewbox"), "116.7735000,32.3540000,117.7735000,31.3540000");
  EXPECT_EQ(request.queryValue("bounded"), "1");
  EXPECT_EQ(request.header("User-Agent"), "tollan-test/1.0");

  // A later page: the server has no pages, so the places up to it are asked for.
  env_.fastForwardBy(1s);  // searches go out a second apart
  ASSERT_TRUE(search->poiSearchInCity({1, 1, std::nullopt, "天鹅湖"}));
  waitFor(heard, 2);
  ASSERT_EQ(heard.places.size(), 1u);
  EXPECT_EQ(heard.places[0].name, "天鹅湖路");
  EXPECT_EQ(maps_.server().lastRequest("search").queryValue("limit"), "2");
  EXPECT_FALSE(maps_.server().lastRequest("search").queryValue("viewbox").size() > 0);
  EXPECT_TRUE(mapLog_.empty());
}

TEST_F(NetworkMapComponentTest, ReverseGeocodingGivesTheAddressOfTheAskedPoint) {
  maps_.setReverseAnswer(R"({"lat":"31.8206","lon":"117.2290","name":"","display_name":"长江中路 88号, 庐阳区, 合肥市",
    "address":{"house_number":"88号","road":"长江中路","city_district":"庐阳区","city":"合肥市"}})");
  auto map = component(maps_.baseUrl());
  Heard heard;
  auto geocoder = map->createGeoCodeSearch();
  geocoder->setDelegate(heard.weakFactory.weakPtr());
  const LocationCoordinate2D asked{31.8266, 117.2355};
  ASSERT_TRUE(geocoder->reverseGeoCode({asked}));
  waitFor(heard);

  EXPECT_EQ(heard.code, kMapSearchNoError);
  EXPECT_EQ(heard.reverse.addressDetail, (MapAddressComponent{"合肥市", "庐阳区", "长江中路", "88号"}));
  EXPECT_EQ(heard.reverse.location, asked);
  ASSERT_EQ(heard.reverse.poiList.size(), 1u);
  EXPECT_EQ(heard.reverse.poiList[0].name, "长江中路 88号");
  EXPECT_NEAR(heard.reverse.poiList[0].pt.latitude, 31.8206 + kShiftLat, 1e-9);
  const PXFakeAppServer::Request request = maps_.server().lastRequest("reverse");
  EXPECT_EQ(request.queryValue("lat"), "31.8206000");
  EXPECT_EQ(request.queryValue("lon"), "117.2290000");

  // A point with no address is an answer: nothing found, and no fallback.
  maps_.setReverseAnswer(R"({"error":"Unable to geocode"})");
  ASSERT_TRUE(geocoder->reverseGeoCode({asked}));
  waitFor(heard, 2);
  EXPECT_EQ(heard.code, kMapSearchResultNotFound);
  EXPECT_TRUE(heard.reverse.poiList.empty());
  EXPECT_TRUE(mapLog_.empty());
}

// A search answer of megabytes is parsed off the main loop: while every
// worker thread is busy the main loop goes on without it (the transfer is
// over, no answer yet), and once one is free the first places arrive, no
// more than a search asks for.
TEST_F(NetworkMapComponentTest, ALargeSearchAnswerIsReadOffTheMainLoop) {
  std::string answer = "[";
  for (int i = 0; answer.size() < (4u << 20) - 4096; ++i) {
    if (i > 0) answer += ",";
    answer += R"({"lat":"31.8404","lon":"117.2261","name":"天鹅湖)" + std::to_string(i) +
              R"(","display_name":"天鹅湖, 蜀山区, 合肥市, 安徽省, 中国","address":{"city":"合肥市"}})";
  }
  answer += "]";
  maps_.setSearchAnswer(answer);
  auto map = component(maps_.baseUrl());
  Heard heard;
  auto search = map->createPoiSearch();
  search->setDelegate(heard.weakFactory.weakPtr());
  {
    testing::WorkerQueueHold hold;
    ASSERT_TRUE(search->poiSearchInCity({0, 10, "合肥市", "天鹅湖"}));
    ASSERT_TRUE(env_.runUntil([&] { return http_.transfersInFlight() == 0; }));
    EXPECT_FALSE(env_.runUntil([&] { return heard.answers > 0; }, 300ms));
  }
  waitFor(heard);
  EXPECT_EQ(heard.code, kMapSearchNoError);
  ASSERT_EQ(heard.places.size(), 10u);
  EXPECT_EQ(heard.places[9].name, "天鹅湖9");
  EXPECT_TRUE(mapLog_.empty());
}

TEST_F(NetworkMapComponentTest, RoutesCarryTheServersLineAndDuration) {
  maps_.setRouteAnswer(R"({"code":"Ok","routes":[{"duration":754.4,"distance":910.2,
    "geometry":{"type":"LineString","coordinates":[[117.2261,31.8404],[117.2270,31.8420],[117.2290,31.8431]]}}]})");
  auto map = component(maps_.baseUrl());
  Heard heard;
  auto routes = map->createRouteSearch();
  routes->setDelegate(heard.weakFactory.weakPtr());
  const MapRoutePlanOption plan{{{31.8464, 117.2326}, "合肥市"}, {{31.8491, 117.2355}, "合肥市"}};
  ASSERT_TRUE(routes->walkingSearch(plan));
  waitFor(heard);

  EXPECT_TRUE(heard.walking);
  EXPECT_EQ(heard.code, kMapSearchNoError);
  ASSERT_EQ(heard.route.routes.size(), 1u);
  EXPECT_EQ(heard.route.routes[0].duration, MapTime::fromSeconds(754));
  EXPECT_FALSE(heard.route.fallback);
  ASSERT_EQ(heard.route.routes[0].points.size(), 3u);
  EXPECT_NEAR(heard.route.routes[0].points[2].latitude, 31.8431 + kShiftLat, 1e-9);
  EXPECT_NEAR(heard.route.routes[0].points[2].longitude, 117.2290 + kShiftLng, 1e-9);
  std::vector<std::string> paths;
  for (const auto& request : maps_.server().requests()) paths.push_back(request.path);
  EXPECT_THAT(paths, ElementsAre("route/v1/foot/117.2261000,31.8404000;117.2290000,31.8431000"));

  ASSERT_TRUE(routes->drivingSearch(plan));
  waitFor(heard, 2);
  EXPECT_FALSE(heard.walking);
  EXPECT_TRUE(maps_.server().requests().back().path.starts_with("route/v1/driving/"));
  EXPECT_TRUE(mapLog_.empty());
}

// How a server fails; every way leaves the offline answers and one log line.
struct Failure {
  const char* name;
  std::function<void(PXFakeMapServer&)> script;
  bool stalls;
  friend void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }
};

class NetworkMapFallbackTest : public NetworkMapComponentTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(NetworkMapFallbackTest, SearchesReverseGeocodingAndRoutesAnswerOffline) {
  GetParam().script(maps_);
  auto map = component(maps_.baseUrl());
  Heard heard;
  auto search = map->createPoiSearch();
  search->setDelegate(heard.weakFactory.weakPtr());
  auto geocoder = map->createGeoCodeSearch();
  geocoder->setDelegate(heard.weakFactory.weakPtr());
  auto routes = map->createRouteSearch();
  routes->setDelegate(heard.weakFactory.weakPtr());

  // A stalled server is waited for the time-out, a reverse geocoding its
  // shorter deadline.
  auto settle = [&](int answers, TimeDelta wait = 10s) {
    if (GetParam().stalls) {
      env_.fastForwardBy(wait - 1s);
      EXPECT_EQ(heard.answers, answers - 1);  // still waiting for the server
      env_.fastForwardBy(1s);
    }
    waitFor(heard, answers);
  };
  ASSERT_TRUE(search->poiSearchInCity({0, 10, std::nullopt, "合肥"}));
  settle(1);
  EXPECT_EQ(heard.code, kMapSearchNoError);
  ASSERT_EQ(heard.places.size(), 1u);
  EXPECT_EQ(heard.places[0].name, "合肥市");

  ASSERT_TRUE(geocoder->reverseGeoCode({{31.87, 117.29}}));
  settle(2, 4s);
  EXPECT_EQ(heard.reverse.addressDetail.city, "合肥市");

  const MapRoutePlanOption plan{{kHefei.point, "合肥市"}, {{31.87, 117.28}, "合肥市"}};
  ASSERT_TRUE(routes->walkingSearch(plan));
  settle(3);
  ASSERT_EQ(heard.route.routes.size(), 1u);
  EXPECT_EQ(heard.route.routes[0].points, (std::vector<LocationCoordinate2D>{plan.from.pt, plan.to.pt}));
  // A guess in the server's place, which a caller can tell from a route.
  EXPECT_TRUE(heard.route.fallback);

  ASSERT_EQ(mapLog_.size(), 3u);
  EXPECT_THAT(mapLog_[0], HasSubstr("answered from the offline data"));
  EXPECT_THAT(mapLog_[0], HasSubstr("/search?"));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, NetworkMapFallbackTest,
    ::testing::Values(
        Failure{"ServerError", [](PXFakeMapServer& maps) {
                  maps.server().reply("search", PXFakeAppServer::Reply::raw("down", "text/plain", 503));
                  maps.server().reply("reverse", PXFakeAppServer::Reply::raw("down", "text/plain", 503));
                  maps.setRouteAnswer(R"({"code":"InvalidQuery"})");
                }, false},
        Failure{"NotJson", [](PXFakeMapServer& maps) {
                  maps.server().reply("search", PXFakeAppServer::Reply::raw("<html>", "text/html"));
                  maps.server().reply("reverse", PXFakeAppServer::Reply::raw("<html>", "text/html"));
                  maps.setRouteAnswer(R"([1,2])");
                }, false},
        Failure{"ResetOrNoRoute", [](PXFakeMapServer& maps) {
                  maps.server().reply("search", PXFakeAppServer::Reply::reset());
                  maps.server().reply("reverse", PXFakeAppServer::Reply::reset());
                  maps.setRouteAnswer(R"({"code":"NoRoute","routes":[]})");
                }, false},
        Failure{"Slow", [](PXFakeMapServer& maps) { maps.server().stallAll(); }, true}),
    [](const ::testing::TestParamInfo<Failure>& failure) { return std::string(failure.param.name); });

// A server that trickles its answer a byte at a time restarts the time-out
// with every byte; the deadline ends the call all the same, and its
// connection with it.
struct Trickle {
  const char* name;
  int deadlineSeconds;
  std::function<void(PXFakeMapServer&, PXFakeAppServer::Reply)> script;
  std::function<bool(NetworkMapComponent&, Heard&, std::vector<std::shared_ptr<void>>&)> ask;
  friend void PrintTo(const Trickle& trickle, std::ostream* out) { *out << trickle.name; }
};

class NetworkMapTrickleTest : public NetworkMapComponentTest, public ::testing::WithParamInterface<Trickle> {};

TEST_P(NetworkMapTrickleTest, ATricklingAnswerEndsAtTheDeadline) {
  GetParam().script(maps_, PXFakeAppServer::Reply::trickle(std::string(4000, ' '), 10ms));
  auto map = component(maps_.baseUrl());
  Heard heard;
  std::vector<std::shared_ptr<void>> searches;
  ASSERT_TRUE(GetParam().ask(*map, heard, searches));
  ASSERT_TRUE(env_.runUntil([&] { return http_.progressReports() > 0; }));

  const int deadline = GetParam().deadlineSeconds;
  trickleFor(deadline - 1, [&] { return heard.answers > 0; });
  EXPECT_EQ(heard.answers, 0);
  trickleFor(2, [&] { return heard.answers > 0; });
  EXPECT_EQ(heard.answers, 1);
  ASSERT_EQ(mapLog_.size(), 1u);
  EXPECT_THAT(mapLog_[0], HasSubstr("no whole answer in time"));
  // The connection is given up, not left open behind the answer.
  EXPECT_TRUE(env_.runUntil([&] { return curl_.transfersInFlight() == 0; }));
}

template <typename Search>
std::shared_ptr<void> keep(std::unique_ptr<Search> search, Heard& heard) {
  search->setDelegate(heard.weakFactory.weakPtr());
  return std::shared_ptr<Search>(std::move(search));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, NetworkMapTrickleTest,
    ::testing::Values(
        Trickle{"Search", 15,
                [](PXFakeMapServer& maps, PXFakeAppServer::Reply reply) { maps.server().reply("search", reply); },
                [](NetworkMapComponent& map, Heard& heard, std::vector<std::shared_ptr<void>>& kept) {
                  auto search = map.createPoiSearch();
                  MapPoiSearch* raw = search.get();
                  kept.push_back(keep(std::move(search), heard));
                  return raw->poiSearchInCity({0, 10, std::nullopt, "合肥"});
                }},
        Trickle{"Reverse", 4,
                [](PXFakeMapServer& maps, PXFakeAppServer::Reply reply) { maps.server().reply("reverse", reply); },
                [](NetworkMapComponent& map, Heard& heard, std::vector<std::shared_ptr<void>>& kept) {
                  auto geocoder = map.createGeoCodeSearch();
                  MapGeoCodeSearch* raw = geocoder.get();
                  kept.push_back(keep(std::move(geocoder), heard));
                  return raw->reverseGeoCode({{31.87, 117.29}});
                }},
        Trickle{"Route", 15,
                [](PXFakeMapServer& maps, PXFakeAppServer::Reply reply) {
                  maps.server().replyUnder("route/v1/", [reply](const PXFakeAppServer::Request&) { return reply; });
                },
                [](NetworkMapComponent& map, Heard& heard, std::vector<std::shared_ptr<void>>& kept) {
                  auto routes = map.createRouteSearch();
                  MapRouteSearch* raw = routes.get();
                  kept.push_back(keep(std::move(routes), heard));
                  return raw->walkingSearch({{kHefei.point, "合肥市"}, {{31.87, 117.28}, "合肥市"}});
                }}),
    [](const ::testing::TestParamInfo<Trickle>& trickle) { return std::string(trickle.param.name); });

TEST_F(NetworkMapComponentTest, AnAnswerOverTheSizeLimitIsNone) {
  maps_.setSearchAnswer(kTwoPlaces);
  NetworkMapComponent::Config config;
  config.searchUrl = maps_.baseUrl();
  config.routeUrl = maps_.baseUrl();
  config.maxAnswerBytes = 100;
  NetworkMapComponent map(config, std::make_unique<OfflineMapComponent>([] { return std::vector<MapPlace>{kHefei}; }),
                          {}, http_);
  Heard heard;
  auto search = map.createPoiSearch();
  search->setDelegate(heard.weakFactory.weakPtr());
  ASSERT_TRUE(search->poiSearchInCity({0, 10, std::nullopt, "合肥"}));
  waitFor(heard);
  ASSERT_EQ(heard.places.size(), 1u);
  EXPECT_EQ(heard.places[0].name, "合肥市");  // the offline data's
  ASSERT_EQ(mapLog_.size(), 1u);
  EXPECT_THAT(mapLog_[0], HasSubstr("too large"));
}

TEST_F(NetworkMapComponentTest, AGeocoderAsksTheServerOnePointAtATime) {
  maps_.setReverseAnswer(R"({"lat":"31.8206","lon":"117.2290","name":"","display_name":"长江中路, 合肥市",
    "address":{"road":"长江中路","city":"合肥市"}})");
  maps_.server().stall("reverse");
  auto map = component(maps_.baseUrl());
  Heard heard;
  auto geocoder = map->createGeoCodeSearch();
  geocoder->setDelegate(heard.weakFactory.weakPtr());
  ASSERT_TRUE(geocoder->reverseGeoCode({{31.8266, 117.2355}}));
  ASSERT_TRUE(env_.runUntil([&] { return maps_.server().requestCount("reverse") == 1; }));

  // Asked again while the server is slow: the offline data names it at once.
  ASSERT_TRUE(geocoder->reverseGeoCode({{31.87, 117.29}}));
  env_.runUntilIdle();
  ASSERT_EQ(heard.answers, 1);
  EXPECT_EQ(heard.reverse.addressDetail, map->offline().reverseGeoCodeResult({31.87, 117.29}).addressDetail);
  EXPECT_EQ(maps_.server().requestCount("reverse"), 1u);

  maps_.server().release("reverse");
  waitFor(heard, 2);
  EXPECT_EQ(heard.reverse.addressDetail.streetName, "长江中路");
  // The server's turn is free again.
  ASSERT_TRUE(geocoder->reverseGeoCode({{31.87, 117.29}}));
  waitFor(heard, 3);
  EXPECT_EQ(maps_.server().requestCount("reverse"), 2u);
}

TEST_F(NetworkMapComponentTest, SearchesGoOutASecondApartAndOnlyTheLatestWaitingOne) {
  maps_.setSearchAnswer(kTwoPlaces);
  auto map = component(maps_.baseUrl());
  Heard heard;
  auto search = map->createPoiSearch();
  search->setDelegate(heard.weakFactory.weakPtr());
  auto keywords = [&] {
    std::vector<std::string> words;
    for (const auto& request : maps_.server().requestsTo("search")) words.push_back(request.queryValue("q"));
    return words;
  };
  // Typed letter by letter: the first goes at once, the rest wait their turn.
  for (const char* word : {"天", "天鹅", "天鹅湖"}) ASSERT_TRUE(search->poiSearchInCity({0, 10, std::nullopt, word}));
  waitFor(heard);
  env_.fastForwardBy(900ms);
  env_.runUntilIdle();
  EXPECT_THAT(keywords(), ElementsAre("天"));
  env_.fastForwardBy(100ms);
  waitFor(heard, 2);
  EXPECT_THAT(keywords(), ElementsAre("天", "天鹅湖"));

  // Another search object waits for the same turn.
  auto other = map->createPoiSearch();
  other->setDelegate(heard.weakFactory.weakPtr());
  ASSERT_TRUE(other->poiSearchInCity({0, 10, std::nullopt, "湖"}));
  env_.runUntilIdle();
  EXPECT_EQ(keywords().size(), 2u);
  env_.fastForwardBy(1s);
  waitFor(heard, 3);
  EXPECT_THAT(keywords(), ElementsAre("天", "天鹅湖", "湖"));
  env_.fastForwardBy(5s);
  env_.runUntilIdle();
  EXPECT_EQ(heard.answers, 3);
}

TEST_F(NetworkMapComponentTest, AServerThatIsNotThereAnswersOffline) {
  std::string gone;
  {
    PXFakeAppServer closed;
    gone = closed.baseUrl();
  }
  auto map = component(gone);
  Heard heard;
  auto search = map->createPoiSearch();
  search->setDelegate(heard.weakFactory.weakPtr());
  ASSERT_TRUE(search->poiSearchInCity({0, 10, std::nullopt, "合肥"}));
  waitFor(heard);
  ASSERT_EQ(heard.places.size(), 1u);
  EXPECT_EQ(heard.places[0].name, "合肥市");
  EXPECT_EQ(mapLog_.size(), 1u);
}

TEST_F(NetworkMapComponentTest, ASearchObjectGoneBeforeItsAnswerHearsNothing) {
  maps_.server().stallAll();
  auto map = component(maps_.baseUrl());
  Heard heard;
  auto search = map->createPoiSearch();
  search->setDelegate(heard.weakFactory.weakPtr());
  ASSERT_TRUE(search->poiSearchInCity({0, 10, std::nullopt, "合肥"}));
  ASSERT_TRUE(env_.runUntil([&] { return maps_.server().requestCount("search") == 1; }));
  search.reset();
  env_.fastForwardBy(30s);
  maps_.server().releaseAll();
  env_.runUntilIdle();
  EXPECT_EQ(heard.answers, 0);
  EXPECT_TRUE(mapLog_.empty());
}

}  // namespace
}  // namespace kit
