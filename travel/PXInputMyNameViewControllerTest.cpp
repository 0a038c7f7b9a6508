#include "travel/PXInputMyNameViewController.h"

#include <gtest/gtest.h>

#include "core/kit/QKURL.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/net/testing/FakeReachability.h"
#include "kit/services/testing/FakeQQClient.h"
#include "kit/services/testing/FakeWechatClient.h"
#include "kit/testing/EventInjector.h"
#include "testsupport/screen/PXScreenTest.h"
#include "travel/PXMessageInviteViewController.h"

namespace {

using namespace std::chrono_literals;

class PXInputMyNameViewControllerTest : public PXScreenTest {
 protected:
  PXInputMyNameViewControllerTest() : wechat_(kit::testing::FakeWechatClient::install()) {
    wechat_.setInstalled(true);
    push(kit::ViewController::create<PXBaseViewController>());
  }

  PXInputMyNameViewController* openForCode(unsigned type) {
    auto screen = PXInputMyNameViewController::initWithSecretID("AB12CD");
    screen->inviteType = type;
    return push(std::move(screen));
  }

  void enterName(PXInputMyNameViewController* screen, const std::string& name) {
    screen->nameTextField()->setText("");
    ASSERT_TRUE(typeText(screen->nameTextField(), name));
  }

  kit::testing::FakeWechatClient& wechat_;
};

// The query value of `key` in `url`, decoded.
std::string queryValue(const std::string& url, const std::string& key) {
  return qk_queryDictionary(url)[key].asString();
}

TEST_F(PXInputMyNameViewControllerTest, ShortensTheNameOnlyInTheDescription) {
  struct Case {
    const char* name;
    const char* shown;
  };
  const Case kCases[] = {
      {"一二三四五六七", "一二三四五六七"},
      {"一二三四五六七八", "一二三四五六七"},
      {"一二三四五六七八九十", "一二三四五六七"},
      {"Tom & Jerry=1+1#", "Tom & J"},
      {"小明小明小明😀", "小明小明小明"},  // the emoji would be split: cut before it
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PXInputMyNameViewController* screen = openForCode(PXInputMyNameViewController::kWechat);
    enterName(screen, c.name);
    tap(screen->rightFinishButton());
    ASSERT_FALSE(wechat_.sentWebPages().empty());
    const kit::WechatWebPage& page = wechat_.sentWebPages().back();
    EXPECT_EQ(page.description, std::string("我是") + c.shown + "，输入暗号 AB12CD，加我为好友，关心我的出行安全吧。");
    // Each value is escaped on its own: the friend's page reads back the whole name and the code.
    EXPECT_EQ(queryValue(page.pageUrl, "nickname"), c.name);
    EXPECT_EQ(queryValue(page.pageUrl, "signal"), "AB12CD");
    EXPECT_EQ(qk_queryDictionary(page.pageUrl).asDictionary().size(), 2u);
    // The screen pops itself without animation.
    env().runUntilIdle();
    EXPECT_EQ(topScreenAs<PXInputMyNameViewController>(), nullptr);
  }
}

TEST_F(PXInputMyNameViewControllerTest, QQShareLinksToTheSharePage) {
  auto& qq = kit::testing::FakeQQClient::install();
  qq.setInstalled(true);
  PXInputMyNameViewController* screen = openForCode(PXInputMyNameViewController::kQQ);
  enterName(screen, "一二三四五六七八");
  tap(screen->rightFinishButton());
  ASSERT_EQ(qq.sentNews().size(), 1u);
  EXPECT_EQ(qq.sentNews()[0].description, "我是一二三四五六七，输入暗号 AB12CD，关心我的出行安全吧。");
  EXPECT_EQ(qq.sentNews()[0].url.rfind(PXInputMyNameViewController::sharePageURL() + "?signal=AB12CD&nickname=", 0), 0u);
}

TEST_F(PXInputMyNameViewControllerTest, ABlankNameIsRefused) {
  PXInputMyNameViewController* screen = openForCode(PXInputMyNameViewController::kWechat);
  enterName(screen, "   ");
  tap(screen->rightFinishButton());
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0]->message(), PXInputMyNameViewController::kEmptyNameText);
  EXPECT_TRUE(wechat_.sentWebPages().empty());
}

TEST_F(PXInputMyNameViewControllerTest, StartsWithTheStoredNameAndFitsTheTintedBox) {
  PXLiteStorage::sharedInstance().setUser_name("老张");
  PXInputMyNameViewController* screen = openForCode(PXInputMyNameViewController::kSms);
  EXPECT_EQ(screen->nameTextField()->text(), "老张");
  const double shortWidth = screen->textHighlightView()->frame().width;
  EXPECT_GT(shortWidth, 0);
  ASSERT_TRUE(typeText(screen->nameTextField(), std::string(200, 'W')));
  EXPECT_EQ(screen->textHighlightView()->frame().width, screen->nameTextField()->frame().width);
}

TEST_F(PXInputMyNameViewControllerTest, ReturnGoesOnToTheSmsInvitationWithTheWholeName) {
  PXInputMyNameViewController* screen = openForCode(PXInputMyNameViewController::kSms);
  enterName(screen, "一二三四五六七八九十");
  screen->nameTextField()->returnKey();
  env().fastForwardBy(1s);
  auto* sms = topScreenAs<PXMessageInviteViewController>();
  ASSERT_NE(sms, nullptr);
  EXPECT_EQ(sms->userName(), "一二三四五六七八九十");
  EXPECT_EQ(sms->secretCode(), "AB12CD");
}

TEST_F(PXInputMyNameViewControllerTest, AskingToWatchSendsTheWholeNameAndReturnsPastTheAnswerScreen) {
  push(kit::ViewController::create<PXBaseViewController>());  // stands for the invitation answer screen
  kit::ViewController* root = navigation().viewControllers().front();
  server().reply("guardian/apply/42", R"({"error":0,"message":"","data":{}})");
  PXInputMyNameViewController* screen = push(PXInputMyNameViewController::initWithUserID("42"));
  enterName(screen, "一二三四五六七八九十两");
  tap(screen->rightFinishButton());
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("guardian/apply/42") == 1; }));
  const PXFakeAppServer::Request request = server().lastRequest("guardian/apply/42");
  EXPECT_EQ(request.formValue("nickname"), "一二三四五六七八九十两");
  EXPECT_EQ(request.formValue("target_id"), "42");
  EXPECT_FALSE(request.formValue("pos").empty());
  EXPECT_TRUE(screen->progressHuds()->isShowing());
  EXPECT_EQ(screen->progressHuds()->labelText(), "  加载中  ");

  ASSERT_TRUE(env().runUntil([&] { return screen->isGoingBack(); }));
  env().fastForwardBy(1200ms);
  EXPECT_EQ(navigation().topViewController(), root);
}

// A failure ends the overlay, also one reported inside the send (no network),
// and the screen stays for another try.
TEST_F(PXInputMyNameViewControllerTest, AFailedRequestToWatchEndsTheOverlayAndKeepsTheScreen) {
  server().reply("guardian/apply/42", R"({"error":50000,"message":"x","data":{}})");
  for (const bool online : {true, false}) {
    SCOPED_TRACE(online ? "server error" : "no network");
    network().setStatus(online ? kit::NetworkStatus::kReachableViaWiFi : kit::NetworkStatus::kNotReachable);
    PXInputMyNameViewController* screen = push(PXInputMyNameViewController::initWithUserID("42"));
    enterName(screen, "小李");
    tap(screen->rightFinishButton());
    ASSERT_NE(screen->progressHuds(), nullptr);
    ASSERT_TRUE(env().runUntil([&] { return !screen->progressHuds()->isShowing(); }));
    env().fastForwardBy(2s);
    EXPECT_FALSE(kit::testing::isShownInWindow(*screen->progressHuds()));
    EXPECT_EQ(navigation().topViewController(), screen);
    navigation().popViewController(false);
    env().runUntilIdle();
  }
  EXPECT_EQ(server().requestCount("guardian/apply/42"), 1u);
}

}  // namespace
