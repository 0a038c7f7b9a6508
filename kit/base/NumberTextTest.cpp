#include <gtest/gtest.h>

#include "kit/base/NumberText.h"

namespace kit {
namespace {

TEST(NumberTextTest, AWholeTextIsANumberOnlyWhenFiniteWithOneSign) {
  struct Case {
    const char* text;
    std::optional<double> number;
  };
  const Case kCases[] = {
      {"12", 12},
      {"-3.5", -3.5},
      {"+3", 3},
      {".5", 0.5},
      {"1e3", 1000},
      {"2E-2", 0.02},
      {"1e-999", 0},
      {"0.000e99999", 0},
      {"+-3", std::nullopt},
      {"-+3", std::nullopt},
      {"--3", std::nullopt},
      {"nan", std::nullopt},
      {"NaN", std::nullopt},
      {"inf", std::nullopt},
      {"-inf", std::nullopt},
      {"Infinity", std::nullopt},
      {"1e999", std::nullopt},
      {"-1e309", std::nullopt},
      {"0.5e400", std::nullopt},
      {".5e400", std::nullopt},
      {"0.9e309", std::nullopt},
      {"-0.5e400", std::nullopt},
      {"1000e-400", 0},
      {"0.01e-330", 0},
      {" 12", std::nullopt},
      {"12 ", std::nullopt},
      {"12abc", std::nullopt},
      {"0x1A", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"1e", std::nullopt},
      {"1,5", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(finiteNumberOfText(c.text), c.number);
  }
}

}  // namespace
}  // namespace kit
