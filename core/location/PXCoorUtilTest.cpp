#include "core/location/PXCoorUtil.h"

#include <gtest/gtest.h>

#include "core/location/PXCoordinateConversion.h"

namespace {

using kit::LocationCoordinate2D;

// (latitude, longitude), as the location services give them.
constexpr LocationCoordinate2D kBeijingWgs{39.90923, 116.397428};
constexpr LocationCoordinate2D kBeijingGcj{39.91063856336805, 116.40368109809027};
constexpr LocationCoordinate2D kBeijingBd{39.9169778785063, 116.41005358092708};

}  // namespace

TEST(PXCoorUtilTest, ConvertsBetweenDatums) {
  EXPECT_EQ(PXCoorUtil::wgs2gcj(kBeijingWgs), kBeijingGcj);
  EXPECT_EQ(PXCoorUtil::wgs2bd(kBeijingWgs), kBeijingBd);
  EXPECT_EQ(PXCoorUtil::gcj2bd(kBeijingGcj), kBeijingBd);
  EXPECT_EQ(PXCoorUtil::bd2gcj({39.915, 116.404}), (LocationCoordinate2D{39.90865673958457, 116.39762729118908}));
}

TEST(PXCoorUtilTest, FailedConversionGivesZero) {
  const LocationCoordinate2D westOfChina{30, 72.0039};
  EXPECT_EQ(PXCoorUtil::wgs2gcj(westOfChina), (LocationCoordinate2D{0, 0}));
  EXPECT_EQ(PXCoorUtil::wgs2bd(westOfChina), (LocationCoordinate2D{0, 0}));
}

TEST(PXCoorUtilTest, NearnessInMercatorUnits) {
  // A second point 19 Mercator units east and 19 north of the first.
  const LocationCoordinate2D a{39.915, 116.404};
  const PXCoordinatePoint ma = PXCoordinateConversion::fixLatLngToMercator({a.longitude, a.latitude});
  const PXCoordinatePoint mb = PXCoordinateConversion::fixMercatorToLatLng({ma.x + 19, ma.y + 19});
  const LocationCoordinate2D b{mb.y, mb.x};
  const PXCoordinatePoint check = PXCoordinateConversion::fixLatLngToMercator(mb);
  ASSERT_NEAR(check.x - ma.x, 19, 0.2);
  ASSERT_NEAR(check.y - ma.y, 19, 0.2);

  EXPECT_TRUE(PXCoorUtil::isCoordinateSameTo(a, b));
  EXPECT_FALSE(PXCoorUtil::isCoordinateSameTo(a, b, 18));
  EXPECT_FALSE(PXCoorUtil::isCoordinateNearTo(a, b, 20));
  EXPECT_TRUE(PXCoorUtil::isCoordinateNearTo(a, b, 27.5));
  EXPECT_NEAR(PXCoorUtil::distanceFromCoordinate(a, b), 26.87, 0.3);
  EXPECT_EQ(PXCoorUtil::distanceFromCoordinate(a, b), PXCoorUtil::distanceFromCoordinate(b, a));

  // Equal points are the same; the tests are strict, so radius 0 never is.
  EXPECT_TRUE(PXCoorUtil::isCoordinateSameTo(a, a));
  EXPECT_FALSE(PXCoorUtil::isCoordinateSameTo(a, a, 0));
  EXPECT_FALSE(PXCoorUtil::isCoordinateNearTo(a, a, 0));

  // No datum conversion: the degrees go into the projection as they are, so
  // the same place in WGS-84 and GCJ-02 is hundreds of units apart.
  EXPECT_GT(PXCoorUtil::distanceFromCoordinate(kBeijingWgs, kBeijingGcj), 500);
}
