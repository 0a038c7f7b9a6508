#include "core/location/PXUserLocInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "core/location/PXUserBaiduLocInfo.h"
#include "kit/base/Json.h"
#include "kit/services/Battery.h"
#include "kit/testing/TestEnvironment.h"

namespace {

using kit::Value;

// 2026-03-01 08:05:09 in Shanghai (the tests' time zone).
constexpr double kNow = 1772323509;

class PXUserLocInfoTest : public ::testing::Test {
 protected:
  PXUserLocInfoTest() { env.clock().setWallTime(kit::Time::fromSecondsSince1970(kNow)); }
  kit::testing::TestEnvironment env;
};

TEST_F(PXUserLocInfoTest, NewRecordIsStampedWithTimeAndBattery) {
  kit::Battery::install(std::make_unique<kit::FixedBattery>(0.57f));
  const PXUserLocInfo info;
  EXPECT_EQ(info.time, 1772323509);
  EXPECT_EQ(info.ele, 57);
  EXPECT_EQ(info.loc_name, "");
  EXPECT_TRUE(kit::Battery::current().isBatteryMonitoringEnabled());
  EXPECT_EQ(PXUserBaiduLocInfo().ele, 57);
}

TEST_F(PXUserLocInfoTest, UnknownBatteryGivesMinusHundred) {
  PXUserLocInfo info;  // no battery installed: the level is -1
  EXPECT_EQ(info.ele, -100);
  EXPECT_EQ(info.toDictionary()["ele"], Value(-100));
}

TEST_F(PXUserLocInfoTest, EveryBatteryPercentSurvivesSinglePrecision) {
  // A machine reports whole percents; the level is that over 100, in single precision.
  class SettableBattery : public kit::Battery {
   public:
    float level = -1;

   protected:
    float readLevel() const override { return level; }
  };
  auto& battery = static_cast<SettableBattery&>(kit::Battery::install(std::make_unique<SettableBattery>()));
  for (int percent = 0; percent <= 100; ++percent) {
    battery.level = static_cast<float>(percent) / 100.0f;
    EXPECT_EQ(PXUserLocInfo().ele, percent);
  }
  battery.level = 0.576f;  // finer levels are truncated
  EXPECT_EQ(PXUserLocInfo().ele, 57);
  battery.level = NAN;
  EXPECT_EQ(PXUserLocInfo().ele, -100);
}

TEST_F(PXUserLocInfoTest, WireForm) {
  struct Case {
    const char* name;
    PXUserLocInfo info;
    std::string json;
  };
  PXUserLocInfo bare = PXUserLocInfo::create({30.1234567, 120.7654321});
  bare.time = 0;
  bare.ele = 0;
  PXUserLocInfo full = bare;
  full.loc_name = "西湖";
  full.city_name = "杭州市";
  full.alt = 12;
  full.time = 1772323509;
  full.leave_time = 1772330000;
  full.ele = -100;
  full.degree = 65;
  const Case kCases[] = {
      {"zeros are left out", bare, R"({"lng":120765432,"lat":30123456,"loc_name":"","city_name":""})"},
      {"everything", full,
       R"({"lng":120765432,"lat":30123456,"loc_name":"西湖","city_name":"杭州市","alt":12,"time":1772323509,)"
       R"("leave_time":1772330000,"ele":-100,"degree":65})"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.info.toJSONString(), c.json);
  }
  EXPECT_EQ(PXUserLocInfo::infoWithDictionary(*kit::Json::parse(kCases[1].json)), full);
  // Zeros are not sent, so reading them back keeps what a new record has.
  const PXUserLocInfo readBack = PXUserLocInfo::infoWithDictionary(*kit::Json::parse(kCases[0].json));
  EXPECT_EQ(readBack.coordinate(), bare.coordinate());
  EXPECT_EQ(readBack.time, 1772323509);
  EXPECT_EQ(readBack.ele, -100);
}

TEST_F(PXUserLocInfoTest, ReadingToleratesMissingAndMistypedKeys) {
  const PXUserLocInfo info = PXUserLocInfo::infoWithDictionary(*kit::Json::parse(
      R"({"lng":"120500000","lat":30.9,"alt":null,"degree":[1],"loc_name":12,"city_name":{"a":1},)"
      R"("ele":1e12,"unknown":"x"})"));
  EXPECT_EQ(info.lng, 120500000);
  EXPECT_EQ(info.lat, 30);
  EXPECT_EQ(info.alt, 0);
  EXPECT_EQ(info.degree, 0);
  EXPECT_EQ(info.loc_name, "12");
  EXPECT_EQ(info.city_name, "");
  EXPECT_EQ(info.ele, 2147483647);
  EXPECT_EQ(info.time, 1772323509);  // from the new record, not the dictionary

  EXPECT_EQ(PXUserLocInfo::infoWithDictionary(Value("not a dictionary")), PXUserLocInfo());
}

TEST_F(PXUserLocInfoTest, ATextIsANumberOnlyWhenItIsOneWhole) {
  struct Case {
    const char* text;
    std::optional<int32_t> ele;  // none: the field keeps its value
  };
  const Case kCases[] = {{"soon", std::nullopt},  {"12abc", std::nullopt},  {"", std::nullopt},
                         {" ", std::nullopt},     {"1 2", std::nullopt},    {"12", 12},
                         {" -3 ", -3},            {"+7", 7},                {"1.9", 1},
                         {"1e12", 2147483647},    {"inf", std::nullopt},    {"-inf", std::nullopt},
                         {"nan", std::nullopt},   {"Infinity", std::nullopt}, {"+-3", std::nullopt},
                         {"1e999", std::nullopt}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const PXUserLocInfo info = PXUserLocInfo::infoWithDictionary(
        kit::Value{{"ele", c.text}, {"alt", c.text}, {"lat", c.text}});
    const PXUserLocInfo fresh = PXUserLocInfo::infoWithDictionary(kit::Value::dictionary());
    EXPECT_EQ(info.ele, c.ele.value_or(fresh.ele));
    EXPECT_EQ(info.lat, c.ele.value_or(fresh.lat));
    EXPECT_EQ(info.alt, c.ele.value_or(fresh.alt));
  }
}

TEST_F(PXUserLocInfoTest, CoordinateIsTruncatedToMillionths) {
  struct Case {
    kit::LocationCoordinate2D in;
    int32_t lat, lng;
  };
  const Case kCases[] = {
      {{30.1234567, 120.9999999}, 30123456, 120999999},
      {{-0.0000009, -33.8688001}, 0, -33868800},
      {{NAN, 1e10}, 0, 2147483647},
  };
  for (const Case& c : kCases) {
    PXUserLocInfo info;
    info.setCoordinate(c.in);
    EXPECT_EQ(info.lat, c.lat);
    EXPECT_EQ(info.lng, c.lng);
  }
  PXUserLocInfo info;
  info.lat = 30123456;
  info.lng = 120765432;
  EXPECT_EQ(info.coordinate(), (kit::LocationCoordinate2D{30.123456, 120.765432}));
  EXPECT_EQ(info.coordinateMI(), (kit::LocationCoordinate2D{30123456, 120765432}));
}

TEST_F(PXUserLocInfoTest, TimeTexts) {
  PXUserLocInfo info;
  info.leave_time = 0;
  EXPECT_EQ(info.time_hr(), "08:05");
  EXPECT_EQ(info.leave_time_hr(), std::nullopt);
  info.leave_time = 1772323509 + 3600;
  EXPECT_EQ(info.leave_time_hr(), "09:05");

  PXUserBaiduLocInfo baidu;
  EXPECT_EQ(baidu.time_hr(), "08:05:09");
  EXPECT_EQ(baidu.leave_time_hr(), "");
  baidu.leave_time = 1772323509 + 61;
  EXPECT_EQ(baidu.leave_time_hr(), "08:06:10");
}

TEST_F(PXUserLocInfoTest, ConvertsToTheMapSideAndBack) {
  PXUserLocInfo info = PXUserLocInfo::create({39.910638, 116.403681});
  info.alt = 44;
  info.leave_time = 1772330000;
  info.ele = 80;
  info.degree = 30;
  info.loc_name = "天安门";
  info.city_name = "北京市";

  const PXUserBaiduLocInfo baidu = info.toUserBaiduLocInfo();
  EXPECT_NEAR(baidu.lat, 39.916978, 2e-6);
  EXPECT_NEAR(baidu.lng, 116.410053, 2e-6);
  EXPECT_EQ(baidu.address, "");

  const PXUserLocInfo back = baidu.toUserLocInfo();
  EXPECT_NEAR(back.lat, info.lat, 2);
  EXPECT_NEAR(back.lng, info.lng, 2);
  PXUserLocInfo sameApartFromCoordinate = back;
  sameApartFromCoordinate.lat = info.lat;
  sameApartFromCoordinate.lng = info.lng;
  EXPECT_EQ(sameApartFromCoordinate, info);
}

TEST_F(PXUserLocInfoTest, BaiduRecordRowsAndHistory) {
  const PXUserBaiduLocInfo row = PXUserBaiduLocInfo::infoWithDictionary(*kit::Json::parse(
      R"({"lng":116.41,"lat":"39.92","loc_name":"故宫","address":"景山前街4号","time":1700000000.5})"));
  EXPECT_EQ(row.coordinate(), (kit::LocationCoordinate2D{39.92, 116.41}));
  EXPECT_EQ(row.time, 1700000000);
  EXPECT_EQ(row.city_name, "");
  EXPECT_EQ(PXUserBaiduLocInfo::infoWithDictionary(row.toDictionary()), row);

  env.clock().jumpBy(kit::milliseconds(250));
  EXPECT_EQ(kit::Json::write(row.toHistoryLocInfoDictionary()),
            R"({"lng":116.41,"lat":39.92,"loc_name":"故宫","city_name":"","address":"景山前街4号",)"
            R"("time":1772323509.25})");
}

}  // namespace
