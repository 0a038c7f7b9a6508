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
  const std::string text(36, 'x');  // 40 characters padded: 0.5 + 0.06 x 40 = 2.9 s
  toast().alertWithCustomizeString(text);
  EXPECT_EQ(toast().visibleText(), "  " + text + "  ");
  env().fastForwardBy(2899ms);
  EXPECT_EQ(toast().visibleText(), "  " + text + "  ");
  env().fastForwardBy(1ms);
  EXPECT_EQ(toast().visibleText(), "");
  EXPECT_FALSE(toast().window()->isHidden());  // fading
  env().fastForwardBy(kit::seconds(PXFastServiceAlertView::kFadeDuration));
  EXPECT_TRUE(toast().window()->isHidden());
}

// Long enough to read: a short text stays two seconds, a long one up to five.
TEST_F(PXFastServiceAlertViewTest, DisplayTimeCountsCharactersBetweenTwoAndFiveSeconds) {
  EXPECT_DOUBLE_EQ(PXFastServiceAlertView::displayDuration("  abc  "), 2);
  EXPECT_DOUBLE_EQ(PXFastServiceAlertView::displayDuration("  暗号对接成功  "), 2);
  EXPECT_DOUBLE_EQ(PXFastServiceAlertView::displayDuration(std::string(30, 'x')), 0.5 + 0.06 * 30);
  EXPECT_DOUBLE_EQ(PXFastServiceAlertView::displayDuration(std::string(100, 'x')), 5);
}

TEST_F(PXFastServiceAlertViewTest, NewToastReplacesTheShownOneAndRestartsItsTime) {
  toast().alertWithNetworkError();
  env().fastForwardBy(500ms);
  toast().alertWithNetworkTimeoutError();
  EXPECT_EQ(toast().visibleText(), "  加载超时，请稍后重试！  ");
  // 2 s from the second toast, well past the first one's end.
  env().fastForwardBy(1990ms);
  EXPECT_EQ(toast().visibleText(), "  加载超时，请稍后重试！  ");
  env().fastForwardBy(10ms);
  EXPECT_EQ(toast().visibleText(), "");
}

// Notices of one story each wait for the one before them to have its time;
// one shown again restarts, and a toast shown meanwhile delays the rest.
TEST_F(PXFastServiceAlertViewTest, NoticesShownInTurnEachGetTheirTime) {
  toast().showInTurn("无法录音取证");
  env().fastForwardBy(300ms);
  toast().showInTurn("报警信息暂未送达，正在重试");
  toast().showInTurn("报警信息暂未送达，正在重试");  // already waiting: once
  EXPECT_EQ(toast().visibleText(), "  无法录音取证  ");
  env().fastForwardBy(1690ms);
  EXPECT_EQ(toast().visibleText(), "  无法录音取证  ");
  env().fastForwardBy(10ms);
  EXPECT_EQ(toast().visibleText(), "  报警信息暂未送达，正在重试  ");
  toast().showInTurn("报警信息暂未送达，正在重试");  // on screen: its time starts again
  PXFastServiceAlertView::show("已保存");  // not in turn: replaces at once
  toast().showInTurn("报警成功");
  EXPECT_EQ(toast().visibleText(), "  已保存  ");
  env().fastForwardBy(2s);
  EXPECT_EQ(toast().visibleText(), "  报警成功  ");
  env().fastForwardBy(2s);
  EXPECT_EQ(toast().visibleText(), "");
}

// A notice held by a condition stays while the condition holds: what else is
// told gets its time, then the held one comes back; taken back, it goes at once.
TEST_F(PXFastServiceAlertViewTest, AHeldNoticeStaysWhileItsConditionHoldsAndGoesWhenWithdrawn) {
  bool holds = true;
  toast().showWhile("存不下", [&] { return holds; });
  EXPECT_EQ(toast().visibleText(), "  存不下  ");
  env().fastForwardBy(10s);
  EXPECT_EQ(toast().visibleText(), "  存不下  ");
  toast().showInTurn("短信发送失败");
  env().fastForwardBy(2s);
  EXPECT_EQ(toast().visibleText(), "  短信发送失败  ");
  env().fastForwardBy(2s);
  EXPECT_EQ(toast().visibleText(), "  存不下  ");
  PXFastServiceAlertView::show("已保存");  // replaces it for its own time
  env().fastForwardBy(2s);
  EXPECT_EQ(toast().visibleText(), "  存不下  ");

  toast().withdraw("存不下");
  EXPECT_EQ(toast().visibleText(), "");
  env().fastForwardBy(10s);
  EXPECT_EQ(toast().visibleText(), "");

  // A condition that stops holding ends it when its time is over.
  toast().showWhile("存不下", [&] { return holds; });
  holds = false;
  env().fastForwardBy(2s);
  EXPECT_EQ(toast().visibleText(), "");
}

// A text too long for one line is wrapped: the box lies within the window
// and its label holds every line, so nothing is cut at either edge.
TEST_F(PXFastServiceAlertViewTest, ALongTextIsWrappedWholeWithinTheWindow) {
  const kit::Rect screen = window().bounds();
  const std::string kTexts[] = {"已保存", "退出保护模式的请求未能存入手机，送达前请勿关闭应用", std::string(120, 'x'),
                                "报警信息未能存入手机，送达前请勿关闭应用，请保持网络畅通，稍后将自动重试"};
  for (const std::string& text : kTexts) {
    SCOPED_TRACE(text);
    toast().alertWithCustomizeString(text);
    ASSERT_EQ(toast().window()->subviews().size(), 1u);
    const kit::View& box = *toast().window()->subviews().front();
    const kit::Rect frame = box.frame();
    EXPECT_GE(frame.x, 0);
    EXPECT_LE(frame.x + frame.width, screen.width);
    ASSERT_EQ(box.subviews().size(), 1u);
    const auto* label = dynamic_cast<const kit::Label*>(box.subviews().front().get());
    ASSERT_NE(label, nullptr);
    const kit::Rect inBox = label->frame();
    EXPECT_GE(inBox.x, 0);
    EXPECT_LE(inBox.x + inBox.width, frame.width);
    // Laid out at its own width with no limit of lines, the text needs no more room.
    kit::Label whole;
    whole.setFont(label->font());
    whole.setText(label->text());
    whole.setNumberOfLines(0);
    const kit::Size needed = whole.sizeThatFits({inBox.width, 0});
    EXPECT_LE(needed.width, inBox.width);
    EXPECT_LE(needed.height, inBox.height);
  }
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
