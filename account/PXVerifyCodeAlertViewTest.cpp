#include "account/PXVerifyCodeAlertView.h"

#include <gtest/gtest.h>

#include "kit/base/Files.h"
#include "kit/base/WeakPtr.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/PixelCompare.h"
#include "testsupport/screen/PXScreenTest.h"

namespace {

using namespace std::chrono_literals;

constexpr char kPhone[] = "13800138000";
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;

struct Report {
  int index;
  std::string code;
};

class PXVerifyCodeAlertViewTest : public PXScreenTest, public PXVerifyCodeMaskViewDelegate {
 protected:
  void verifyCodeAlertView(PXVerifyCodeAlertView& /*alert*/, int index, const std::string& code) override {
    reports_.push_back({index, code});
  }
  void show(const std::string& phone = kPhone) {
    alert_.delegate = weakFactory_.weakPtr();
    alert_.setPhoneNumber(phone);
    alert_.show();
    env().runUntilIdle();
  }
  // The colour in the middle of the picture the button shows; 0 when it shows none.
  uint32_t shownColor() {
    const kit::Image picture = alert_.verifyCodeButton()->imageForState(kit::ControlState::kNormal);
    if (!picture || !picture.bitmap()) return 0;
    return picture.bitmap()->pixel(picture.bitmap()->width / 2, picture.bitmap()->height / 2);
  }
  bool showsPlaceholder() {
    return alert_.verifyCodeButton()->imageForState(kit::ControlState::kNormal).isSameObject(
        kit::Image::named(PXVerifyCodeAlertView::kPlaceholderPicture));
  }
  bool fetched() {
    return env().runUntil([&] { return alert_.verifyCodeRequest() && alert_.verifyCodeRequest()->isFinished(); });
  }

  PXVerifyCodeAlertView alert_;
  std::vector<Report> reports_;
  kit::WeakPtrFactory<PXVerifyCodeMaskViewDelegate> weakFactory_{this};
};

TEST_F(PXVerifyCodeAlertViewTest, ShowsThePictureForTheNumberAndKeepsIt) {
  replyPicture("user/register/code", 59, 40, kGreen);
  show();
  EXPECT_TRUE(alert_.isShowing());
  EXPECT_TRUE(alert_.inputTextField()->isFirstResponder());
  EXPECT_EQ(alert_.vefiryCodeLabel()->text(), "网络繁忙，请输入验证码");
  ASSERT_TRUE(fetched());
  EXPECT_EQ(shownColor(), kGreen);
  const PXFakeAppServer::Request sent = server().lastRequest("user/register/code");
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.query, "phone_number=13800138000");
  EXPECT_TRUE(kit::fileExists(PXVerifyCodeAlertView::verifyCodePath(kPhone)));
  // Over the keyboard: the panel's bottom is 75 points above the keyboard's top.
  EXPECT_EQ(alert_.backgroundView()->frame(), (kit::Rect{20, 568 - 150 - 216 - 75, 280, 150}));
}

TEST_F(PXVerifyCodeAlertViewTest, AnInvalidNumberAsksForNothing) {
  show("1380013800");
  EXPECT_TRUE(alert_.isShowing());
  ASSERT_TRUE(tap(alert_.verifyCodeButton()));
  EXPECT_FALSE(alert_.verifyCodeButton()->imageForState(kit::ControlState::kNormal));
  EXPECT_EQ(alert_.verifyCodeRequest(), nullptr);
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(PXVerifyCodeAlertViewTest, TwoQuickTapsKeepOnlyTheSecondPicture) {
  const std::vector<uint8_t> red = kit::Image::filled({59, 40}, kit::Color::fromARGB(kRed)).pngData();
  PXFakeAppServer::Reply slow = PXFakeAppServer::Reply::raw(std::string(red.begin(), red.end()), "image/png");
  slow.delay = 300ms;
  server().replyOnce("user/register/code", slow);
  replyPicture("user/register/code", 59, 40, kGreen);
  show();
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("user/register/code") == 1; }));
  ASSERT_TRUE(tap(alert_.verifyCodeButton()));
  ASSERT_TRUE(fetched());
  EXPECT_EQ(shownColor(), kGreen);
  // The first answer comes too, and changes nothing.
  ASSERT_TRUE(waitForReplies());
  EXPECT_EQ(shownColor(), kGreen);
  EXPECT_EQ(kit::Image::fromFile(PXVerifyCodeAlertView::verifyCodePath(kPhone)).bitmap()->pixel(29, 20), kGreen);
}

TEST_F(PXVerifyCodeAlertViewTest, AnAnswerThatIsNoPictureShowsThePlaceholderAndIsNotKept) {
  struct Case {
    const char* name;
    PXFakeAppServer::Reply reply;
  };
  const Case kCases[] = {
      {"error envelope", PXFakeAppServer::Reply::envelope(6017, "请稍后")},
      {"connection reset", PXFakeAppServer::Reply::reset()},
      {"server error", PXFakeAppServer::Reply::raw("busy", "text/plain", 500)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().reply("user/register/code", c.reply);
    show();
    ASSERT_TRUE(fetched());
    EXPECT_TRUE(showsPlaceholder());
    EXPECT_FALSE(kit::fileExists(PXVerifyCodeAlertView::verifyCodePath(kPhone)));
    alert_.hide();
  }
}

TEST_F(PXVerifyCodeAlertViewTest, ConfirmReportsTheTypedCodeAndStaysOpenButABlankOneOnlyShowsANotice) {
  replyPicture("user/register/code", 59, 40);
  show();
  kit::testing::typeText(alert_.inputTextField(), "  ");
  ASSERT_TRUE(tap(alert_.confirmButton()));
  ASSERT_NE(alert_.progressHub(), nullptr);
  EXPECT_TRUE(alert_.progressHub()->isShowing());
  EXPECT_EQ(alert_.progressHub()->labelText(), "无效的验证码");
  EXPECT_EQ(alert_.progressHub()->mode(), PXProgressOverlay::Mode::kText);
  env().fastForwardBy(1900ms);
  EXPECT_TRUE(alert_.progressHub()->isShowing());
  env().fastForwardBy(100ms);
  EXPECT_FALSE(alert_.progressHub()->isShowing());
  EXPECT_TRUE(reports_.empty());

  alert_.inputTextField()->setText(" 1234 ");
  ASSERT_TRUE(tap(alert_.confirmButton()));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].index, 1);
  EXPECT_EQ(reports_[0].code, " 1234 ");
  EXPECT_TRUE(alert_.isShowing());
}

TEST_F(PXVerifyCodeAlertViewTest, ATapBesideThePanelCancelsAndTheNextShowStartsAfresh) {
  replyPicture("user/register/code", 59, 40);
  show();
  ASSERT_TRUE(fetched());
  kit::testing::typeText(alert_.inputTextField(), "12");
  ASSERT_TRUE(tap(alert_.backgroundView()));  // the panel itself is not beside it
  EXPECT_TRUE(alert_.isShowing());
  kit::testing::tapAt({160, 20});
  env().runUntilIdle();
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].index, 0);
  EXPECT_EQ(reports_[0].code, "12");
  EXPECT_FALSE(alert_.isShowing());
  EXPECT_FALSE(alert_.inputTextField()->isFirstResponder());

  // Shown again without a delegate: a fresh field and picture, and no reports.
  alert_.show();
  env().runUntilIdle();
  EXPECT_EQ(alert_.inputTextField()->text(), "");
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("user/register/code") == 2; }));
  kit::testing::typeText(alert_.inputTextField(), "34");
  ASSERT_TRUE(tap(alert_.confirmButton()));
  EXPECT_EQ(reports_.size(), 1u);
  // The return key closes the keyboard and types nothing.
  alert_.inputTextField()->becomeFirstResponder();
  kit::testing::pressReturn();
  EXPECT_FALSE(alert_.inputTextField()->isFirstResponder());
  EXPECT_EQ(alert_.inputTextField()->text(), "34");
}

// Nothing behind the veil shows through the prompt, the field or the picture.
TEST_F(PXVerifyCodeAlertViewTest, NothingBehindShowsThroughThePanel) {
  replyPicture("user/register/code", 59, 40);
  show();
  ASSERT_TRUE(fetched());
  kit::View* panel = alert_.backgroundView();
  const kit::Rect frame = panel->convertRectToView(panel->bounds(), nullptr);
  const auto [overBlack, overWhite] = screenshotsOverBlackAndWhite();
  EXPECT_EQ(kit::testing::differingPixels(overBlack, overWhite, frame), 0)
      << "pixels of the panel that change with what lies behind it";
}

}  // namespace
