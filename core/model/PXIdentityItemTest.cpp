#include "core/model/PXIdentityItem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

TEST(PXIdentityItemTest, AllowancesBeyond32BitsStandAtTheLargestAndZeroOrNoneAtTheDefault) {
  struct Case {
    const char* reply;
    int32_t trial;
    int32_t daily;
  };
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  const Case kCases[] = {
      {R"({"max_times":5,"verified_max_times":"10"})", 5, 10},
      {R"({"max_times":0})", PXIdentityItem::kDefaultAllowance, PXIdentityItem::kDefaultAllowance},
      {R"({"max_times":1e12,"verified_max_times":"99999999999"})", kMax, kMax},
      {R"({"max_times":-1e12,"verified_max_times":2.9})", kMin, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reply);
    std::optional<PXIdentityItem> item = PXJSONModel::fromJSONString<PXIdentityItem>(c.reply);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->trialAllowance(), c.trial);
    EXPECT_EQ(item->dailyAllowance(), c.daily);
  }
}

}  // namespace
