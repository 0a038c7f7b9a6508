#include "reports/PXFormatNumber.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(PXFormatNumberTest, GroupsDigitsByThreeFromTheRight) {
  const std::pair<int32_t, const char*> kCases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {1234567, "1,234,567"},
      {-1234, "-1,234"},
      {-999, "-999"},
      {std::numeric_limits<int32_t>::min(), "-2,147,483,648"},
      {std::numeric_limits<int32_t>::max(), "2,147,483,647"},
  };
  for (const auto& [value, text] : kCases) EXPECT_EQ(PXFormatNumber(value), text) << value;
}

}  // namespace
