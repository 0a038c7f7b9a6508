#include "core/social/PXTencentOpenHandle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PXBuildConstants.h"
#include "core/launch/AppDelegate.h"
#include "core/social/testing/PXRecordingSNSDelegate.h"
#include "kit/services/testing/FakeQQClient.h"
#include "testsupport/PXRequestTest.h"

namespace {

using Events = std::vector<std::string>;
using SignIn = kit::testing::FakeQQClient::SignIn;

class PXTencentOpenHandleTest : public PXRequestTest {
 protected:
  PXTencentOpenHandleTest()
      : client_(kit::testing::FakeQQClient::install()), qq_(recorder_.listen(PXTencentOpenHandle::sharedInstance())) {}

  void signInWith(const SignIn& signIn) {
    base().setShareType(PXSNSOpenHandle::kShareTypeQQ);
    qq_.setPermissions();
    app_.openURL(client_.callbackURL(signIn));
  }
  static PXSNSOpenHandle& base() { return PXSNSOpenHandle::sharedInstance(); }

  kit::testing::FakeQQClient& client_;
  PXRecordingSNSDelegate recorder_;
  PXTencentOpenHandle& qq_;
  AppDelegate app_;
};

TEST_F(PXTencentOpenHandleTest, PreparationMakesOneSignInObject) {
  EXPECT_FALSE(qq_.isQQAuth());
  qq_.setPermissions();  // nothing to sign in with yet
  EXPECT_TRUE(client_.authorizeRequests().empty());
  qq_.tencentOauth();
  kit::QQAuthorization* first = qq_.oauth();
  qq_.tencentOauth();
  EXPECT_TRUE(qq_.isQQAuth());
  EXPECT_EQ(qq_.oauth(), first);
  EXPECT_EQ(client_.createdForAppIds(), std::vector<std::string>{kPXQQAppId});

  qq_.setPermissions();
  ASSERT_EQ(client_.authorizeRequests().size(), 1u);
  const auto& request = client_.authorizeRequests()[0];
  EXPECT_FALSE(request.inBrowser);
  ASSERT_EQ(request.permissions.size(), 22u);
  EXPECT_EQ(request.permissions.front(), "get_user_info");
  EXPECT_EQ(request.permissions[11], "get_fanslist");
  EXPECT_EQ(request.permissions.back(), "match_nick_tips_weibo");
}

TEST_F(PXTencentOpenHandleTest, SignInOutcomes) {
  qq_.tencentOauth();
  struct Case {
    const char* name;
    SignIn signIn;
    std::string expected;
  };
  const Case kCases[] = {
      {"signed in", {SignIn::Kind::kSignedIn, "TOKEN", "OPEN"}, "loginSuccess:2"},
      {"signed in without a token", {SignIn::Kind::kSignedIn, " \n", "OPEN2"}, "loginFail:2"},
      {"cancelled", {SignIn::Kind::kNotSignedIn, "", "", true}, "loginFail:2"},
      {"not signed in", {SignIn::Kind::kNotSignedIn, "", "", false}, "loginFail:2"},
      {"no network", {SignIn::Kind::kNoNetwork}, "loginFail:2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    recorder_.events.clear();
    signInWith(c.signIn);
    EXPECT_EQ(recorder_.events, Events{c.expected});
    EXPECT_EQ(qq_.userInfo().accessToken, "TOKEN");  // failures keep the last sign-in's
    EXPECT_EQ(qq_.userInfo().openID, "OPEN");
    EXPECT_EQ(base().shareType(), PXSNSOpenHandle::kShareTypeQQ);
  }
}

TEST_F(PXTencentOpenHandleTest, ProfileAnswersSetTheGenderAndEndTheOperation) {
  qq_.tencentOauth();
  struct Case {
    const char* name;
    std::optional<kit::QQProfileAnswer> answer;
    std::string expected;
    int gender;
  };
  const Case kCases[] = {
      {"male", kit::QQProfileAnswer{0, kit::Value{{"nickname", " 阿强 "}, {"gender", "男"},
                                                  {"figureurl_qq_2", "http://q/2.png"}}},
       "getUserInfoSuccess:2", 1},
      {"female", kit::QQProfileAnswer{0, kit::Value{{"gender", "女"}}}, "getUserInfoSuccess:2", 2},
      {"empty gender", kit::QQProfileAnswer{0, kit::Value{{"gender", ""}}}, "getUserInfoSuccess:2", 2},
      {"no gender, error code", kit::QQProfileAnswer{100030, kit::Value::dictionary()}, "getUserInfoSuccess:2", 2},
      {"no JSON", kit::QQProfileAnswer{-1, kit::Value()}, "getUserInfoFailed:2", 2},
      {"no answer object", std::nullopt, "getUserInfoFailed:2", 2},
  };
  qq_.userInfo().gender = 2;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    recorder_.events.clear();
    base().setShareType(PXSNSOpenHandle::kShareTypeQQ);
    client_.scriptProfileAnswer(c.answer);
    qq_.requestUserInfo();
    ASSERT_TRUE(env().runUntil([&] { return !recorder_.events.empty(); }));
    EXPECT_EQ(recorder_.events, Events{c.expected});
    EXPECT_EQ(qq_.userInfo().gender, c.gender);
    EXPECT_EQ(base().shareType(), PXSNSOpenHandle::kShareTypeNone);
  }
  EXPECT_EQ(client_.profileRequests(), 6);
}

TEST_F(PXTencentOpenHandleTest, AProfileSetsNameAndAvatar) {
  qq_.tencentOauth();
  client_.scriptProfileAnswer(
      kit::QQProfileAnswer{0, kit::Value{{"nickname", " 阿强 "}, {"figureurl_qq_2", "http://q/2.png"}}});
  qq_.requestUserInfo();
  ASSERT_TRUE(env().runUntil([&] { return !recorder_.events.empty(); }));
  EXPECT_EQ(qq_.userInfo().nickName, "阿强");
  EXPECT_EQ(qq_.userInfo().avatarImageUrl, "http://q/2.png");
  EXPECT_EQ(recorder_.lastUserJson["nickname"].stringValue(), " 阿强 ");  // as QQ sent it
}

TEST_F(PXTencentOpenHandleTest, ARefusedProfileRequestFailsAtOnceAndKeepsTheShareType) {
  base().setShareType(PXSNSOpenHandle::kShareTypeQQ);
  qq_.requestUserInfo();  // before tencentOauth(): no sign-in object
  qq_.tencentOauth();
  client_.setProfileRequestAccepted(false);
  qq_.requestUserInfo();
  EXPECT_EQ(recorder_.events, (Events{"getUserInfoFailed:2", "getUserInfoFailed:2"}));
  EXPECT_EQ(base().shareType(), PXSNSOpenHandle::kShareTypeQQ);
}

TEST_F(PXTencentOpenHandleTest, SendCodesShowTheirAlert) {
  struct Case {
    int code;
    const char* text;  // null: no alert
  };
  const Case kCases[] = {
      {0, nullptr},
      {1, "抱歉，您未安装QQ客户端，无法通过QQ进行好友邀请"},
      {2, "抱歉，API接口不支持"},
      {3, "发送失败"},
      {4, "发送失败"},
      {5, "发送失败"},
      {6, "App未注册"},
      {-1, "发送失败"},
      {7, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    modalAlerts().clear();
    client_.setSendCode(c.code);
    qq_.shareText("hello");
    if (!c.text) {
      EXPECT_TRUE(modalAlerts().empty());
      continue;
    }
    ASSERT_EQ(modalAlerts().size(), 1u);
    EXPECT_EQ(modalAlerts()[0].title, "");
    EXPECT_EQ(modalAlerts()[0].message, c.text);
    EXPECT_EQ(modalAlerts()[0].buttons, std::vector<std::string>{"确定"});
  }
}

TEST_F(PXTencentOpenHandleTest, SendsANewsMessageWithAThumbnail) {
  base().setShareType(PXSNSOpenHandle::kShareTypeQQ);
  qq_.shareNewsMessageWithNetworkImage("摘要", "标题", "http://n/1",
                                       kit::Image::filled({256, 512}, kit::Color::white()));
  qq_.shareNewsMessageWithNetworkImage("D", "T", "http://n/2", kit::Image());
  ASSERT_EQ(client_.sentNews().size(), 2u);
  const kit::QQNewsMessage& news = client_.sentNews()[0];
  EXPECT_EQ(news.description, "摘要");
  EXPECT_EQ(news.title, "标题");
  EXPECT_EQ(news.url, "http://n/1");
  EXPECT_EQ(kit::Image::decode(news.previewData).size(), (kit::Size{64, 128}));
  EXPECT_TRUE(client_.sentNews()[1].previewData.empty());
  EXPECT_TRUE(recorder_.events.empty());  // a share reports nothing to the delegate
  EXPECT_EQ(base().shareType(), PXSNSOpenHandle::kShareTypeQQ);
}

TEST(PXTencentOpenHandleDefaultTest, OnLinuxQQIsNotInstalled) {
  kit::testing::TestEnvironment env;
  PXRecordingModalAlertPresenter presenter;
  auto alerts = presenter.alerts;
  PXModalAlert::installPresenter(std::make_unique<PXRecordingModalAlertPresenter>(presenter));
  PXTencentOpenHandle& qq = PXTencentOpenHandle::sharedInstance();
  EXPECT_FALSE(qq.isQQAvaliable());
  qq.tencentOauth();
  qq.shareNewsMessageWithNetworkImage("D", "T", "http://n/1", kit::Image());
  ASSERT_EQ(alerts->size(), 1u);
  EXPECT_EQ(alerts->at(0).message, "抱歉，您未安装QQ客户端，无法通过QQ进行好友邀请");
  PXRecordingSNSDelegate recorder;
  recorder.listen(qq).requestUserInfo();
  EXPECT_EQ(recorder.events, Events{"getUserInfoFailed:2"});
}

}  // namespace
