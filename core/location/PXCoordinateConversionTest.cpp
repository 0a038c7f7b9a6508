#include "core/location/PXCoordinateConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Expected values are constants computed once outside this code base: "exact"
// ones by a separate implementation of the same arithmetic (compared to the
// last bit), "textbook" ones by the widely published floating-point GCJ-02 and
// BD-09 formulas with the library sine (compared with a tolerance: those
// formulas skip the fixed-point steps and the pseudo-random terms, about 1 m).

namespace conv = PXCoordinateConversion;

namespace {

constexpr double kTextbookTolerance = 2e-5;  // degrees

struct WgsCase {
  const char* name;
  PXCoordinatePoint wgs;
  PXCoordinatePoint gcj;          // exact
  PXCoordinatePoint bd;           // exact, from gcj
  PXCoordinatePoint textbookGcj;  // published formulas
  PXCoordinatePoint textbookBd;
};

// Points as (longitude, latitude).
const WgsCase kWgsCases[] = {
    {"Beijing", {116.397428, 39.90923}, {116.40368109809027, 39.91063856336805},
     {116.41005358092708, 39.9169778785063}, {116.40367162595768, 39.91063350638631},
     {116.41004410170474, 39.916972856075134}},
    {"Shanghai", {121.4737, 31.2304}, {121.47823160807292, 31.22846245659722},
     {121.48479005577686, 31.234315164641433}, {121.47822305927693, 31.22845773757727},
     {121.484781468503, 31.234310593689997}},
    {"Guangzhou", {113.2644, 23.1291}, {113.26973795572917, 23.126428493923612},
     {113.27615909865027, 23.132716487221717}, {113.26972959210308, 23.126423339922844},
     {113.27615075157122, 23.13271125723948}},
    {"Urumqi", {87.6168, 43.8256}, {87.61966010199653, 43.826810167100696},
     {87.62610998395144, 43.832954449472915}, {87.61964994946926, 43.82680539311119},
     {87.62609977081571, 43.83294979479328}},
    {"Harbin", {126.5349, 45.8038}, {126.54095160590278, 45.80578667534722}, {126.54757050207665, 45.8114008810463},
     {126.54094071740515, 45.80578177471768}, {126.54755961849878, 45.81139597011796}},
    {"Lhasa", {91.1409, 29.6456}, {91.14243760850694, 29.64286865234375}, {91.14902865938672, 29.648598374581137},
     {91.14242933648593, 29.642863987365978}, {91.14902038765206, 29.64859369309066}},
    {"Sanya", {109.5119, 18.2528}, {109.51599229600694, 18.25109944661458}, {109.5225397799174, 18.25688131148009},
     {109.51598429482667, 18.25109479173564}, {109.52253179173881, 18.256876553759117}},
    {"near the south-west corner", {72.0041, 0.8294}, {72.00781684027778, 0.8306681315104166},
     {72.01430516637801, 0.8368662039949916}, {72.00780929682534, 0.8306630397547429},
     {72.01429761784061, 0.836861146094495}},
    {"near the north-east corner", {137.8346, 55.827}, {137.84364230685765, 55.829523111979164},
     {137.85021556921228, 55.835395486378374}, {137.84362899795593, 55.82951833435002},
     {137.85020237044793, 55.83539043648552}},
    // The box is tested on the fixed-point value, which truncation puts just
    // below the decimal: the west and south edges fall outside, the east and
    // north edges inside.
    {"east edge", {137.8347, 30.0}, {137.8391587999132, 29.997677137586805}, {}, {137.8391501044318, 29.99767226677324},
     {}},
    {"north edge", {110.0, 55.8271}, {110.00852294921874, 55.82870252821181}, {},
     {110.00850921125313, 55.828697449957026}, {}},
    {"just inside the west edge", {72.00401, 30.0}, {72.00790473090278, 29.996905381944444}, {},
     {72.00789599422032, 29.996900374194247}, {}},
    {"just inside the south edge", {110.0, 0.82931}, {110.00356336805555, 0.8300724283854166}, {},
     {110.00355580082532, 0.8300673772730437}, {}},
};

}  // namespace

TEST(PXCoordinateConversionTest, WgsToGcjAndBdMatchReferenceImplementations) {
  for (const WgsCase& c : kWgsCases) {
    SCOPED_TRACE(c.name);
    PXCoordinatePoint gcj{-1, -1};
    ASSERT_EQ(conv::wgsToGcjPointDegrees(c.wgs, &gcj), 0);
    EXPECT_EQ(gcj, c.gcj);
    EXPECT_NEAR(gcj.x, c.textbookGcj.x, kTextbookTolerance);
    EXPECT_NEAR(gcj.y, c.textbookGcj.y, kTextbookTolerance);

    double x = 0;
    double y = 0;
    ASSERT_EQ(conv::convertCoordinate("wgs84ll", "gcj02ll", &x, &y, c.wgs.x, c.wgs.y), 0);
    EXPECT_EQ((PXCoordinatePoint{x, y}), c.gcj);
    if (c.bd == PXCoordinatePoint{}) continue;
    ASSERT_EQ(conv::convertCoordinate("wgs84ll", "bd09ll", &x, &y, c.wgs.x, c.wgs.y), 0);
    EXPECT_EQ((PXCoordinatePoint{x, y}), c.bd);
    EXPECT_NEAR(x, c.textbookBd.x, kTextbookTolerance);
    EXPECT_NEAR(y, c.textbookBd.y, kTextbookTolerance);
  }
}

TEST(PXCoordinateConversionTest, WgsOutsideTheChinaBoxFails) {
  struct Case {
    const char* name;
    PXCoordinatePoint wgs;
  };
  const Case kCases[] = {
      {"west edge itself", {72.004, 30}},  {"south edge itself", {110, 0.8293}}, {"west", {72.0039, 30}},
      {"east", {137.8348, 30}},            {"south", {110, 0.8292}},            {"north", {110, 55.8272}},
      {"Tokyo", {139.6917, 35.6895}},      {"Greenwich", {0, 51.4779}},        {"Sydney", {151.2093, -33.8688}},
      {"New York", {-74.006, 40.7128}},    {"not a number", {NAN, 30}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PXCoordinatePoint out{7, 7};
    EXPECT_EQ(conv::wgsToGcjPointDegrees(c.wgs, &out), -2);
    EXPECT_EQ(out, (PXCoordinatePoint{7, 7}));
    double x = 7;
    double y = 7;
    EXPECT_EQ(conv::convertCoordinate("wgs84ll", "bd09ll", &x, &y, c.wgs.x, c.wgs.y), -1);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 7);
  }
}

TEST(PXCoordinateConversionTest, WgsToGcjFixedPoint) {
  struct Case {
    uint32_t longitude, latitude;
    int height;
    uint32_t time;
    int result;
    uint32_t outLongitude, outLatitude;
  };
  const Case kCases[] = {
      {429087478u, 147121385u, 1, 0u, 0, 429110530u, 147126578u},
      {447800647u, 115127746u, 1, 0u, 0, 447817353u, 115120604u},
      {429087478u, 147121385u, 0, 0u, 0, 429110530u, 147126578u},
      {429087478u, 147121385u, 5000, 0u, 0, 429110746u, 147126744u},
      {429087478u, 147121385u, 100, 1000u, 0, 429110489u, 147126532u},
      {417537884u, 85263114u, 1, 86400u, 0, 417557540u, 85253263u},
      {429087478u, 147121385u, 5001, 0u, conv::kOutsideChina, 0u, 0u},
      {0u, 147121385u, 1, 0u, conv::kOutsideChina, 0u, 0u},
      {429087478u, 0xFFFFFFFFu, 1, 0u, conv::kOutsideChina, 0u, 0u},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.longitude << "," << c.latitude << " h" << c.height << " t" << c.time);
    uint32_t x = 1;
    uint32_t y = 1;
    EXPECT_EQ(conv::wgsToGcjFixed(c.longitude, c.latitude, c.height, c.time, x, y), c.result);
    EXPECT_EQ(x, c.outLongitude);
    EXPECT_EQ(y, c.outLatitude);
  }
  EXPECT_EQ(conv::kOutsideChina, static_cast<int>(0xFFFF95FFu));
}

TEST(PXCoordinateConversionTest, SeriesSine) {
  struct Case {
    double angle, sine;
  };
  const Case kCases[] = {
      {0.0, 0.0},
      {0.5, 0.47942553860418335},
      {1.0, 0.8414709846480677},
      {-1.0, -0.8414709846480677},
      {3.0, 0.1408745941558352},  // the series is short: 0.14112 near pi
      {3.2, -0.058374143427580204},
      {7.0, 0.6569865987166733},
      {-20.5, -0.9968296873937988},
      {100.25, -0.2771501254860754},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.angle);
    EXPECT_EQ(conv::seriesSine(c.angle), c.sine);
  }
  EXPECT_TRUE(std::isnan(conv::seriesSine(NAN)));
}

TEST(PXCoordinateConversionTest, GcjAndBdBothWays) {
  struct Case {
    PXCoordinatePoint in, gcjToBd, bdToGcj;  // exact
    PXCoordinatePoint textbookBd, textbookGcj;
  };
  const Case kCases[] = {
      {{116.404, 39.915}, {116.41036949370645, 39.921336993524285}, {116.39762729118908, 39.90865673958457},
       {116.41036949371029, 39.92133699351021}, {116.39762729119315, 39.90865673957631}},
      {{121.4737, 31.2304}, {121.48023740340797, 31.23633481986451}, {121.46719514055727, 31.224342000242853},
       {121.48023740342614, 31.236334819793708}, {121.46719514053864, 31.22434200031416}},
      // Neither direction has a box: any point converts.
      {{-74.006, 40.7128}, {-73.99949194134753, 40.71885569685311}, {-74.01246678118639, 40.70681947828696},
       {-73.99949194136175, 40.71885569682683}, {-74.01246678117158, 40.706819478313406}},
      {{0.0, 0.0}, {0.0065, 0.006}, {-0.006504558314413659, -0.006004173607198056}, {0.0065, 0.006},
       {-0.006504558314413795, -0.006004173607198182}},
      {{151.2093, -33.8688}, {151.21587031780086, -33.86239473634949}, {151.20271836819097, -33.87525297712506},
       {151.21587031778907, -33.8623947364018}, {151.20271836819435, -33.87525297710867}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y);
    PXCoordinatePoint bd;
    PXCoordinatePoint gcj;
    ASSERT_EQ(conv::gcjToBd(c.in, &bd), 0);
    ASSERT_EQ(conv::bdToGcj(c.in, &gcj), 0);
    EXPECT_EQ(bd, c.gcjToBd);
    EXPECT_EQ(gcj, c.bdToGcj);
    EXPECT_NEAR(bd.x, c.textbookBd.x, 1e-9);
    EXPECT_NEAR(bd.y, c.textbookBd.y, 1e-9);
    EXPECT_NEAR(gcj.x, c.textbookGcj.x, 1e-9);
    EXPECT_NEAR(gcj.y, c.textbookGcj.y, 1e-9);

    // In and out may be the same storage.
    PXCoordinatePoint inPlace = c.in;
    ASSERT_EQ(conv::gcjToBd(inPlace, &inPlace), 0);
    EXPECT_EQ(inPlace, c.gcjToBd);
  }
}

TEST(PXCoordinateConversionTest, MissingOutputsAreRefused) {
  const PXCoordinatePoint beijing{116.404, 39.915};
  EXPECT_EQ(conv::gcjToBd(beijing, nullptr), -1);
  EXPECT_EQ(conv::bdToGcj(beijing, nullptr), -1);
  EXPECT_EQ(conv::wgsToGcjPointDegrees(beijing, nullptr), -1);
  EXPECT_EQ(conv::gcjToWgsIterative(beijing, nullptr), -1);
  double x = 0;
  EXPECT_EQ(conv::convertCoordinate("gcj02ll", "bd09ll", &x, nullptr, beijing.x, beijing.y), -1);
  EXPECT_EQ(conv::convertCoordinate("gcj02ll", "bd09ll", nullptr, &x, beijing.x, beijing.y), -1);
}

TEST(PXCoordinateConversionTest, LatLngToMercator) {
  struct Case {
    const char* name;
    PXCoordinatePoint degrees, mercator;
  };
  const Case kCases[] = {
      {"Beijing", {116.404, 39.915}, {12958175.000248697, 4825923.766034242}},
      {"Shanghai", {121.4737, 31.2304}, {13522537.563284118, 3640349.706208589}},
      {"west and north", {-74.006, 40.7128}, {-8238399.875966037, 4941938.942089233}},
      {"south", {151.2093, -33.8688}, {16832725.430297177, -3987166.021640582}},
      {"latitude 0 becomes 1e-7", {10.0, 0.0}, {1113207.0203798013, 0.014750554316642723}},
      {"small negative becomes -1e-7", {10.0, -5e-08}, {1113207.0203798013, -0.014750554316642723}},
      {"74", {10.0, 74.0}, {1113207.0212913605, 12474104.1741364}},
      {"above 74 as 74", {10.0, 80.0}, {1113207.0212913605, 12474104.1741364}},
      {"below -74 as -74", {10.0, -89.0}, {1113207.0212913605, -12474104.1741364}},
      {"longitude clamped east", {200.0, 10.0}, {20037726.372307256, 1111404.9176868089}},
      {"longitude clamped west", {-200.0, 10.0}, {-20037726.372307256, 1111404.9176868089}},
      {"60 takes the 45 row", {10.0, 60.0}, {1113207.0235761497, 8362377.4246262275}},
      {"15 takes the 0 row", {10.0, 15.0}, {1113207.0203798013, 1678043.1192767194}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(conv::fixLatLngToMercator(c.degrees), c.mercator);
    double x = 0;
    double y = 0;
    EXPECT_EQ(conv::latLngToMercatorPair(&x, &y, c.degrees.x, c.degrees.y), 0);
    EXPECT_EQ((PXCoordinatePoint{x, y}), c.mercator);
  }
}

TEST(PXCoordinateConversionTest, MercatorToLatLng) {
  struct Case {
    const char* name;
    PXCoordinatePoint mercator, degrees;
  };
  const Case kCases[] = {
      {"Beijing", {12958175.0, 4825923.0}, {116.40399999776587, 39.91499477791845}},
      {"west and north", {-8238310.24, 4970071.58}, {-74.00519479517816, 40.904826687577994}},
      // The 0 row's constant term outweighs 1e-6: the sign of y flips.
      {"y 0 becomes 1e-6", {1000.0, 0.0}, {0.008983057986676552, -3.067393572659021e-08}},
      {"small negative becomes -1e-6", {1000.0, -5e-07}, {0.008983057986676552, 3.067393572659021e-08}},
      {"both clamped", {30000000.0, -30000000.0}, {179.9980414466436, -85.09099187480457}},
      {"band value itself takes the row below", {12958175.0, 1678043.12}, {116.40399996897911, 15.000000001955458}},
      {"top band", {12958175.0, 13000000.0}, {116.40399998904799, 75.26307924005663}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(conv::fixMercatorToLatLng(c.mercator), c.degrees);
  }
  const PXCoordinatePoint nan = conv::fixMercatorToLatLng({NAN, NAN});
  EXPECT_TRUE(std::isnan(nan.x) && std::isnan(nan.y));
}

TEST(PXCoordinateConversionTest, ConvertCoordinatePaths) {
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    PXCoordinatePoint in, out;
  };
  const Case kCases[] = {
      {"same name: unchanged, no clamp", "bd09mc", "bd09mc", {1e9, -1e9}, {1e9, -1e9}},
      {"same name in degrees", "wgs84ll", "wgs84ll", {500, 100}, {500, 100}},
      {"same base: only the Mercator step", "gcj02ll", "gcj02mc", {116.404, 39.915},
       {12958175.000248697, 4825923.766034242}},
      {"same base: only the inverse Mercator step", "bd09mc", "bd09ll", {12958175.0, 4825923.0},
       {116.40399999776587, 39.91499477791845}},
      {"gcj to bd", "gcj02ll", "bd09ll", {116.404, 39.915}, {116.41036949370645, 39.921336993524285}},
      {"bd to gcj", "bd09ll", "gcj02ll", {116.404, 39.915}, {116.39762729118908, 39.90865673958457}},
      {"gcj to wgs by the search", "gcj02ll", "wgs84ll", {116.40368109809027, 39.91063856336805},
       {116.39742838554704, 39.90923045999314}},
      {"bd to wgs through gcj", "bd09ll", "wgs84ll", {116.41005358092708, 39.9169778785063},
       {116.3974288017765, 39.90923006346884}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    double x = 0;
    double y = 0;
    ASSERT_EQ(conv::convertCoordinate(c.from, c.to, &x, &y, c.in.x, c.in.y), 0);
    EXPECT_EQ((PXCoordinatePoint{x, y}), c.out);
  }

  // Mercator to Mercator across bases goes through degrees both ways.
  const PXCoordinatePoint gcjMercator = conv::fixLatLngToMercator({116.404, 39.915});
  double x = 0;
  double y = 0;
  ASSERT_EQ(conv::convertCoordinate("gcj02mc", "bd09mc", &x, &y, gcjMercator.x, gcjMercator.y), 0);
  PXCoordinatePoint bd;
  conv::gcjToBd(conv::fixMercatorToLatLng(gcjMercator), &bd);
  EXPECT_EQ((PXCoordinatePoint{x, y}), conv::fixLatLngToMercator(bd));
}

TEST(PXCoordinateConversionTest, BadTypeNamesFail) {
  const char* const kBad[] = {"", "wgs84", "ll", "mc", "WGS84ll", "gcj02xy", "bd09", "bd09l", "utm50ll", " bd09ll"};
  const char* const kGood[] = {"wgs84ll", "wgs84mc", "gcj02ll", "gcj02mc", "bd09ll", "bd09mc"};
  for (const char* name : kBad) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(conv::checkCoordinateTypeName(name));
    double x = 7;
    double y = 7;
    EXPECT_EQ(conv::convertCoordinate(name, "bd09ll", &x, &y, 116, 39), -1);
    EXPECT_EQ(conv::convertCoordinate("bd09ll", name, &x, &y, 116, 39), -1);
    EXPECT_EQ(conv::convertCoordinate(name, name, &x, &y, 116, 39), -1);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 7);
  }
  for (const char* name : kGood) EXPECT_TRUE(conv::checkCoordinateTypeName(name)) << name;
}

TEST(PXCoordinateConversionTest, GcjToWgsSearch) {
  struct Case {
    PXCoordinatePoint gcj, wgs;
  };
  const Case kCases[] = {
      {{116.40368109809027, 39.91063856336805}, {116.39742838554704, 39.90923045999314}},
      {{121.4737, 31.2304}, {121.46915413433084, 31.232324740327435}},
      {{100.0, 30.0}, {99.99878614467848, 30.00273747677848}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.gcj.x << "," << c.gcj.y);
    PXCoordinatePoint wgs;
    ASSERT_EQ(conv::gcjToWgsIterative(c.gcj, &wgs), 0);
    EXPECT_EQ(wgs, c.wgs);
    PXCoordinatePoint back;
    ASSERT_EQ(conv::wgsToGcjPointDegrees(wgs, &back), 0);
    EXPECT_LE(std::hypot(back.x - c.gcj.x, back.y - c.gcj.y), 1e-6);
  }
  // Outside the box the forward transform has no value to search with.
  PXCoordinatePoint out{7, 7};
  EXPECT_EQ(conv::gcjToWgsIterative({-74.006, 40.7128}, &out), -1);
  EXPECT_EQ(conv::gcjToWgsIterative({NAN, 30}, &out), -1);
  EXPECT_EQ(out, (PXCoordinatePoint{7, 7}));
}
