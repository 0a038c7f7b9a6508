#include "ui/alerts/PXFastServiceAlertView.h"

#include <gtest/gtest.h>

#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "testsupport/screen/PXScreenTest.h"

namespace {

using namespace std::chrono_literals;

class PXFastServiceAlertViewTest : public PXScreenTest {
 protected:
  PXFastServiceAlertView& toast() { return PXFastServiceAlertView::sharedInstance(); }
};

TEST_F(PXFastServiceAlertViewTest, ShowsPaddedTextForItsLengthThenFades) {
  toast().alertWithCustomizeString("abc");
  EXPECT_EQ(toast().visibleText(), "  abc  ");
  env().fastForwardBy(919ms);
  EXPECT_EQ(toast().visibleText(), "  abc  ");
  env().fastForwardBy(1ms);  // 0.5 + 0.06 x 7 characters
  EXPECT_EQ(toast().visibleText(), "");
  EXPECT_FALSE(toast().window()->isHidden());  // fading
  env().fastForwardBy(kit::seconds(PXFastServiceAlertView::kFadeDuration));
  EXPECT_TRUE(toast().window()->isHidden());
}

TEST_F(PXFastServiceAlertViewTest, DisplayTimeCountsCharactersAndStopsAtFiveSeconds) {
  EXPECT_DOUBLE_EQ(PXFastServiceAlertView::displayDuration("  abc  "), 0.92);
  EXPECT_DOUBLE_EQ(PXFastServiceAlertView::displayDuration("  网络  "), 0.5 + 0.06 * 6);
  EXPECT_DOUBLE_EQ(PXFastServiceAlertView::displayDuration(std::string(100, 'x')), 5);
}

TEST_F(PXFastServiceAlertViewTest, NewToastReplacesTheShownOneAndRestartsItsTime) {
  toast().alertWithNetworkError();
  env().fastForwardBy(500ms);
  toast().alertWithNetworkTimeoutError();
  EXPECT_EQ(toast().visibleText(), "  加载超时，请稍后重试！  ");
  // 15 characters: 1.4 s from the second toast, well past the first one's end.
  env().fastForwardBy(1390ms);
  EXPECT_EQ(toast().visibleText(), "  加载超时，请稍后重试！  ");
  env().fastForwardBy(10ms);
  EXPECT_EQ(toast().visibleText(), "");
}

TEST_F(PXFastServiceAlertViewTest, AppUnderTheToastStaysUsable) {
  int taps = 0;
  auto* button = window().addSubview(std::make_unique<kit::Control>());
  button->setFrame({0, 380, 320, 100});  // under the toast's box
  button->addAction(kit::ControlEvent::kTouchUpInside, [&](kit::Control&) { ++taps; });
  PXFastServiceAlertView::show("已保存");
  EXPECT_TRUE(tap(button));
  EXPECT_EQ(taps, 1);
}

TEST_F(PXFastServiceAlertViewTest, LooksLikeTheGolden) {
  toast().alertWithNetworkError();
  const kit::testing::GoldenResult result = kit::testing::matchesGolden(screenshot(), "ui/toast");
  EXPECT_TRUE(result) << result.message;
}

}  // namespace
