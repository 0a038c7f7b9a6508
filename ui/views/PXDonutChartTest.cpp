#include "ui/views/PXDonutChart.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t kGreen = 0xFF43C68D;
constexpr uint32_t kRed = 0xFFFF5858;

// The colour on the ring at the top, right, bottom and left.
std::vector<uint32_t> ringColours(const kit::Image& image) {
  const kit::Bitmap* bitmap = image.bitmap();
  const int w = bitmap->width;
  const int h = bitmap->height;
  const int inset = 4;  // inside an 8-pixel ring
  return {bitmap->straightPixel(w / 2, inset), bitmap->straightPixel(w - 1 - inset, h / 2),
          bitmap->straightPixel(w / 2, h - 1 - inset), bitmap->straightPixel(inset, h / 2)};
}

TEST(PXDonutChartTest, SharesFollowTheValuesClockwiseFromTheTop) {
  struct Case {
    double first;
    double second;
    std::vector<uint32_t> colours;  // top, right, bottom, left
  };
  const Case kCases[] = {
      {12, 0, {kGreen, kGreen, kGreen, kGreen}},
      {0, 12, {kRed, kRed, kRed, kRed}},
      {5, 7, {kGreen, kGreen, kRed, kRed}},
      {-3, 15, {kRed, kRed, kRed, kRed}},   // a negative value counts as 0
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.first);
    const kit::Image image = PXDonutChart::image(
        8, {{c.first, kit::Color::fromARGB(kGreen)}, {c.second, kit::Color::fromARGB(kRed)}}, {40, 40}, 1);
    ASSERT_TRUE(image.bitmap());
    const std::vector<uint32_t> colours = ringColours(image);
    EXPECT_EQ(colours, c.colours);
    EXPECT_EQ(image.bitmap()->straightPixel(20, 20) >> 24, 0u) << "the centre stays clear";
  }
  const kit::Image empty = PXDonutChart::image(8, {}, {40, 40}, 2);
  ASSERT_TRUE(empty.bitmap());
  EXPECT_EQ(empty.bitmap()->width, 80);
  EXPECT_EQ(empty.bitmap()->straightPixel(40, 4) >> 24, 0u);
}

}  // namespace
