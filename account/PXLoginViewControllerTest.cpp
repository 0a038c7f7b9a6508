#include "account/PXLoginViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/PXBindPhoneViewController.h"
#include "account/PXRegisterUserInfoViewController.h"
#include "account/testing/PXSignInScreenTest.h"
#include "core/PXNotification.h"
#include "core/launch/AppDelegate.h"
#include "core/net/PXReplyEnvelope.h"
#include "core/social/PXWechatOpenHandle.h"
#include "kit/gui/Screen.h"
#include "kit/services/testing/FakeQQClient.h"
#include "kit/services/testing/FakeWechatClient.h"
#include "kit/services/testing/FakeWeiboClient.h"
#include "kit/testing/GoldenImage.h"
#include "kit/gui/Keyboard.h"
#include "kit/net/testing/FakeReachability.h"
#include "kit/testing/EventInjector.h"

namespace {

using ::testing::Contains;
using ::testing::Not;
using ::testing::Pair;
using namespace std::chrono_literals;

const kit::Color kGreen = kit::Color::fromARGB(0xFF35C284);
const kit::Color kGrey = kit::Color::fromARGB(0xFFE1E1E1);

class PXLoginViewControllerTest : public PXSignInScreenTest {
 protected:
  PXLoginViewController* open() { return push(kit::ViewController::create<PXLoginViewController>()); }
  // Both fields typed, the sign-in button pressed.
  PXLoginViewController* signIn(const std::string& phone = "13800138000", const std::string& code = "1234") {
    PXLoginViewController* login = open();
    typeText(login->phoneTextField(), phone);
    typeText(login->passwordTextField(), code);
    EXPECT_TRUE(tap(login->loginButton()));
    return login;
  }
  bool answered(PXLoginViewController* login) {
    return env().runUntil([&] { return !login->progressHub()->isShowing(); });
  }
};

TEST_F(PXLoginViewControllerTest, CodeButtonCountsDownAndComesBackGreenOneSecondAfterZero) {
  server().reply("common/smscode", PXFakeAppServer::Reply::envelope(0));
  PXLoginViewController* login = open();
  kit::Button* code = login->verifyButton();
  EXPECT_EQ(code->backgroundColor(), kGrey);
  typeText(login->phoneTextField(), "13800138000");
  EXPECT_EQ(code->backgroundColor(), kGreen);

  ASSERT_TRUE(tap(code));
  ASSERT_TRUE(env().runUntil([&] { return !code->isEnabled(); }));
  EXPECT_EQ(code->currentTitle(), "60秒");
  EXPECT_EQ(code->backgroundColor(), kGrey);
  EXPECT_TRUE(login->passwordTextField()->isFirstResponder());

  env().fastForwardBy(59s);
  EXPECT_EQ(code->currentTitle(), "1秒");
  // A number made invalid meanwhile turns the button grey, and valid again leaves it grey: it is counting.
  kit::testing::pressDelete();
  env().runUntilIdle();
  EXPECT_FALSE(login->loginButton()->isEnabled());
  typeText(login->phoneTextField(), "0");
  EXPECT_EQ(code->backgroundColor(), kGrey);
  kit::testing::pressDelete();

  env().fastForwardBy(1s);
  EXPECT_EQ(code->currentTitle(), "0秒");
  EXPECT_FALSE(code->isEnabled());
  env().fastForwardBy(1s);
  EXPECT_EQ(code->currentTitle(), "验证码");
  EXPECT_TRUE(code->isEnabled());
  EXPECT_EQ(code->backgroundColor(), kGreen);  // whatever the number holds
  EXPECT_EQ(server().requestCount("common/smscode"), 1u);
}

TEST_F(PXLoginViewControllerTest, CodeRequestSendsTheNumberAsTypedAndTheDeviceIdOnlyWhenStored) {
  server().reply("common/smscode", PXFakeAppServer::Reply::envelope(0));
  PXLoginViewController* login = open();
  typeText(login->phoneTextField(), " 13800138000");  // valid: the validator trims
  ASSERT_TRUE(tap(login->verifyButton()));
  ASSERT_TRUE(answered(login));
  PXFakeAppServer::Request sent = server().lastRequest("common/smscode");
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.form, (std::vector<std::pair<std::string, std::string>>{{"phone_number", " 13800138000"},
                                                                         {"cause", "1"}}));

  PXLiteStorage::sharedInstance().setUdid("device-1");
  env().fastForwardBy(61s);
  ASSERT_TRUE(tap(login->verifyButton()));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("common/smscode") == 2; }));
  EXPECT_THAT(server().lastRequest("common/smscode").form, Contains(Pair("udid", "device-1")));
}

TEST_F(PXLoginViewControllerTest, InvalidNumbersAreRefusedBeforeAnythingIsSent) {
  PXLoginViewController* login = open();
  typeText(login->phoneTextField(), "14712345678");
  typeText(login->passwordTextField(), "1234");
  EXPECT_EQ(login->verifyButton()->backgroundColor(), kGrey);
  EXPECT_TRUE(login->verifyButton()->isEnabled());
  EXPECT_FALSE(login->loginButton()->isEnabled());

  ASSERT_TRUE(tap(login->verifyButton()));
  EXPECT_EQ(newestAlertMessage(), "手机号码不正确");
  ASSERT_TRUE(tapAlertButton(0));
  // The return key in the code field is a tap on "一键登录", alerts included.
  login->passwordTextField()->becomeFirstResponder();
  kit::testing::pressReturn();
  env().runUntilIdle();
  EXPECT_EQ(newestAlertMessage(), "手机号不正确");
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(PXLoginViewControllerTest, ReturnKeySignsInFromTheCodeFieldOnly) {
  server().reply("v2/user/login", PXFakeAppServer::Reply::envelope(1234, "验证码错误"));
  PXLoginViewController* login = open();
  typeText(login->passwordTextField(), "1234");
  typeText(login->phoneTextField(), "13800138000");
  kit::testing::pressReturn();
  env().runUntilIdle();
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(login->phoneTextField()->text(), "13800138000");

  login->passwordTextField()->becomeFirstResponder();
  kit::testing::pressReturn();
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("v2/user/login") == 1; }));
  EXPECT_EQ(login->passwordTextField()->text(), "1234");
}

TEST_F(PXLoginViewControllerTest, SignInStoresTheUserThenTellsTheAppThenOpensHome) {
  PXLiteStorage::sharedInstance().setUdid("device-1");
  server().reply("v2/user/login", userReply("L100", "token-1"));
  int posts = 0;
  bool flushedBefore = false;
  bool homeBefore = true;
  kit::ObserverToken observation = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kUserIdChange, [&](const kit::Notification&) {
        ++posts;
        flushedBefore = storedDefaults().find("L100") != std::string::npos;
        homeBefore = PXFastLaunchService::sharedInstance().homeNavi() != nullptr;
      });

  PXLoginViewController* login = signIn();
  EXPECT_FALSE(login->loginButton()->isEnabled());
  ASSERT_TRUE(env().runUntil([&] { return homeIsRoot(); }));
  EXPECT_EQ(server().lastRequest("v2/user/login").form,
            (std::vector<std::pair<std::string, std::string>>{
                {"phone_number", "13800138000"}, {"code", "1234"}, {"udid", "device-1"}}));
  EXPECT_EQ(posts, 1);
  EXPECT_TRUE(flushedBefore);
  EXPECT_FALSE(homeBefore);
  const PXLiteStorage& store = PXLiteStorage::sharedInstance();
  EXPECT_EQ(store.user_id(), "L100");
  EXPECT_EQ(store.token(), "token-1");
  EXPECT_EQ(store.user_name(), "wangxm");
  EXPECT_EQ(store.phone(), "13800138000");
  EXPECT_EQ(store.gender(), 2);
  EXPECT_EQ(store.user_avatar(), "http://a/1.png");
  EXPECT_EQ(PXUser::getLoginStatus(), 1);

  // The same user again tells nobody.
  PXScreen* firstHome = PXFastLaunchService::sharedInstance().homeNavi();
  typeText(login->passwordTextField(), "5");
  ASSERT_TRUE(tap(login->loginButton()));
  ASSERT_TRUE(env().runUntil([&] { return PXFastLaunchService::sharedInstance().homeNavi() != firstHome; }));
  EXPECT_EQ(posts, 1);
}

TEST_F(PXLoginViewControllerTest, FirstSignInOfANumberGoesOnToRegistrationWithTheTrimmedToken) {
  server().reply("v2/user/login", PXFakeAppServer::Reply::envelope(6003, "新用户", kit::Value{{"xtoken", " ab "}}));
  PXLoginViewController* login = signIn();
  ASSERT_TRUE(env().runUntil([&] { return topScreenAs<PXRegisterUserInfoViewController>() != nullptr; }));
  EXPECT_EQ(topScreenAs<PXRegisterUserInfoViewController>()->xtoken(), "ab");
  EXPECT_EQ(toast(), "");
  EXPECT_TRUE(login->loginButton()->isEnabled());
}

TEST_F(PXLoginViewControllerTest, ErrorsAreToastedAndTheButtonComesBack) {
  struct Case {
    const char* name;
    PXFakeAppServer::Reply reply;
    std::string toast;
  };
  const Case kCases[] = {
      {"server message", PXFakeAppServer::Reply::envelope(1234, "验证码错误"), "  验证码错误  "},
      {"registration without data", PXFakeAppServer::Reply::envelope(6003, "新用户", kit::Value("x")), ""},
      {"not JSON", PXFakeAppServer::Reply::raw("<html>", "text/html"), "  " + std::string(kPXUnreadableReplyMessage) + "  "},
  };
  PXLoginViewController* login = open();
  typeText(login->phoneTextField(), "13800138000");
  typeText(login->passwordTextField(), "1234");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().reply("v2/user/login", c.reply);
    env().fastForwardBy(10s);  // the previous toast is gone
    ASSERT_TRUE(tap(login->loginButton()));
    ASSERT_TRUE(answered(login));
    EXPECT_EQ(toast(), c.toast);
    EXPECT_TRUE(login->loginButton()->isEnabled());
    EXPECT_EQ(topScreenAs<PXLoginViewController>(), login);
  }
  EXPECT_EQ(PXUser::getLoginStatus(), 3);
}

TEST_F(PXLoginViewControllerTest, WithoutNetworkTheToastSaysSoAndNoOverlayStays) {
  network().setStatus(kit::NetworkStatus::kNotReachable);
  PXLoginViewController* login = signIn();
  EXPECT_EQ(toast(), "  无可用网络  ");
  env().fastForwardBy(1s);
  EXPECT_FALSE(login->progressHub()->isShowing());
  EXPECT_TRUE(login->progressHub()->isHidden());

  env().fastForwardBy(10s);
  ASSERT_TRUE(tap(login->verifyButton()));
  EXPECT_EQ(toast(), "  无可用网络  ");
  env().fastForwardBy(1s);
  EXPECT_TRUE(login->progressHub()->isHidden());
  EXPECT_TRUE(login->verifyButton()->isEnabled());
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(PXLoginViewControllerTest, KeyboardScrollsTheFormAndItsStripPutsItAway) {
  PXLoginViewController* login = open();
  ASSERT_TRUE(tap(login->phoneTextField()));
  env().fastForwardBy(1s);
  const double keyboardTop = 568 - kit::Keyboard::shared().height();
  EXPECT_EQ(login->keyBoardOriginY(), keyboardTop);
  // The sign-in button's bottom ends 50 points above the keyboard.
  EXPECT_EQ(login->loginButton()->frame().maxY() - login->scrollView()->contentOffset().y, keyboardTop - 50);
  EXPECT_EQ(login->keyBoardDisappearView()->frame(), (kit::Rect{0, keyboardTop - 40, 320, 40}));

  ASSERT_TRUE(tap(login->keyBoardDisappearButton()));
  env().fastForwardBy(1s);
  EXPECT_FALSE(login->phoneTextField()->isFirstResponder());
  EXPECT_EQ(login->scrollView()->contentOffset().y, 0);
  EXPECT_EQ(login->keyBoardDisappearView()->frame().y, 568);
  EXPECT_EQ(login->keyBoardOriginY(), 0);
}

TEST_F(PXLoginViewControllerTest, LeavingWhileRequestsRunDropsTheirAnswers) {
  server().stall("common/smscode");
  server().stall("v2/user/login");
  server().reply("common/smscode", PXFakeAppServer::Reply::envelope(0));
  server().reply("v2/user/login", userReply("L1", "tk"));
  push(kit::ViewController::create<PXBaseViewController>());
  PXLoginViewController* login = signIn();
  login->verifyButtonClicked();  // the overlay takes taps while the sign-in runs
  ASSERT_TRUE(env().runUntil([&] { return server().requests().size() == 2; }));
  navigation().popViewController(false);
  env().runUntilIdle();
  server().release("common/smscode");
  server().release("v2/user/login");
  env().fastForwardBy(2s);
  EXPECT_FALSE(PXFastLaunchService::sharedInstance().homeNavi());
  EXPECT_EQ(PXUser::getLoginStatus(), 3);
}

// The platform clients are the fakes: installed unless a test says otherwise.
class PXLoginViewControllerPlatformTest : public PXLoginViewControllerTest {
 protected:
  PXLoginViewControllerPlatformTest()
      : wechat_(kit::testing::FakeWechatClient::install()),
        qq_(kit::testing::FakeQQClient::install()),
        weibo_(kit::testing::FakeWeiboClient::install()) {
    PXWechatOpenHandle::sharedInstance().setOAuthBaseURLForTesting(server().baseUrl());
  }
  // A WeChat sign-in from the page's button to the platform's token.
  PXLoginViewController* signInWithWechat(const std::string& tokenAnswer) {
    server().reply("sns/oauth2/access_token", tokenAnswer);
    PXLoginViewController* login = open();
    EXPECT_TRUE(tap(login->wechatButton()));
    EXPECT_TRUE(login->progressHub()->isShowing());
    app_.openURL(wechat_.callbackURL({kit::WechatAnswer::Kind::kSignIn, 0, "CODE"}));
    kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kDidBecomeActive);
    return login;
  }
  // The page laid out on a screen of this height.
  PXLoginViewController* openOn(double height) {
    kit::Screen::main().configure({320, height}, 2);
    window().setFrame({0, 0, 320, height});
    return open();
  }

  kit::testing::FakeWechatClient& wechat_;
  kit::testing::FakeQQClient& qq_;
  kit::testing::FakeWeiboClient& weibo_;
  AppDelegate app_;
};

TEST_F(PXLoginViewControllerPlatformTest, PlatformRowHoldsTheUsablePlatformsFromTheLeft) {
  struct Case {
    const char* name;
    double height;
    bool wechat, qq, weibo;
    double captionTop;  // 0: no row
  };
  const Case kCases[] = {
      {"all three, tall screen", 568, true, true, true, 410},
      {"all three, short screen", 480, true, true, true, 387},
      {"QQ and Weibo, tall screen", 568, false, true, true, 410},
      {"QQ and Weibo, short screen", 480, false, true, true, 387},
      {"none", 568, false, false, false, 0},
      {"none, short screen", 480, false, false, false, 0},
  };
  const double g = (320 - 165) / 6.0;
  const double slots[] = {g, 3 * g + 55, 5 * g + 110};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    wechat_.setInstalled(c.wechat);
    qq_.setInstalled(c.qq);
    weibo_.setInstalled(c.weibo);
    PXLoginViewController* login = openOn(c.height);
    if (c.captionTop == 0) {
      EXPECT_EQ(login->platformCaption(), nullptr);
      EXPECT_EQ(login->wechatButton(), nullptr);
      EXPECT_EQ(login->qqButton(), nullptr);
      EXPECT_EQ(login->weiboButton(), nullptr);
      EXPECT_EQ(kit::testing::findViewWithText(login->view(), "第三方快速登录"), nullptr);
    } else {
      ASSERT_NE(login->platformCaption(), nullptr);
      EXPECT_EQ(login->platformCaption()->frame().y, c.captionTop);
      EXPECT_EQ(login->platformCaption()->text(), "第三方快速登录");
      const double top = c.captionTop + (c.height <= 480 ? 33 : 38);
      size_t slot = 0;
      for (kit::Button* button : {login->wechatButton(), login->qqButton(), login->weiboButton()}) {
        if (!button) continue;
        EXPECT_NEAR(button->frame().x, slots[slot++], 1e-9);
        EXPECT_EQ(button->frame().y, top);
        EXPECT_EQ(button->frame().size(), (kit::Size{55, 55}));
        EXPECT_LE(button->frame().maxY(), c.height);
      }
      EXPECT_EQ(slot, size_t{c.wechat} + size_t{c.qq} + size_t{c.weibo});
      EXPECT_EQ(login->wechatButton() != nullptr, c.wechat);
    }
    navigation().setViewControllers({}, false);
    env().runUntilIdle();
  }
}

TEST_F(PXLoginViewControllerPlatformTest, SignInPageLooksLikeTheGolden) {
  PXLoginViewController* login = open();
  typeText(login->phoneTextField(), "13800138000");
  login->phoneTextField()->resignFirstResponder();
  env().fastForwardBy(1s);
  const kit::testing::GoldenResult result = kit::testing::matchesGolden(screenshot(), "account/sign_in");
  EXPECT_TRUE(result) << result.message;
}

TEST_F(PXLoginViewControllerPlatformTest, WechatSignInSendsTheUnionidOnlyWhenThereIsOne) {
  struct Case {
    const char* name;
    std::string tokenAnswer;
    std::optional<std::string> udid;
    std::vector<std::pair<std::string, std::string>> form;
  };
  const Case kCases[] = {
      {"no unionid, no device id", R"({"access_token":"AT","openid":"OID"})", std::nullopt,
       {{"openid", "OID"}, {"source", "1"}, {"access_token", "AT"}}},
      {"blank unionid", R"({"access_token":"AT","openid":"OID","unionid":" "})", "device-1",
       {{"openid", "OID"}, {"source", "1"}, {"udid", "device-1"}, {"access_token", "AT"}}},
      {"unionid", R"({"access_token":"AT","openid":"OID","unionid":"UID"})", "device-1",
       {{"openid", "OID"}, {"source", "1"}, {"udid", "device-1"}, {"access_token", "AT"}, {"unionid", "UID"}}},
  };
  server().reply("user/login3rd", PXFakeAppServer::Reply::envelope(1, "稍后再试"));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PXLiteStorage::sharedInstance().setUdid(c.udid);
    const size_t before = server().requestCount("user/login3rd");
    PXLoginViewController* login = signInWithWechat(c.tokenAnswer);
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount("user/login3rd") == before + 1; }));
    EXPECT_EQ(server().lastRequest("user/login3rd").form, c.form);
    ASSERT_TRUE(answered(login));
    EXPECT_EQ(toast(), "  稍后再试  ");
    navigation().setViewControllers({}, false);
    env().fastForwardBy(10s);
  }
}

TEST_F(PXLoginViewControllerPlatformTest, APlatformAccountWithoutAPhoneGoesOnToTheBindingAfterASecond) {
  server().reply("user/login3rd", PXFakeAppServer::Reply::envelope(6024, "", kit::Value{{"xtoken", " bind-1 "}}));
  server().reply("sns/userinfo", R"({"openid":"OID","nickname":"微信用户","sex":2})");
  PXLoginViewController* login = signInWithWechat(R"({"access_token":"AT","openid":"OID"})");
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("user/login3rd") == 1; }));
  ASSERT_TRUE(answered(login));
  EXPECT_FALSE(login->view()->isUserInteractionEnabled());
  EXPECT_FALSE(tap(login->qqButton()));
  env().fastForwardBy(999ms);
  EXPECT_EQ(topScreenAs<PXBindPhoneViewController>(), nullptr);
  env().fastForwardBy(1ms);
  PXBindPhoneViewController* bind = topScreenAs<PXBindPhoneViewController>();
  ASSERT_NE(bind, nullptr);
  EXPECT_EQ(bind->xtoken(), "bind-1");
  EXPECT_EQ(toast(), "");

  // Back on the sign-in page, it takes touches again.
  ASSERT_TRUE(tap(bind->navigationItem().leftBarButtonItem()->customView()));
  env().fastForwardBy(1s);
  EXPECT_EQ(topScreenAs<PXLoginViewController>(), login);
  EXPECT_TRUE(login->view()->isUserInteractionEnabled());
  EXPECT_TRUE(tap(login->qqButton()));
}

TEST_F(PXLoginViewControllerPlatformTest, AFailedPlatformSignInSaysSoAndACancelledOneOnlyEnds) {
  PXLoginViewController* login = open();
  ASSERT_TRUE(tap(login->qqButton()));
  EXPECT_EQ(PXSNSOpenHandle::sharedInstance().shareType(), PXSNSOpenHandle::kShareTypeQQ);
  ASSERT_EQ(qq_.authorizeRequests().size(), 1u);
  app_.openURL(qq_.callbackURL({kit::testing::FakeQQClient::SignIn::Kind::kNotSignedIn}));
  env().runUntilIdle();
  EXPECT_EQ(toast(), "  登陆失败  ");
  env().fastForwardBy(1s);
  EXPECT_FALSE(login->progressHub()->isShowing());

  // Back from Weibo without an answer: the overlay goes and nothing is said.
  env().fastForwardBy(10s);
  ASSERT_TRUE(tap(login->weiboButton()));
  EXPECT_TRUE(login->progressHub()->isShowing());
  kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kDidBecomeActive);
  env().fastForwardBy(1s);
  EXPECT_FALSE(login->progressHub()->isShowing());
  EXPECT_EQ(toast(), "");
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(PXLoginViewControllerPlatformTest, APlatformSignInOfAKnownAccountOpensHome) {
  server().reply("user/login3rd", userReply("30001", "tk-3"));
  signInWithWechat(R"({"access_token":"AT","openid":"OID"})");
  ASSERT_TRUE(env().runUntil([&] { return homeIsRoot(); }));
  EXPECT_EQ(PXLiteStorage::sharedInstance().user_id(), "30001");
  EXPECT_EQ(PXUser::getLoginStatus(), 2);
}

}  // namespace
