#include "kit/services/OfflineMapComponent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::IsEmpty;
using ::testing::Pair;

// Centres as the application hands them over, BD-09.
const std::vector<MapPlace> kPlaces = {
    {"北京市", {39.915, 116.404}},       {"天津市", {39.13, 117.2}},   {"石家庄市", {38.05, 114.52}},
    {"上海市", {31.236, 121.48}},        {"苏州市", {31.3, 120.59}},   {"广州市", {23.13, 113.27}},
    {"阿拉善盟", {38.85, 105.73}},       {"海口市", {20.04, 110.35}},  {"海东市", {36.5, 102.1}},
    {"海西蒙古族藏族自治州", {37.37, 97.37}},
};

struct Answers : MapGeoCodeSearchDelegate, MapPoiSearchDelegate, MapRouteSearchDelegate {
  void onGetReverseGeoCodeResult(MapGeoCodeSearch& /*searcher*/, const MapReverseGeoCodeResult& result,
                                 int errorCode) override {
    nearby.push_back(result.poiList);
    addresses.push_back(result.addressDetail);
    geocoded.push_back(result.location);
    codes.push_back(errorCode);
  }
  void onGetWalkingRouteResult(MapRouteSearch& /*searcher*/, const MapRouteResult& result,
                               int errorCode) override {
    routes.emplace_back("walking", durationsOf(result));
    codes.push_back(errorCode);
  }
  void onGetDrivingRouteResult(MapRouteSearch& /*searcher*/, const MapRouteResult& result,
                               int errorCode) override {
    routes.emplace_back("driving", durationsOf(result));
    codes.push_back(errorCode);
  }
  static std::vector<MapTime> durationsOf(const MapRouteResult& result) {
    std::vector<MapTime> durations;
    for (const MapRouteLine& route : result.routes) durations.push_back(route.duration);
    return durations;
  }
  void onGetPoiResult(MapPoiSearch& /*searcher*/, const MapPoiResult& result, int errorCode) override {
    found.push_back(result.poiInfoList);
    codes.push_back(errorCode);
  }
  std::vector<std::vector<MapPoiInfo>> nearby;
  std::vector<std::vector<MapPoiInfo>> found;
  std::vector<MapAddressComponent> addresses;
  std::vector<LocationCoordinate2D> geocoded;
  std::vector<std::pair<std::string, std::vector<MapTime>>> routes;
  std::vector<int> codes;
  WeakPtrFactory<Answers> weakFactory{this};
};

std::vector<std::string> namesOf(const std::vector<MapPoiInfo>& places) {
  std::vector<std::string> names;
  for (const MapPoiInfo& place : places) names.push_back(place.name);
  return names;
}

class OfflineMapComponentTest : public ::testing::Test {
 protected:
  OfflineMapComponentTest() {
    geoSearch->setDelegate(answers.weakFactory.weakPtr());
    poiSearch->setDelegate(answers.weakFactory.weakPtr());
    routeSearch->setDelegate(answers.weakFactory.weakPtr());
  }

  std::vector<std::string> search(std::optional<std::string> city, std::string keyword, int page, int capacity) {
    answers.found.clear();
    EXPECT_TRUE(poiSearch->poiSearchInCity({page, capacity, std::move(city), std::move(keyword)}));
    env.runUntilIdle();
    EXPECT_EQ(answers.found.size(), 1u);
    return answers.found.empty() ? std::vector<std::string>{} : namesOf(answers.found.back());
  }

  testing::TestEnvironment env;
  OfflineMapComponent map{[] { return kPlaces; }};
  Answers answers;
  std::unique_ptr<MapGeoCodeSearch> geoSearch = map.createGeoCodeSearch();
  std::unique_ptr<MapPoiSearch> poiSearch = map.createPoiSearch();
  std::unique_ptr<MapRouteSearch> routeSearch = map.createRouteSearch();
};

TEST_F(OfflineMapComponentTest, ReverseGeocodingAnswersTheNearestCitiesNearestFirstOnTheMainLoop) {
  ASSERT_TRUE(geoSearch->reverseGeoCode({{31.24, 121.3}}));  // 17 km from Shanghai's centre, 68 km from Suzhou's
  EXPECT_THAT(answers.codes, IsEmpty());  // never during the call

  env.runUntilIdle();
  ASSERT_EQ(answers.nearby.size(), 1u);
  EXPECT_EQ(answers.codes, std::vector<int>{kMapSearchNoError});
  const std::vector<MapPoiInfo>& nearby = answers.nearby[0];
  EXPECT_EQ(nearby[0], (MapPoiInfo{"上海市", "上海市 31.236000, 121.480000", {31.236, 121.48}, "上海市"}));
  EXPECT_EQ(namesOf(nearby), (std::vector<std::string>{"上海市", "苏州市", "天津市", "石家庄市", "北京市", "广州市",
                                                       "阿拉善盟", "海口市", "海东市", "海西蒙古族藏族自治州"}));
  // No streets here: the nearest city, and no figures standing in for a street.
  EXPECT_EQ(answers.addresses[0], (MapAddressComponent{"上海市", "", "", ""}));
  EXPECT_EQ(answers.geocoded[0], (LocationCoordinate2D{31.24, 121.3}));

  // Only the nearest ten.
  std::vector<MapPlace> many = kPlaces;
  many.push_back({"乌鲁木齐市", {43.83, 87.62}});
  OfflineMapComponent bigger([&] { return many; });
  std::unique_ptr<MapGeoCodeSearch> search = bigger.createGeoCodeSearch();
  search->setDelegate(answers.weakFactory.weakPtr());
  ASSERT_TRUE(search->reverseGeoCode({{31.24, 121.3}}));
  env.runUntilIdle();
  ASSERT_EQ(answers.nearby.size(), 2u);
  EXPECT_EQ(answers.nearby[1].size(), OfflineMapComponent::kNearbyPlaceCount);
  EXPECT_EQ(answers.nearby[1].back().name, "海西蒙古族藏族自治州");
}

TEST_F(OfflineMapComponentTest, KeywordSearchFindsNamesContainingItAPageAtATime) {
  struct Case {
    const char* name;
    std::optional<std::string> city;
    std::string keyword;
    int page;
    int capacity;
    std::vector<std::string> expected;
  };
  const Case kCases[] = {
      {"whole name", "北京市", "上海市", 0, 10, {"上海市"}},
      {"part of names, in the handed order", std::nullopt, "海", 0, 10,
       {"上海市", "海口市", "海东市", "海西蒙古族藏族自治州"}},
      {"first page", std::nullopt, "海", 0, 2, {"上海市", "海口市"}},
      {"second page", std::nullopt, "海", 1, 2, {"海东市", "海西蒙古族藏族自治州"}},
      {"past the last page", std::nullopt, "海", 2, 2, {}},
      {"no match", "上海市", "浦东", 0, 10, {}},
      {"blanks are part of the keyword", std::nullopt, " 海", 0, 10, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    answers.codes.clear();
    EXPECT_EQ(search(c.city, c.keyword, c.page, c.capacity), c.expected);
    EXPECT_EQ(answers.codes, std::vector<int>{c.expected.empty() ? kMapSearchResultNotFound : kMapSearchNoError});
  }
}

TEST_F(OfflineMapComponentTest, RefusesSearchesItCannotRun) {
  EXPECT_FALSE(poiSearch->poiSearchInCity({0, 10, "北京市", ""}));
  EXPECT_FALSE(poiSearch->poiSearchInCity({-1, 10, "北京市", "北京"}));
  EXPECT_FALSE(poiSearch->poiSearchInCity({0, 0, "北京市", "北京"}));
  EXPECT_FALSE(geoSearch->reverseGeoCode({{std::nan(""), 116.4}}));
  EXPECT_FALSE(geoSearch->reverseGeoCode({{91, 116.4}}));
  env.runUntilIdle();
  EXPECT_THAT(answers.codes, IsEmpty());
}

TEST_F(OfflineMapComponentTest, WithoutPlacesNothingIsFoundAndThePlacesAreAskedForAgain) {
  int asked = 0;
  std::vector<MapPlace> places;
  OfflineMapComponent later([&] {
    ++asked;
    return places;
  });
  std::unique_ptr<MapGeoCodeSearch> search = later.createGeoCodeSearch();
  search->setDelegate(answers.weakFactory.weakPtr());

  ASSERT_TRUE(search->reverseGeoCode({{39.9, 116.4}}));
  env.runUntilIdle();
  EXPECT_THAT(answers.nearby, ElementsAre(IsEmpty()));
  EXPECT_EQ(answers.addresses, std::vector<MapAddressComponent>{{}});
  EXPECT_EQ(answers.codes, std::vector<int>{kMapSearchResultNotFound});

  places = {kPlaces[0]};
  ASSERT_TRUE(search->reverseGeoCode({{39.9, 116.4}}));
  ASSERT_TRUE(search->reverseGeoCode({{39.9, 116.4}}));
  env.runUntilIdle();
  ASSERT_EQ(answers.nearby.size(), 3u);
  EXPECT_THAT(answers.nearby[1], ElementsAre(Field(&MapPoiInfo::name, "北京市")));
  EXPECT_EQ(asked, 2);  // kept once it answered places
}

TEST_F(OfflineMapComponentTest, RoutesAreOneStraightLineWalkedOrDrivenOnTheMainLoop) {
  struct Case {
    const char* name;
    MapRoutePlanOption option;
    MapTime walking;
    MapTime driving;
  };
  // 1112 m, 1890 km and no distance at all.
  const Case kCases[] = {
      {"a street's length",
       {{{31.0, 121.0}, "上海市"}, {{31.01, 121.0}, "上海市"}},
       {0, 0, 15, 27},
       {0, 0, 2, 13}},
      {"across the country",
       {{{39.915, 116.404}, "北京市"}, {{23.13, 113.27}, "广州市"}},
       {18, 5, 23, 37},
       {2, 14, 59, 5}},
      {"standing still", {{{31.0, 121.0}, ""}, {{31.0, 121.0}, ""}}, {}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    answers.routes.clear();
    answers.codes.clear();
    ASSERT_TRUE(routeSearch->walkingSearch(c.option));
    ASSERT_TRUE(routeSearch->drivingSearch(c.option));
    EXPECT_THAT(answers.routes, IsEmpty());  // never during the call
    env.runUntilIdle();
    EXPECT_THAT(answers.routes, ElementsAre(Pair("walking", ElementsAre(c.walking)),
                                            Pair("driving", ElementsAre(c.driving))));
    EXPECT_EQ(answers.codes, (std::vector<int>{kMapSearchNoError, kMapSearchNoError}));
  }

  EXPECT_FALSE(routeSearch->walkingSearch({{{std::nan(""), 121.0}, ""}, {{31.0, 121.0}, ""}}));
  EXPECT_FALSE(routeSearch->drivingSearch({{{31.0, 121.0}, ""}, {{31.0, 181.0}, ""}}));
  env.runUntilIdle();
  EXPECT_EQ(answers.routes.size(), 2u);
}

TEST(MapComponentTest, GreatCircleMetresAndRouteTimes) {
  EXPECT_NEAR(MapComponent::metersBetween({31.0, 121.0}, {32.0, 121.0}), 111195, 1);
  EXPECT_NEAR(MapComponent::metersBetween({0, 179.5}, {0, -179.5}), 111195,
              1);  // across the date line
  EXPECT_EQ(MapComponent::metersBetween({31.0, 121.0}, {31.0, 121.0}), 0);
  EXPECT_EQ(MapTime::fromSeconds(90061), (MapTime{1, 1, 1, 1}));
  EXPECT_EQ(MapTime::fromSeconds(-5), MapTime{});
}

TEST_F(OfflineMapComponentTest, AnswerOfADestroyedSearchIsDropped) {
  ASSERT_TRUE(geoSearch->reverseGeoCode({{39.9, 116.4}}));
  ASSERT_TRUE(poiSearch->poiSearchInCity({0, 10, std::nullopt, "北京"}));
  ASSERT_TRUE(routeSearch->walkingSearch({{{31.0, 121.0}, ""}, {{31.01, 121.0}, ""}}));
  geoSearch.reset();
  poiSearch.reset();
  routeSearch.reset();
  env.runUntilIdle();
  EXPECT_THAT(answers.codes, IsEmpty());
}

TEST_F(OfflineMapComponentTest, ConvertsDeviceFixesWithTheHandedConversion) {
  OfflineMapComponent converting({}, [](LocationCoordinate2D fix) -> std::optional<LocationCoordinate2D> {
    if (fix.latitude < 1) return std::nullopt;
    return LocationCoordinate2D{fix.latitude + 0.01, fix.longitude + 0.02};
  });
  EXPECT_EQ(MapComponent::decodeCoordinate(converting.convertCoordinate({39.9, 116.4}, kMapCoordinateTypeDeviceFix)),
            (LocationCoordinate2D{39.91, 116.42}));
  EXPECT_EQ(MapComponent::decodeCoordinate(converting.convertCoordinate({0.5, 116.4}, kMapCoordinateTypeDeviceFix)),
            std::nullopt);
  EXPECT_EQ(MapComponent::decodeCoordinate(converting.convertCoordinate({39.9, 116.4}, 1)), std::nullopt);
  // Without a conversion nothing is converted rather than something wrong.
  EXPECT_EQ(MapComponent::decodeCoordinate(map.convertCoordinate({39.9, 116.4}, kMapCoordinateTypeDeviceFix)),
            std::nullopt);
}

}  // namespace
}  // namespace kit
