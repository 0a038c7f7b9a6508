#include "ui/views/PXTextCircleView.h"

#include <gtest/gtest.h>

#include "kit/testing/TestEnvironment.h"

namespace {

TEST(PXTextCircleViewTest, SizesItsFontToTheCircle) {
  kit::testing::TestEnvironment env;
  const kit::Font base = kit::Font::boldSystem(100);
  const double ratio = base.lineHeight() / base.pointSize();
  const kit::Rect circle{0, 0, 35, 35};

  PXTextCircleView one;
  one.setText("王");
  std::vector<PXTextCircleView::Line> lines = one.linesForRect(circle);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_DOUBLE_EQ(lines[0].font.pointSize(), 0.6 * 35 * 0.8 * ratio);

  PXTextCircleView three;
  three.setText("欧阳娜");
  lines = three.linesForRect(circle);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "欧阳");
  EXPECT_EQ(lines[1].text, "娜");
  EXPECT_DOUBLE_EQ(lines[0].font.pointSize(), 0.5 * 35 * ratio / 2);
  EXPECT_EQ(lines[1].font, lines[0].font);
  EXPECT_GT(lines[1].rect.y, lines[0].rect.y);

  PXTextCircleView five(circle, "abcde");  // autoWrap off
  lines = five.linesForRect(circle);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_DOUBLE_EQ(lines[0].font.pointSize(), 0.6 * 35 * ratio / 5);
}

TEST(PXTextCircleViewTest, FirstBackgroundColourBecomesTheCircle) {
  kit::testing::TestEnvironment env;
  PXTextCircleView view;
  view.setBackgroundColor(kit::Color::red());
  view.setBackgroundColor(kit::Color::blue());  // a highlighted cell's colour
  EXPECT_EQ(view.circleColor(), kit::Color::red());
  EXPECT_EQ(view.backgroundColor(), kit::Color::clear());
  view.setCircleColor(kit::Color::green());
  EXPECT_EQ(view.circleColor(), kit::Color::green());
}

}  // namespace
