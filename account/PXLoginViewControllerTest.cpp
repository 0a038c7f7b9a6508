#include "account/PXLoginViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/PXRegisterUserInfoViewController.h"
#include "account/testing/PXSignInScreenTest.h"
#include "core/PXNotification.h"
#include "core/net/PXReplyEnvelope.h"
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

}  // namespace
