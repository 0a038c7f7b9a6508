#include "core/net/PXViolationRebinder.h"

#include <gtest/gtest.h>

#include "kit/base/Json.h"

namespace {

TEST(PXViolationRebinderTest, OnlyAWholeNumberOtherThanMinusOneIsAViolationID) {
  struct Case {
    kit::Value car;
    std::optional<int64_t> expected;
  };
  const Case cases[] = {
      {kit::Value{{"vio_id", 7}}, 7},
      {kit::Value{{"vio_id", " 12 "}}, 12},
      {kit::Value{{"vio_id", -1}}, std::nullopt},
      {kit::Value{{"vio_id", "-1"}}, std::nullopt},
      {kit::Value{{"vio_id", "12abc"}}, std::nullopt},
      {kit::Value{{"vio_id", 1.5}}, std::nullopt},
      {kit::Value{{"car_no", "苏A1"}}, std::nullopt},
      {kit::Value("7"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kit::Json::write(c.car));
    EXPECT_EQ(PXViolationRebinder::violationID(c.car), c.expected);
  }
}

}  // namespace
