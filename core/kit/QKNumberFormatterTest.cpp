#include <gtest/gtest.h>

#include "core/kit/QKNumber.h"
#include "core/kit/QKNumberFormatter.h"

TEST(QKNumberFormatterTest, FileSizeTextsDropRemaindersAndStopAtTera) {
  struct Case {
    int64_t bytes;
    bool binary;
    const char* expected;
  };
  const Case kCases[] = {
      {0, false, "0 B"},
      {512, true, "512 B"},
      {1023, true, "1023 B"},
      {1024, true, "1 kB"},
      {1536, true, "1 kB"},
      {1536, false, "1 kB"},
      {999999, false, "999 kB"},
      {1000000, false, "1 MB"},
      {int64_t{3} << 30, true, "3 GB"},
      {int64_t{2} << 50, true, "2048 TB"},
      {-5, true, "-5 B"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(QKNumberFormatter::qk_formatedFileSizeStringWithBytes(c.bytes, c.binary), c.expected);
  }
}

TEST(QKNumberFormatterTest, SignificantDigitsRoundToTheMaximumAndPadToTheMinimum) {
  struct Case {
    int minimum;
    int maximum;
    float value;
    const char* expected;
  };
  const Case kCases[] = {
      {1, 3, 3.14159f, "3.14"}, {1, 3, 1234.5f, "1230"}, {1, 3, 0.000123456f, "0.000123"},
      {1, 3, 2.5f, "2.5"},      {3, 5, 2.5f, "2.50"},    {3, 3, 0.0f, "0.00"},
      {1, 2, -0.996f, "-1"},    {1, 6, 100.0f, "100"},   {2, 4, 99.995f, "100"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(QKNumberFormatter::qk_significantFormatterWithMinimumDigits(c.minimum, c.maximum)
                  .qk_stringFromFloat(c.value),
              c.expected);
  }
}

TEST(QKNumberTest, RandomNumbersStayBelowTheirBound) {
  bool seen[6] = {};
  bool seenBool[2] = {};
  for (int i = 0; i < 600; ++i) {
    EXPECT_EQ(QKNumber::qk_randomInt(1), 0u);
    const uint32_t r = QKNumber::qk_randomInt(6);
    ASSERT_LT(r, 6u);
    seen[r] = true;
    seenBool[QKNumber::qk_randomBool()] = true;
  }
  for (bool s : seen) EXPECT_TRUE(s);  // 600 draws miss a face with odds below 1e-40.
  EXPECT_TRUE(seenBool[0] && seenBool[1]);
}
