#include "travel/PXSendCodeMaskAlertView.h"

#include <gtest/gtest.h>

#include "core/storage/PXLiteStorage.h"
#include "kit/gui/Application.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Touch.h"
#include "kit/services/testing/FakeWechatClient.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "kit/testing/PixelCompare.h"
#include "testsupport/screen/PXScreenTest.h"

namespace {

// The part of `view`'s picture that is not transparent, in window coordinates
// (the picture fills the view).
kit::Rect drawnBounds(const kit::ImageView& view) {
  const kit::Bitmap& bitmap = *view.image().bitmap();
  int left = bitmap.width, top = bitmap.height, right = -1, bottom = -1;
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      if ((bitmap.straightPixel(x, y) >> 24) < 0x20) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  const kit::Rect frame = view.convertRectToView(view.bounds(), nullptr);
  const double sx = frame.width / bitmap.width, sy = frame.height / bitmap.height;
  return {frame.x + left * sx, frame.y + top * sy, (right + 1 - left) * sx, (bottom + 1 - top) * sy};
}

class RecordingSheetOwner : public PXSendCodeMaskViewDelegate {
 public:
  void sendMaskAlertViewClickedButtonAtIndex(PXSendCodeMaskAlertView&, long index, const std::string& code) override {
    answers.emplace_back(index, code);
  }
  std::vector<std::pair<long, std::string>> answers;
  kit::WeakPtrFactory<PXSendCodeMaskViewDelegate> weak{this};
};

class PXSendCodeMaskAlertViewTest : public PXScreenTest {
 protected:
  // The sheet shows the signed-in person's own code.
  PXSendCodeMaskAlertViewTest() {
    PXLiteStorage::sharedInstance().setToken("t-L1001");
    PXLiteStorage::sharedInstance().setUser_id("L1001");
  }
  std::unique_ptr<PXSendCodeMaskAlertView> showSheet() {
    auto sheet = std::make_unique<PXSendCodeMaskAlertView>();
    sheet->delegate = owner_.weak.weakPtr();
    sheet->show();
    env().runUntilIdle();
    return sheet;
  }
  void waitForAnswer(PXSendCodeMaskAlertView& sheet) {
    ASSERT_TRUE(env().runUntil([&] { return !sheet.isFetchingCode(); }));
  }
  RecordingSheetOwner owner_;
};

TEST_F(PXSendCodeMaskAlertViewTest, InvitesOnlyWithARealCode) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    std::string reply;
    std::string shownAfter;
    bool canInvite;
  };
  const Case kCases[] = {
      {"stored code, answer replaces it", "AAA111", R"({"error":0,"message":"","data":{"signal":"BBB222"}})", "BBB222", true},
      {"stored code, answer without signal", "AAA111", R"({"error":0,"message":"","data":{}})", "AAA111", true},
      {"no stored code, answer gives one", std::nullopt, R"({"error":0,"message":"","data":{"signal":123456}})", "123456", true},
      {"no stored code, blank answer", std::nullopt, R"({"error":0,"message":"","data":{"signal":"  "}})", "000000", false},
      {"no stored code, data not a dictionary", std::nullopt, R"({"error":0,"message":"","data":[1]})", "000000", false},
      {"no stored code, server error", std::nullopt, R"({"error":500,"message":"x","data":{}})", "000000", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    owner_.answers.clear();
    PXLiteStorage::sharedInstance().setSignal(c.stored);
    server().reply("guardian/signal", c.reply);
    std::unique_ptr<PXSendCodeMaskAlertView> sheet = showSheet();
    EXPECT_EQ(sheet->window()->windowLevel(), kit::Window::kLevelAlert + 2);
    waitForAnswer(*sheet);
    EXPECT_EQ(sheet->secretCodeLabel()->text(), c.shownAfter);
    tap(sheet->inviteButton(PXSendCodeMaskAlertView::kSmsTag));
    if (c.canInvite) {
      ASSERT_EQ(owner_.answers.size(), 1u);
      EXPECT_EQ(owner_.answers[0], std::make_pair(3L, c.shownAfter));
      EXPECT_FALSE(sheet->isShown());
    } else {
      // The button is disabled: the tap reaches the background, which only closes the sheet.
      EXPECT_FALSE(sheet->inviteButton(PXSendCodeMaskAlertView::kSmsTag)->isEnabled());
      for (const auto& answer : owner_.answers) EXPECT_EQ(answer.first, 0);
    }
  }
}

// WeChat takes an invitation only where its client is installed; QQ is
// offered always and says itself when it is missing.
TEST_F(PXSendCodeMaskAlertViewTest, WechatIsOfferedOnlyWithItsClient) {
  PXLiteStorage::sharedInstance().setSignal(std::string("AAA111"));
  kit::testing::FakeWechatClient& wechat = kit::testing::FakeWechatClient::install();
  wechat.setInstalled(false);
  std::unique_ptr<PXSendCodeMaskAlertView> without = showSheet();
  ASSERT_EQ(without->inviteButtons().size(), 2u);
  EXPECT_EQ(without->inviteButton(PXSendCodeMaskAlertView::kWechatTag), nullptr);
  EXPECT_NE(without->inviteButton(PXSendCodeMaskAlertView::kQQTag), nullptr);
  tap(without->inviteButton(PXSendCodeMaskAlertView::kSmsTag));
  ASSERT_EQ(owner_.answers.size(), 1u);
  EXPECT_EQ(owner_.answers[0].first, 3L);
  const double shorter = without->backgroundView()->frame().height;

  wechat.setInstalled(true);
  std::unique_ptr<PXSendCodeMaskAlertView> with = showSheet();
  ASSERT_EQ(with->inviteButtons().size(), 3u);
  EXPECT_GT(with->backgroundView()->frame().height, shorter);
  tap(with->inviteButton(PXSendCodeMaskAlertView::kWechatTag));
  ASSERT_EQ(owner_.answers.size(), 2u);
  EXPECT_EQ(owner_.answers[1].first, 1L);
}

TEST_F(PXSendCodeMaskAlertViewTest, ButtonsStartPaleGreyAndAPressLeftOutsideLeavesThemLighter) {
  PXLiteStorage::sharedInstance().setSignal(std::string("AAA111"));
  kit::testing::FakeWechatClient::install().setInstalled(true);
  std::unique_ptr<PXSendCodeMaskAlertView> sheet = showSheet();
  const kit::Color start = kit::Color::fromARGB(0x99E5E5E5);
  EXPECT_EQ(sheet->inviteButton(PXSendCodeMaskAlertView::kWechatTag)->backgroundColor(), start);
  EXPECT_EQ(sheet->inviteButton(PXSendCodeMaskAlertView::kSmsTag)->backgroundColor(), start);
  EXPECT_EQ(sheet->inviteButton(PXSendCodeMaskAlertView::kQQTag)->backgroundColor(), kit::Color::clear());

  kit::Button* sms = sheet->inviteButton(PXSendCodeMaskAlertView::kSmsTag);
  kit::testing::drag(sms, {0, 0}, /*release=*/false, 1);
  EXPECT_EQ(sms->backgroundColor(), kit::Color::fromARGB(0xFFE2E2E2));
  // Moved off the button and let go above the sheet.
  kit::Application::shared().sendTouch(kit::TouchPhase::kMoved, {160, 20});
  kit::Application::shared().sendTouch(kit::TouchPhase::kEnded, {160, 20});
  env().runUntilIdle();
  EXPECT_EQ(sms->backgroundColor(), kit::Color::fromARGB(0x99EEEEEE));
  EXPECT_TRUE(owner_.answers.empty());
}

// Only the dimmed area beside the sheet closes it: the code, the title, the
// hint and the sheet's margins are the sheet's own.
TEST_F(PXSendCodeMaskAlertViewTest, TheBackgroundClosesWithIndexZero) {
  PXLiteStorage::sharedInstance().setSignal(std::string("AAA111"));
  server().reply("guardian/signal", R"({"error":0,"message":"","data":{}})");
  std::unique_ptr<PXSendCodeMaskAlertView> sheet = showSheet();
  kit::View* card = sheet->backgroundView();
  const kit::Rect cardFrame = card->convertRectToView(card->bounds(), nullptr);
  const std::pair<const char*, kit::Point> kOnTheSheet[] = {
      {"code", kit::testing::screenCenterOf(*sheet->secretCodeLabel())},
      {"title", kit::testing::screenCenterOf(*kit::testing::findViewWithText(card, "我的暗号"))},
      {"hint", kit::testing::screenCenterOf(*kit::testing::findViewWithText(card, "将暗号通过以下方式邀请好友"))},
      {"bottom margin", {cardFrame.midX(), cardFrame.maxY() - 5}},
      {"top corner", {cardFrame.x + 4, cardFrame.y + 6}},
  };
  for (const auto& [name, point] : kOnTheSheet) {
    SCOPED_TRACE(name);
    kit::testing::tapAt(point);
    env().runUntilIdle();
    EXPECT_TRUE(owner_.answers.empty());
    EXPECT_TRUE(sheet->isShown());
  }
  kit::testing::tapAt({5, 5});
  env().runUntilIdle();
  ASSERT_EQ(owner_.answers.size(), 1u);
  EXPECT_EQ(owner_.answers[0], std::make_pair(0L, std::string("AAA111")));
  EXPECT_FALSE(sheet->isShown());
}

// Nothing behind the sheet shows through it, and its round icons stand apart
// from each other and from the sheet's edge.
TEST_F(PXSendCodeMaskAlertViewTest, TheSheetIsOpaqueAndItsIconsStandApart) {
  PXLiteStorage::sharedInstance().setSignal(std::string("K7Q2XD"));
  server().reply("guardian/signal", R"({"error":0,"message":"","data":{}})");
  std::unique_ptr<PXSendCodeMaskAlertView> sheet = showSheet();
  waitForAnswer(*sheet);
  const kit::Rect card = sheet->backgroundView()->convertRectToView(sheet->backgroundView()->bounds(), nullptr);
  const auto [overBlack, overWhite] = screenshotsOverBlackAndWhite();
  EXPECT_EQ(kit::testing::differingPixels(overBlack, overWhite, card), 0)
      << "pixels of the sheet that change with what lies behind it";

  std::vector<kit::Rect> icons;
  for (kit::Button* button : sheet->inviteButtons()) {
    for (const auto& child : button->subviews()) {
      auto* icon = dynamic_cast<kit::ImageView*>(child.get());
      if (icon && !icon->image().isNull()) icons.push_back(drawnBounds(*icon));
    }
  }
  ASSERT_EQ(icons.size(), 2u);  // QQ and SMS: no WeChat client here
  for (const kit::Rect& icon : icons) EXPECT_GE(icon.x - card.x, 8) << "from the sheet's left edge";
  EXPECT_GE(icons[1].y - icons[0].maxY(), 8) << "between the QQ and SMS icons";
  const kit::testing::GoldenResult golden = kit::testing::matchesGolden(screenshot(), "travel/send_code_sheet");
  EXPECT_TRUE(golden) << golden.message;
}

}  // namespace
