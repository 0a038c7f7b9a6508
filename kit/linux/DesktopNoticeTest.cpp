#include "kit/linux/DesktopNotice.h"

#include <gtest/gtest.h>

#include <optional>

#include "kit/gui/Image.h"

namespace kit {
namespace {

// The window holds the whole text in the app's own fonts; a text those fonts
// cannot draw gets no window, which would show boxes for the characters.
TEST(DesktopNoticeTest, TheWindowHoldsTheTextItsFontsCanDraw) {
  const DesktopNotice notice{"Tollan", "Tollan 已在运行。如果它没有响应，请先关闭它，再重新打开。", "tollan"};
  const std::optional<DesktopNoticeLayout> layout = DesktopNoticeLayout::of(notice);
  ASSERT_TRUE(layout.has_value());
  // Two lines at least, the title above, the button under the text.
  EXPECT_GT(layout->text.height, 30);
  EXPECT_LE(layout->title.maxY(), layout->text.y);
  EXPECT_LE(layout->text.maxY(), layout->button.y);
  EXPECT_EQ(layout->button.maxY(), layout->size.height);
  const Image picture = layout->draw(notice, 2);
  ASSERT_NE(picture.bitmap(), nullptr);
  EXPECT_EQ(picture.pixelWidth(), static_cast<int>(layout->size.width * 2));

  for (const DesktopNotice& undrawable : {DesktopNotice{"Tollan", "\xCD\xB8 runs", "tollan"},
                                          DesktopNotice{"\xCD\xB8", "runs", "tollan"}}) {
    SCOPED_TRACE(undrawable.title + " " + undrawable.text);
    EXPECT_FALSE(DesktopNoticeLayout::of(undrawable).has_value());
  }
}

}  // namespace
}  // namespace kit
