#include "ui/share/PXSettingShareAlertView.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Label.h"
#include "kit/services/testing/FakeQQClient.h"
#include "kit/services/testing/FakeWechatClient.h"
#include "kit/services/testing/FakeWeiboClient.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "kit/testing/ViewTreeDump.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/share/PXWechatOpenMaskAlertView.h"

namespace {

class RecordingShareDelegate : public PXSettingShareAlertViewDelegate, public PXWechatOpenMaskAlertViewDelegate {
 public:
  void shareWithType(unsigned type) override { types.push_back(type); }
  void confirm2WechatOpen() override { ++wechatOpenings; }

  std::vector<unsigned> types;
  int wechatOpenings = 0;
  kit::WeakPtrFactory<RecordingShareDelegate> weakFactory{this};
};

class PXSettingShareAlertViewTest : public PXScreenTest {
 protected:
  PXSettingShareAlertViewTest()
      : wechat_(kit::testing::FakeWechatClient::install()),
        qq_(kit::testing::FakeQQClient::install()),
        weibo_(kit::testing::FakeWeiboClient::install()) {}

  std::unique_ptr<PXSettingShareAlertView> showSheet(bool wechat, bool qq, bool weibo) {
    wechat_.setInstalled(wechat);
    qq_.setInstalled(qq);
    weibo_.setInstalled(weibo);
    auto sheet = std::make_unique<PXSettingShareAlertView>();
    sheet->delegate = recorder_.weakFactory.weakPtr();
    sheet->show();
    env().runUntilIdle();
    return sheet;
  }

  kit::testing::FakeWechatClient& wechat_;
  kit::testing::FakeQQClient& qq_;
  kit::testing::FakeWeiboClient& weibo_;
  RecordingShareDelegate recorder_;
};

TEST_F(PXSettingShareAlertViewTest, OffersTheUsablePlatformsInTwoRows) {
  struct Case {
    const char* name;
    bool wechat, qq, weibo;
    double panelHeight;
    std::vector<std::pair<int, kit::Point>> buttons;  // tag, origin
  };
  const Case kCases[] = {
      {"all", true, true, true, 254, {{101, {45, 52}}, {102, {155, 52}}, {103, {45, 153}}, {104, {155, 153}}}},
      {"QQ and Weibo", false, true, true, 153, {{103, {45, 52}}, {104, {155, 52}}}},
      {"Weibo", false, false, true, 153, {{104, {45, 52}}}},
      {"WeChat", true, false, false, 254, {{101, {45, 52}}, {102, {155, 52}}}},
      {"none", false, false, false, 153, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<PXSettingShareAlertView> sheet = showSheet(c.wechat, c.qq, c.weibo);
    kit::View* panel = sheet->backgroundView();
    EXPECT_EQ(panel->frame(), (kit::Rect{34, (568 - c.panelHeight) / 2 - 50, 252, c.panelHeight}));
    std::vector<std::pair<int, kit::Point>> buttons;
    for (const auto& view : panel->subviews()) {
      if (auto* button = dynamic_cast<kit::Button*>(view.get())) {
        buttons.emplace_back(button->tag(), button->frame().origin());
      }
    }
    EXPECT_EQ(buttons, c.buttons);
  }
}

TEST_F(PXSettingShareAlertViewTest, LooksLikeTheGolden) {
  std::unique_ptr<PXSettingShareAlertView> sheet = showSheet(true, true, true);
  EXPECT_EQ(sheet->window()->windowLevel(), kit::Window::kLevelAlert + 2);
  kit::testing::GoldenResult tree =
      kit::testing::matchesGoldenText(kit::testing::dumpViewTree(*sheet->window()), "ui/share_sheet");
  EXPECT_TRUE(tree) << tree.message;
  kit::testing::GoldenResult picture = kit::testing::matchesGolden(screenshot(), "ui/share_sheet");
  EXPECT_TRUE(picture) << picture.message;
}

TEST_F(PXSettingShareAlertViewTest, ATargetReportsItsTypeAndHidesTheSheet) {
  for (int tag : {101, 102, 103, 104}) {
    SCOPED_TRACE(tag);
    std::unique_ptr<PXSettingShareAlertView> sheet = showSheet(true, true, true);
    ASSERT_TRUE(tap(sheet->backgroundView()->viewWithTag(tag)));
    EXPECT_EQ(recorder_.types.back(), static_cast<unsigned>(tag - 100));
    EXPECT_TRUE(sheet->window()->isHidden());
    EXPECT_FALSE(sheet->delegate);
  }
  EXPECT_EQ(recorder_.types.size(), 4u);
}

TEST_F(PXSettingShareAlertViewTest, ATapOutsideThePanelOrADelegateThatDoesNotListenOnlyHides) {
  std::unique_ptr<PXSettingShareAlertView> sheet = showSheet(true, true, true);
  // The panel's title and the room between its targets are the panel's own.
  kit::View* panel = sheet->backgroundView();
  const kit::Rect frame = panel->convertRectToView(panel->bounds(), nullptr);
  kit::testing::tapAt(kit::testing::screenCenterOf(*kit::testing::findViewWithText(panel, "分享给朋友")));
  kit::testing::tapAt({frame.midX(), frame.maxY() - 5});
  env().runUntilIdle();
  EXPECT_FALSE(sheet->window()->isHidden());
  kit::testing::tapAt({20, 540});  // the dimmed area below the panel
  env().runUntilIdle();
  EXPECT_TRUE(sheet->window()->isHidden());
  EXPECT_FALSE(sheet->delegate);

  struct Silent : PXSettingShareAlertViewDelegate {} silent;  // answers nothing
  kit::WeakPtrFactory<PXSettingShareAlertViewDelegate> silentFactory(&silent);
  sheet = showSheet(true, true, true);
  sheet->delegate = silentFactory.weakPtr();
  ASSERT_TRUE(tap(sheet->backgroundView()->viewWithTag(103)));
  EXPECT_TRUE(sheet->window()->isHidden());
  EXPECT_TRUE(recorder_.types.empty());
}

TEST_F(PXSettingShareAlertViewTest, TheWechatPromptOpensWechatOnlyFromItsButton) {
  auto prompt = std::make_unique<PXWechatOpenMaskAlertView>();
  EXPECT_TRUE(prompt->window()->isHidden());
  prompt->delegate = recorder_.weakFactory.weakPtr();
  prompt->show();
  env().runUntilIdle();
  EXPECT_EQ(prompt->window()->windowLevel(), kit::Window::kLevelAlert);
  EXPECT_EQ(prompt->backgroundView()->frame(), (kit::Rect{25, 66.5, 270, 415}));
  EXPECT_EQ(prompt->wechatButton()->currentTitle(), "前往微信");
  EXPECT_EQ(prompt->qrcodeImageView()->image().size(), (kit::Size{270, 415}));

  kit::testing::tapAt({160, 200});  // on the picture, outside the button: the prompt's own
  env().runUntilIdle();
  EXPECT_FALSE(prompt->window()->isHidden());
  kit::testing::tapAt({10, 20});  // the dimmed area
  env().runUntilIdle();
  EXPECT_TRUE(prompt->window()->isHidden());
  EXPECT_EQ(recorder_.wechatOpenings, 0);

  prompt->delegate = recorder_.weakFactory.weakPtr();
  prompt->show();
  ASSERT_TRUE(tap(prompt->wechatButton()));
  EXPECT_EQ(recorder_.wechatOpenings, 1);
  EXPECT_TRUE(prompt->window()->isHidden());
  EXPECT_FALSE(prompt->delegate);
}

}  // namespace
