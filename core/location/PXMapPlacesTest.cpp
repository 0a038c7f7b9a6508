#include "core/location/PXMapPlaces.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/db/PXDBManager.h"
#include "core/location/PXCoorUtil.h"
#include "kit/testing/TestEnvironment.h"

namespace {

using ::testing::IsEmpty;

TEST(PXMapPlacesTest, EveryCityOfTheShippedDatabaseHasItsCentreInTheMapsDatum) {
  kit::testing::TestEnvironment env;
  EXPECT_THAT(PXMapPlaces::cityCentres(), IsEmpty());  // not readable before its set-up

  PXDBManager& config = PXDBManager::configInstance();
  config.setupDatabase();
  const int64_t cities = config.count("select count(1) from app_citys");
  ASSERT_GT(cities, 300);
  EXPECT_EQ(config.count("select count(1) from app_citys where typeof(center_lng) != 'real' or "
                         "typeof(center_lat) != 'real'"),
            0);

  const std::vector<kit::MapPlace> places = PXMapPlaces::cityCentres();
  ASSERT_EQ(static_cast<int64_t>(places.size()), cities);
  for (const kit::MapPlace& place : places) {
    SCOPED_TRACE(place.name);
    // Within China's extent, the South China Sea included.
    EXPECT_GT(place.point.latitude, 3);
    EXPECT_LT(place.point.latitude, 54);
    EXPECT_GT(place.point.longitude, 73);
    EXPECT_LT(place.point.longitude, 136);
  }
  const auto beijing = std::find_if(places.begin(), places.end(), [](const kit::MapPlace& p) { return p.name == "北京市"; });
  ASSERT_NE(beijing, places.end());
  const std::optional<kit::Dictionary> stored =
      config.queryDictObject("select center_lng, center_lat from app_citys where name = ?", {"北京市"});
  ASSERT_TRUE(stored);
  EXPECT_EQ(beijing->point, PXCoorUtil::gcj2bd({stored->find("center_lat")->doubleValue(),
                                                stored->find("center_lng")->doubleValue()}));
  // Beijing's area reaches far to the north of its old town, so its centre lies north of it.
  EXPECT_NEAR(beijing->point.latitude, 40.19, 0.05);
  EXPECT_NEAR(beijing->point.longitude, 116.43, 0.05);
}

// The offline map as the app composes it, on the shipped reference data.
TEST(PXMapPlacesTest, OfflineMapFindsTheShippedCities) {
  kit::testing::TestEnvironment env;
  PXDBManager::configInstance().setupDatabase();
  kit::OfflineMapComponent map(&PXMapPlaces::cityCentres, &PXMapPlaces::deviceFixToMap);
  struct Answers : kit::MapGeoCodeSearchDelegate, kit::MapPoiSearchDelegate {
    void onGetReverseGeoCodeResult(kit::MapGeoCodeSearch&, const kit::MapReverseGeoCodeResult& result, int) override {
      for (const kit::MapPoiInfo& place : result.poiList) names.push_back(place.name);
    }
    void onGetPoiResult(kit::MapPoiSearch&, const kit::MapPoiResult& result, int) override {
      for (const kit::MapPoiInfo& place : result.poiInfoList) names.push_back(place.name);
    }
    std::vector<std::string> names;
    kit::WeakPtrFactory<Answers> weakFactory{this};
  } answers;

  // A device fix in Hefei's old town.
  const std::optional<kit::LocationCoordinate2D> point =
      kit::MapComponent::decodeCoordinate(map.convertCoordinate({31.86, 117.28}, kit::kMapCoordinateTypeDeviceFix));
  ASSERT_TRUE(point);
  std::unique_ptr<kit::MapGeoCodeSearch> geo = map.createGeoCodeSearch();
  geo->setDelegate(answers.weakFactory.weakPtr());
  ASSERT_TRUE(geo->reverseGeoCode({*point}));
  env.runUntilIdle();
  ASSERT_EQ(answers.names.size(), kit::OfflineMapComponent::kNearbyPlaceCount);
  EXPECT_EQ(answers.names.front(), "合肥市");

  answers.names.clear();
  std::unique_ptr<kit::MapPoiSearch> search = map.createPoiSearch();
  search->setDelegate(answers.weakFactory.weakPtr());
  ASSERT_TRUE(search->poiSearchInCity({0, 10, "合肥市", "州"}));
  env.runUntilIdle();
  EXPECT_EQ(answers.names.size(), 10u);  // far more cities end in 州: one page
}

TEST(PXMapPlacesTest, DeviceFixesGoToTheMapsDatumInsideChinaOnly) {
  const kit::LocationCoordinate2D tiananmen{39.90542, 116.39757};
  EXPECT_EQ(PXMapPlaces::deviceFixToMap(tiananmen), PXCoorUtil::wgs2bd(tiananmen));
  EXPECT_NEAR(PXMapPlaces::deviceFixToMap(tiananmen)->latitude, 39.9115, 0.005);
  EXPECT_EQ(PXMapPlaces::deviceFixToMap({0, 0}), std::nullopt);
  EXPECT_EQ(PXMapPlaces::deviceFixToMap({48.8566, 2.3522}), std::nullopt);
}

}  // namespace

namespace {

TEST(PXMapPlacesTest, MapPointsGoToWgs84AndBackWithinAMetre) {
  struct Case {
    const char* name;
    kit::LocationCoordinate2D wgs;
  };
  const Case kCases[] = {
      {"Hefei", {31.8206, 117.2272}},
      {"Beijing", {39.9042, 116.4074}},
      {"Urumqi", {43.8256, 87.6168}},
      {"Sanya", {18.2528, 109.5119}},
      {"Paris, outside China", {48.8566, 2.3522}},
      // Within a degree of each edge of the box in which fixes are shifted.
      {"east edge", {35.0, 137.80}},
      {"north edge", {55.5, 100.0}},
      {"south edge", {0.84, 100.0}},
      {"south-east", {0.831, 110.0}},
      {"west edge", {40.0, 72.02}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const kit::LocationCoordinate2D map = PXMapPlaces::wgsToMap(c.wgs);
    // The map's datum lies visibly off WGS-84 everywhere (outside China by the BD-09 step).
    EXPECT_GT(kit::MapComponent::metersBetween(map, c.wgs), 100);
    EXPECT_LT(kit::MapComponent::metersBetween(PXMapPlaces::mapToWgs(map), c.wgs), 1.0);
    // And the other way round, from a map point.
    EXPECT_LT(kit::MapComponent::metersBetween(PXMapPlaces::wgsToMap(PXMapPlaces::mapToWgs(map)), map), 1.0);
  }
  // Inside China the map point is the device-fix conversion itself.
  EXPECT_EQ(PXMapPlaces::wgsToMap(kCases[0].wgs), PXMapPlaces::deviceFixToMap(kCases[0].wgs));
}

}  // namespace
