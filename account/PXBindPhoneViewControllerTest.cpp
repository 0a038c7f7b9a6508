#include "account/PXBindPhoneViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/testing/PXSignInScreenTest.h"
#include "core/social/PXWechatOpenHandle.h"
#include "kit/net/testing/FakeReachability.h"
#include "kit/services/testing/FakeWechatClient.h"
#include "kit/testing/EventInjector.h"

namespace {

using ::testing::Contains;
using ::testing::Not;
using ::testing::Pair;
using Form = std::vector<std::pair<std::string, std::string>>;
using namespace std::chrono_literals;

constexpr char kPhone[] = "13800138000";
constexpr char kProfile[] = R"({"openid":"OID","nickname":"微信用户","sex":2,"headimgurl":"http://a/w.png"})";

// Binding after a WeChat sign-in: the WeChat handle holds the sign-in's token.
class PXBindPhoneViewControllerTest : public PXSignInScreenTest {
 protected:
  PXBindPhoneViewControllerTest() {
    kit::testing::FakeWechatClient::install();
    PXWechatOpenHandle& wechat = PXWechatOpenHandle::sharedInstance();
    wechat.setOAuthBaseURLForTesting(server().baseUrl());
    wechat.userInfo().accessToken = "AT";
    wechat.userInfo().openID = "OID";
    PXSNSOpenHandle::sharedInstance().setShareType(PXSNSOpenHandle::kShareTypeWechat);
  }
  PXBindPhoneViewController* open() {
    return push(kit::ViewController::create<PXBindPhoneViewController>(std::string("bind-1")));
  }
  void fill(PXBindPhoneViewController* bind, const std::string& code = "1234") {
    typeText(bind->phoneTextField(), kPhone);
    typeText(bind->verifyCodeTextField(), code);
  }
  // After an answer: the overlay goes within a second.
  bool hudGone(PXBindPhoneViewController* bind) {
    env().fastForwardBy(1s);
    return !bind->progressHuds()->isShowing();
  }
  Form sent(const std::string& path, size_t count) {
    EXPECT_TRUE(env().runUntil([&] { return server().requestCount(path) == count; }));
    return server().lastRequest(path).form;
  }
};

TEST_F(PXBindPhoneViewControllerTest, ThePhoneFieldTakesElevenCharacters) {
  PXBindPhoneViewController* bind = open();
  EXPECT_EQ(bind->title(), "绑定手机号");
  typeText(bind->phoneTextField(), kPhone);
  kit::testing::typeText("1");
  EXPECT_EQ(bind->phoneTextField()->text(), kPhone);
  kit::testing::pressDelete();
  kit::testing::typeText("9");
  EXPECT_EQ(bind->phoneTextField()->text(), "13800138009");
  // The code field has no limit.
  typeText(bind->verifyCodeTextField(), "1234567890123");
  EXPECT_EQ(bind->verifyCodeTextField()->text(), "1234567890123");
  EXPECT_TRUE(bind->confirmButton()->isEnabled());
}

TEST_F(PXBindPhoneViewControllerTest, TheBindingCarriesThePlatformsProfileOnceItHasArrived) {
  server().stall("sns/userinfo");
  server().reply("sns/userinfo", kProfile);
  server().reply("user/register3rd", PXFakeAppServer::Reply::envelope(1, "绑定失败"));
  PXBindPhoneViewController* bind = open();
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("sns/userinfo") == 1; }));
  fill(bind);

  // Before the profile: the number is the name, a man, no avatar, nothing else.
  ASSERT_TRUE(tap(bind->confirmButton()));
  EXPECT_EQ(sent("user/register3rd", 1), (Form{{"phone_number", kPhone}, {"code", "1234"}, {"xtoken", "bind-1"},
                                               {"user_name", kPhone}, {"gender", "1"}}));
  ASSERT_TRUE(env().runUntil([&] { return toast() == "  绑定失败  "; }));
  EXPECT_TRUE(hudGone(bind));

  server().release("sns/userinfo");
  ASSERT_TRUE(env().runUntil([&] { return bind->request3rdInfoSuccess(); }));
  EXPECT_EQ(bind->openHandle(), &PXWechatOpenHandle::sharedInstance());
  ASSERT_TRUE(tap(bind->confirmButton()));
  const Form form = sent("user/register3rd", 2);
  EXPECT_THAT(form, Contains(Pair("user_name", "微信用户")));
  EXPECT_THAT(form, Contains(Pair("gender", "2")));
  EXPECT_THAT(form, Contains(Pair("avatar", "http://a/w.png")));
  EXPECT_THAT(form, Contains(Pair("other", kProfile)));
}

TEST_F(PXBindPhoneViewControllerTest, AProfileWithoutAvatarBindsWithoutOne) {
  server().reply("sns/userinfo", R"({"openid":"OID","nickname":"无头像","sex":1})");
  server().reply("user/register3rd", userReply("40001", "tk-4"));
  PXBindPhoneViewController* bind = open();
  ASSERT_TRUE(env().runUntil([&] { return bind->request3rdInfoSuccess(); }));
  fill(bind);
  ASSERT_TRUE(tap(bind->confirmButton()));
  const Form form = sent("user/register3rd", 1);
  EXPECT_THAT(form, Contains(Pair("user_name", "无头像")));
  EXPECT_THAT(form, Not(Contains(Pair("avatar", ::testing::_))));
  // The answer signs the user in and opens home.
  ASSERT_TRUE(env().runUntil([&] { return homeIsRoot(); }));
  EXPECT_EQ(PXLiteStorage::sharedInstance().user_id(), "40001");
  EXPECT_EQ(PXLiteStorage::sharedInstance().user_avatar(), "http://a/1.png");
}

TEST_F(PXBindPhoneViewControllerTest, APictureCodeGoesWithTheNextSmsCodeRequest) {
  replyPicture("user/register/code", 59, 40);
  server().replyOnce("common/smscode", PXFakeAppServer::Reply::envelope(6017, "需要图片验证码"));
  server().replyOnce("common/smscode", PXFakeAppServer::Reply::envelope(6017, "图片验证码错误"));
  server().reply("common/smscode", PXFakeAppServer::Reply::envelope(0));
  PXBindPhoneViewController* bind = open();
  typeText(bind->phoneTextField(), kPhone);
  ASSERT_TRUE(tap(bind->verifyCodeButton()));
  EXPECT_EQ(sent("common/smscode", 1), (Form{{"phone_number", kPhone}, {"cause", "3"}}));

  // 6017: the picture alert for the number, with a picture.
  ASSERT_TRUE(env().runUntil([&] { return bind->verifyCodeAlertView() && bind->verifyCodeAlertView()->isShowing(); }));
  PXVerifyCodeAlertView* alert = bind->verifyCodeAlertView();
  EXPECT_TRUE(bind->needVerifyCode());
  EXPECT_EQ(alert->phoneNumber(), kPhone);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("user/register/code") == 1; }));
  EXPECT_TRUE(alert->inputTextField()->isFirstResponder());

  // A wrong picture code: asked for again with a fresh picture and an empty field.
  typeText(alert->inputTextField(), "1111");
  ASSERT_TRUE(tap(alert->confirmButton()));
  EXPECT_THAT(sent("common/smscode", 2), Contains(Pair(PXBindPhoneViewController::kPictureCodeParam, "1111")));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("user/register/code") == 2; }));
  EXPECT_TRUE(alert->isShowing());
  EXPECT_EQ(alert->inputTextField()->text(), "");
  EXPECT_EQ(bind->verifyCode(), std::nullopt);

  typeText(alert->inputTextField(), "2222");
  ASSERT_TRUE(tap(alert->confirmButton()));
  EXPECT_EQ(sent("common/smscode", 3),
            (Form{{"phone_number", kPhone}, {"cause", "3"}, {PXBindPhoneViewController::kPictureCodeParam, "2222"}}));
  ASSERT_TRUE(env().runUntil([&] { return !alert->isShowing(); }));
  EXPECT_FALSE(bind->needVerifyCode());
  EXPECT_EQ(bind->verifyCode(), std::nullopt);
  EXPECT_EQ(bind->verifyCodeButton()->currentTitle(), "60秒");
  EXPECT_TRUE(bind->verifyCodeTextField()->isFirstResponder());

  // The next code needs no picture.
  env().fastForwardBy(61s);
  ASSERT_TRUE(tap(bind->verifyCodeButton()));
  EXPECT_EQ(sent("common/smscode", 4), (Form{{"phone_number", kPhone}, {"cause", "3"}}));
}

TEST_F(PXBindPhoneViewControllerTest, SmsCodeErrorsAreAlertsAndBindingErrorsToasts) {
  server().reply("common/smscode", PXFakeAppServer::Reply::envelope(1, "发送过于频繁"));
  PXBindPhoneViewController* bind = open();
  typeText(bind->phoneTextField(), "1380013800");
  ASSERT_TRUE(tap(bind->verifyCodeButton()));
  EXPECT_EQ(newestAlertMessage(), "手机号码不正确");
  ASSERT_TRUE(tapAlertButton(0));

  fill(bind);
  bind->phoneTextField()->setText(kPhone);
  ASSERT_TRUE(tap(bind->verifyCodeButton()));
  ASSERT_TRUE(env().runUntil([&] { return !alerts().empty(); }));
  EXPECT_EQ(newestAlertMessage(), "发送过于频繁");
  ASSERT_TRUE(hudGone(bind));
  ASSERT_TRUE(tapAlertButton(0));

  network().setStatus(kit::NetworkStatus::kNotReachable);
  ASSERT_TRUE(tap(bind->verifyCodeButton()));
  EXPECT_EQ(newestAlertMessage(), "无可用网络");
  ASSERT_TRUE(hudGone(bind));
  ASSERT_TRUE(tapAlertButton(0));
  ASSERT_TRUE(tap(bind->confirmButton()));
  EXPECT_EQ(toast(), "  无可用网络  ");
  EXPECT_TRUE(alerts().empty());
  ASSERT_TRUE(hudGone(bind));
}

TEST_F(PXBindPhoneViewControllerTest, AfterAMemoryWarningOffScreenTheFormAndTheProfileComeAgain) {
  server().reply("sns/userinfo", kProfile);
  server().reply("common/smscode", PXFakeAppServer::Reply::envelope(0));
  PXBindPhoneViewController* bind = open();
  ASSERT_TRUE(env().runUntil([&] { return bind->request3rdInfoSuccess(); }));
  typeText(bind->phoneTextField(), kPhone);
  ASSERT_TRUE(tap(bind->verifyCodeButton()));
  ASSERT_TRUE(env().runUntil([&] { return !bind->verifyCodeButton()->isEnabled(); }));

  env().fastForwardBy(1s);  // the overlay is gone
  ASSERT_TRUE(tap(bind->protocolButton()));
  env().fastForwardBy(1s);
  bind->didReceiveMemoryWarning();
  EXPECT_FALSE(bind->isViewLoaded());
  env().fastForwardBy(5s);  // the countdown runs on without its button
  navigation().popViewController(false);
  env().runUntilIdle();

  ASSERT_TRUE(bind->isViewLoaded());
  // The rebuilt button shows the seconds left at once, not a passing "0秒".
  EXPECT_EQ(bind->verifyCodeButton()->currentTitle(), "53秒");
  EXPECT_FALSE(bind->verifyCodeButton()->isEnabled());
  EXPECT_EQ(bind->phoneTextField()->text(), "");
  EXPECT_EQ(kit::testing::findViews(bind->view(), [](kit::View& v) { return v.name() == "phoneTextField"; }).size(),
            1u);
  EXPECT_TRUE(kit::testing::isReachable(*bind->phoneTextField()));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("sns/userinfo") == 2; }));
  env().fastForwardBy(1s);
  EXPECT_EQ(bind->verifyCodeButton()->currentTitle(), "52秒");
  env().fastForwardBy(53s);
  EXPECT_TRUE(bind->verifyCodeButton()->isEnabled());
}

}  // namespace
