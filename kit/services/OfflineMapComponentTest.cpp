#include "kit/services/OfflineMapComponent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::IsEmpty;

// Centres as the application hands them over, BD-09.
const std::vector<MapPlace> kPlaces = {
    {"北京市", {39.915, 116.404}},       {"天津市", {39.13, 117.2}},   {"石家庄市", {38.05, 114.52}},
    {"上海市", {31.236, 121.48}},        {"苏州市", {31.3, 120.59}},   {"广州市", {23.13, 113.27}},
    {"阿拉善盟", {38.85, 105.73}},       {"海口市", {20.04, 110.35}},  {"海东市", {36.5, 102.1}},
    {"海西蒙古族藏族自治州", {37.37, 97.37}},
};

struct Answers : MapGeoCodeSearchDelegate, MapPoiSearchDelegate {
  void onGetReverseGeoCodeResult(MapGeoCodeSearch& /*searcher*/, const MapReverseGeoCodeResult& result,
                                 int errorCode) override {
    nearby.push_back(result.poiList);
    codes.push_back(errorCode);
  }
  void onGetPoiResult(MapPoiSearch& /*searcher*/, const MapPoiResult& result, int errorCode) override {
    found.push_back(result.poiInfoList);
    codes.push_back(errorCode);
  }
  std::vector<std::vector<MapPoiInfo>> nearby;
  std::vector<std::vector<MapPoiInfo>> found;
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
  EXPECT_EQ(answers.codes, std::vector<int>{kMapSearchResultNotFound});

  places = {kPlaces[0]};
  ASSERT_TRUE(search->reverseGeoCode({{39.9, 116.4}}));
  ASSERT_TRUE(search->reverseGeoCode({{39.9, 116.4}}));
  env.runUntilIdle();
  ASSERT_EQ(answers.nearby.size(), 3u);
  EXPECT_THAT(answers.nearby[1], ElementsAre(Field(&MapPoiInfo::name, "北京市")));
  EXPECT_EQ(asked, 2);  // kept once it answered places
}

TEST_F(OfflineMapComponentTest, AnswerOfADestroyedSearchIsDropped) {
  ASSERT_TRUE(geoSearch->reverseGeoCode({{39.9, 116.4}}));
  ASSERT_TRUE(poiSearch->poiSearchInCity({0, 10, std::nullopt, "北京"}));
  geoSearch.reset();
  poiSearch.reset();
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
