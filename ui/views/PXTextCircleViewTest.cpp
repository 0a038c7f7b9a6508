#include "ui/views/PXTextCircleView.h"

#include <gtest/gtest.h>

#include "kit/testing/TestEnvironment.h"
#include "kit/testing/GoldenImage.h"
#include "kit/gui/Renderer.h"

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
namespace {

// The watcher list's and the trip cards' circles: a long name's two lines both inside the
// circle, one under the other around its middle.
TEST(PXTextCircleViewTest, TwoLinesSitInsideTheCircleAroundItsMiddle) {
  kit::testing::TestEnvironment env;
  const kit::Rect circle{0, 0, 40, 40};
  for (const char* text : {"李阿姨", "TOM", "欧阳娜娜"}) {
    SCOPED_TRACE(text);
    PXTextCircleView view;
    view.setText(text);
    const std::vector<PXTextCircleView::Line> lines = view.linesForRect(circle);
    ASSERT_EQ(lines.size(), 2u);
    const double glyph = lines[0].font.pointSize();
    const double top = lines[0].rect.midY() - glyph / 2;
    const double bottom = lines[1].rect.midY() + glyph / 2;
    EXPECT_GE(lines[1].rect.midY() - lines[0].rect.midY(), glyph);
    EXPECT_GT(top, 0);
    EXPECT_LT(bottom, circle.height);
    EXPECT_NEAR((top + bottom) / 2, circle.midY(), 0.5);
  }

  kit::View row(kit::Rect{0, 0, 152, 40});
  row.setBackgroundColor(kit::Color::white());
  const char* texts[] = {"李阿姨", "TOM", "欧阳娜娜"};
  for (int i = 0; i < 3; ++i) {
    auto view = std::make_unique<PXTextCircleView>();
    view->setFrame({4.0 + 50 * i, 0, 40, 40});
    view->setText(texts[i]);
    view->setCircleColor(kit::Color::fromARGB(0xFF5897D5));
    view->setTextColor(kit::Color::white());
    row.addSubview(std::move(view));
  }
  const kit::testing::GoldenResult golden =
      kit::testing::matchesGolden(kit::Renderer::renderToImage(row, 2), "ui/text_circles");
  EXPECT_TRUE(golden) << golden.message;
}

}  // namespace
