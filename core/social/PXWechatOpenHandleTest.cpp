#include "core/social/PXWechatOpenHandle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PXBuildConstants.h"
#include "core/launch/AppDelegate.h"
#include "core/social/testing/PXRecordingSNSDelegate.h"
#include "kit/base/NotificationCenter.h"
#include "kit/services/testing/FakeWechatClient.h"
#include "testsupport/PXRequestTest.h"

namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::string>;
using kit::WechatAnswer;

constexpr char kTokenPath[] = "sns/oauth2/access_token";
constexpr char kProfilePath[] = "sns/userinfo";
constexpr char kToken[] = R"({"access_token":"TOKEN","expires_in":7200,"openid":"OPENID","unionid":"UNION"})";

class PXWechatOpenHandleTest : public PXRequestTest {
 protected:
  PXWechatOpenHandleTest()
      : client_(kit::testing::FakeWechatClient::install()),
        wechat_(recorder_.listen(PXWechatOpenHandle::sharedInstance())) {
    wechat_.setOAuthBaseURLForTesting(server().baseUrl());
  }

  // A sign-in up to the callback that carries `answer`, and the activation after it.
  void signInWith(const WechatAnswer& answer) {
    base().setShareType(PXSNSOpenHandle::kShareTypeWechat);
    wechat_.sendAuthRequest();
    app_.openURL(client_.callbackURL(answer));
    kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kDidBecomeActive);
  }
  void signInWithCode(const std::string& code) { signInWith({WechatAnswer::Kind::kSignIn, 0, code}); }
  // Waits for the next outcome.
  std::string nextEvent() {
    const size_t seen = recorder_.events.size();
    if (!env().runUntil([&] { return recorder_.events.size() > seen; })) return "none";
    return recorder_.events.back();
  }
  void signInAs(const std::string& token) {
    server().replyOnce(kTokenPath, PXFakeAppServer::Reply::json(R"({"access_token":")" + token + R"(","openid":"O"})"));
    signInWithCode("C");
    ASSERT_EQ(nextEvent(), "loginSuccess:1");
  }
  static PXSNSOpenHandle& base() { return PXSNSOpenHandle::sharedInstance(); }

  kit::testing::FakeWechatClient& client_;
  PXRecordingSNSDelegate recorder_;
  PXWechatOpenHandle& wechat_;
  AppDelegate app_;
};

TEST_F(PXWechatOpenHandleTest, SignInAsksForTheTokenWithEscapedValuesAndStoresIt) {
  EXPECT_EQ(client_.registeredAppIds(), std::vector<std::string>{kPXWechatAppId});
  server().reply(kTokenPath, kToken);
  signInWithCode("a b&c=d/é");

  ASSERT_EQ(nextEvent(), "loginSuccess:1");
  ASSERT_EQ(client_.sentAuthRequests().size(), 1u);
  EXPECT_EQ(client_.sentAuthRequests()[0].openId, kPXWechatAppId);
  EXPECT_EQ(client_.sentAuthRequests()[0].scope, "snsapi_message,snsapi_userinfo,snsapi_friend,snsapi_contact");
  EXPECT_EQ(client_.sentAuthRequests()[0].state, "tollanWechatAuth");
  const PXFakeAppServer::Request request = server().lastRequest(kTokenPath);
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.query, std::string("appid=") + kPXWechatAppId + "&secret=" + kPXWechatAppSecret +
                               "&code=a%20b%26c%3Dd%2F%C3%A9&grant_type=authorization_code");
  EXPECT_EQ(wechat_.userInfo().accessToken, "TOKEN");
  EXPECT_EQ(wechat_.userInfo().openID, "OPENID");
  EXPECT_EQ(wechat_.userInfo().unionid, "UNION");
  EXPECT_EQ(base().shareType(), PXSNSOpenHandle::kShareTypeWechat);  // the binding reads it next
  EXPECT_EQ(recorder_.events, Events{"loginSuccess:1"});               // no cancel after the callback
}

TEST_F(PXWechatOpenHandleTest, TokenAnswersOtherThanATokenFail) {
  signInAs("EARLIER");
  struct Case {
    const char* name;
    PXFakeAppServer::Reply reply;
    std::string expected;
  };
  const Case kCases[] = {
      {"errcode 0", PXFakeAppServer::Reply::json(R"({"errcode":0,"access_token":"T0","openid":"O0"})"),
       "loginSuccess:1"},
      {"errcode set", PXFakeAppServer::Reply::json(R"({"errcode":40029,"errmsg":"invalid code"})"), "loginFail:1"},
      {"errcode as text", PXFakeAppServer::Reply::json(R"({"errcode":"40163","access_token":"T"})"), "loginFail:1"},
      {"not JSON", PXFakeAppServer::Reply::raw("<html>busy</html>", "text/html"), "loginFail:1"},
      {"not a dictionary", PXFakeAppServer::Reply::json(R"(["access_token"])"), "loginFail:1"},
      {"no token", PXFakeAppServer::Reply::json(R"({"openid":"O"})"), "loginFail:1"},
      {"server error", PXFakeAppServer::Reply::json(R"({"errcode":-1})", 500), "loginFail:1"},
      {"connection reset", PXFakeAppServer::Reply::reset(), "loginFail:1"},
      {"body cut short", PXFakeAppServer::Reply::truncated(kToken), "loginFail:1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string before = wechat_.userInfo().accessToken;
    server().reply(kTokenPath, c.reply);  // standing: a retry on a fresh connection gets it too
    signInWithCode("CODE");
    EXPECT_EQ(nextEvent(), c.expected);
    if (c.expected == "loginFail:1") {
      EXPECT_EQ(wechat_.userInfo().accessToken, before);
    }
  }
}

TEST_F(PXWechatOpenHandleTest, ARefusedSignInSendsNoTokenRequest) {
  signInWith({WechatAnswer::Kind::kSignIn, -4, ""});
  EXPECT_EQ(recorder_.events, Events{"loginFail:1"});
  env().fastForwardBy(1s);
  EXPECT_EQ(server().requestCount(kTokenPath), 0u);
  EXPECT_EQ(base().shareType(), PXSNSOpenHandle::kShareTypeWechat);
}

TEST_F(PXWechatOpenHandleTest, ATokenRequestWithoutAnswerFailsAfterTwentySeconds) {
  server().stall(kTokenPath);
  signInWithCode("CODE");
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kTokenPath) == 1; }));
  env().fastForwardBy(19s);
  EXPECT_TRUE(recorder_.events.empty());
  env().fastForwardBy(1s);
  EXPECT_EQ(recorder_.events, Events{"loginFail:1"});
  server().release(kTokenPath);
}

TEST_F(PXWechatOpenHandleTest, AnActivationWhileTheTokenIsFetchedIsNoCancel) {
  server().stall(kTokenPath);
  server().reply(kTokenPath, kToken);
  signInWithCode("CODE");
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kTokenPath) == 1; }));
  // The person leaves the app and comes back while the token is on its way.
  kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kDidBecomeActive);
  EXPECT_TRUE(recorder_.events.empty());
  server().release(kTokenPath);
  ASSERT_EQ(nextEvent(), "loginSuccess:1");
  // Fetching the profile is the same.
  server().stall(kProfilePath);
  server().reply(kProfilePath, R"({"openid":"O","nickname":" 小明 ","sex":1,"headimgurl":"http://a/b.png"})");
  wechat_.requestUserInfo();
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kProfilePath) == 1; }));
  kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kDidBecomeActive);
  server().release(kProfilePath);
  ASSERT_EQ(nextEvent(), "getUserInfoSuccess:1");
  EXPECT_EQ(recorder_.events, (Events{"loginSuccess:1", "getUserInfoSuccess:1"}));
}

TEST_F(PXWechatOpenHandleTest, OnlyTheNewestTokenRequestIsActedOn) {
  server().stall(kTokenPath);
  server().reply(kTokenPath, kToken);
  signInWithCode("FIRST");
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kTokenPath) == 1; }));
  signInWithCode("SECOND");
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kTokenPath) == 2; }));
  server().release(kTokenPath);
  ASSERT_EQ(nextEvent(), "loginSuccess:1");
  env().fastForwardBy(1s);
  env().runUntil([] { return false; }, 300ms);  // a late answer of the first would show now
  EXPECT_EQ(recorder_.events, Events{"loginSuccess:1"});
  EXPECT_EQ(server().requestsTo(kTokenPath)[1].queryParams[2].second, "SECOND");
}

TEST_F(PXWechatOpenHandleTest, RequestUserInfoWithoutASignInDoesNothing) {
  wechat_.requestUserInfo();
  env().fastForwardBy(21s);
  EXPECT_TRUE(recorder_.events.empty());
  EXPECT_EQ(server().requests().size(), 0u);
}

TEST_F(PXWechatOpenHandleTest, AProfileFillsUserInfoAndEndsTheOperation) {
  signInAs("T K");
  server().reply(kProfilePath, R"({"openid":"O","nickname":" 小明 ","sex":1,"headimgurl":"http://a/b.png"})");
  wechat_.requestUserInfo();
  ASSERT_EQ(nextEvent(), "getUserInfoSuccess:1");
  EXPECT_EQ(server().lastRequest(kProfilePath).query, "access_token=T%20K&openid=O");
  EXPECT_EQ(wechat_.userInfo().nickName, "小明");
  EXPECT_EQ(wechat_.userInfo().avatarImageUrl, "http://a/b.png");
  EXPECT_EQ(wechat_.userInfo().gender, 1);
  EXPECT_EQ(recorder_.lastUserJson["openid"].stringValue(), "O");
  EXPECT_EQ(base().shareType(), PXSNSOpenHandle::kShareTypeNone);
}

TEST_F(PXWechatOpenHandleTest, FailedProfileAnswersKeepTheProfile) {
  signInAs("T");
  wechat_.userInfo().nickName = "kept";
  struct Case {
    const char* name;
    PXFakeAppServer::Reply reply;
    std::string expected;
    uint64_t shareType;
  };
  const Case kCases[] = {
      // An error answer reports a failure rather than an empty profile.
      {"errcode", PXFakeAppServer::Reply::json(R"({"errcode":40003,"errmsg":"invalid openid"})"),
       "getUserInfoFailed:1", PXSNSOpenHandle::kShareTypeNone},
      {"connection reset", PXFakeAppServer::Reply::reset(), "getUserInfoFailed:1", PXSNSOpenHandle::kShareTypeNone},
      {"not JSON", PXFakeAppServer::Reply::raw("oops", "text/plain"), "none", PXSNSOpenHandle::kShareTypeWechat},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    base().setShareType(PXSNSOpenHandle::kShareTypeWechat);
    server().reply(kProfilePath, c.reply);
    const size_t seen = recorder_.events.size();
    wechat_.requestUserInfo();
    if (c.expected == "none") {
      ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kProfilePath) > 0; }));
      env().runUntil([] { return false; }, 300ms);
      EXPECT_EQ(recorder_.events.size(), seen);
    } else {
      EXPECT_EQ(nextEvent(), c.expected);
    }
    EXPECT_EQ(wechat_.userInfo().nickName, "kept");
    EXPECT_EQ(base().shareType(), c.shareType);
    server().clearRequests();
  }
}

TEST_F(PXWechatOpenHandleTest, ThumbnailsAreAtMost128PixelsOnTheLongerSide) {
  struct Case {
    kit::Size image;
    kit::Size thumbnail;
  };
  const Case kCases[] = {
      {{512, 256}, {128, 64}}, {{256, 512}, {64, 128}}, {{200, 200}, {128, 128}}, {{100, 50}, {100, 50}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.image.width << "x" << c.image.height);
    const std::vector<uint8_t> data =
        PXWechatOpenHandle::thumbnailData(kit::Image::filled(c.image, kit::Color::fromRGB(0x3A8EE6)));
    ASSERT_GT(data.size(), 3u);
    EXPECT_EQ(data[0], 0xFF);  // JPEG
    EXPECT_EQ(data[1], 0xD8);
    const kit::Image decoded = kit::Image::decode(data);
    EXPECT_EQ(decoded.size(), c.thumbnail);
  }
  EXPECT_TRUE(PXWechatOpenHandle::thumbnailData(kit::Image()).empty());
}

TEST_F(PXWechatOpenHandleTest, SharesAWebPageAndReportsItsAnswer) {
  wechat_.shareWebPageStart("http://n/1", "标题", "摘要", kit::Image::filled({300, 150}, kit::Color::white()), true);
  wechat_.shareWebPageStart("http://n/2", "T", "D", kit::Image());
  ASSERT_EQ(client_.sentWebPages().size(), 2u);
  const kit::WechatWebPage& moments = client_.sentWebPages()[0];
  EXPECT_EQ(moments.pageUrl, "http://n/1");
  EXPECT_EQ(moments.title, "标题");
  EXPECT_EQ(moments.mediaTagName, "标题");
  EXPECT_EQ(moments.description, "摘要");
  EXPECT_EQ(moments.scene, kit::WechatWebPage::kSceneMoments);
  EXPECT_FALSE(moments.textOnly);
  EXPECT_EQ(kit::Image::decode(moments.thumbData).size(), (kit::Size{128, 64}));
  EXPECT_EQ(client_.sentWebPages()[1].scene, kit::WechatWebPage::kSceneChat);
  EXPECT_TRUE(client_.sentWebPages()[1].thumbData.empty());

  const std::pair<int, std::string> kAnswers[] = {{0, "shareSuccess:1"}, {-2, "shareDidCancel:1"}, {-1, "shareFail:1"}};
  for (const auto& [errCode, expected] : kAnswers) {
    base().setShareType(PXSNSOpenHandle::kShareTypeWechat);
    app_.openURL(client_.callbackURL({WechatAnswer::Kind::kOther, errCode, ""}));
    EXPECT_EQ(recorder_.events.back(), expected);
    EXPECT_EQ(base().shareType(), PXSNSOpenHandle::kShareTypeNone);
  }
}

TEST_F(PXWechatOpenHandleTest, AvailabilityNeedsTheAppAndItsInterface) {
  const bool kCases[][3] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const auto& c : kCases) {
    client_.setInstalled(c[0]);
    client_.setApiSupported(c[1]);
    EXPECT_EQ(wechat_.isWechatAvaliable(), c[2]);
  }
  wechat_.sendProfileRequest();
  EXPECT_EQ(client_.appOpenings(), 1);
}

TEST(PXWechatOpenHandleDefaultTest, OnLinuxWechatIsNotInstalledAndNothingIsSent) {
  kit::testing::TestEnvironment env;
  PXWechatOpenHandle& wechat = PXWechatOpenHandle::sharedInstance();
  EXPECT_FALSE(wechat.isWechatAvaliable());
  wechat.shareWebPageStart("http://n/1", "T", "D", kit::Image());
  wechat.sendAuthRequest();
  AppDelegate app;
  EXPECT_TRUE(app.openURL(std::string(kPXWechatAppId) + "://oauth?code=1"));
  EXPECT_FALSE(wechat.handleOpenURL(std::string(kPXWechatAppId) + "://oauth?code=1"));
}

TEST(PXWechatOpenHandleReadTest, ReadsTokenAndProfileAnswers) {
  const PXWechatOpenHandle::TokenAnswer token =
      PXWechatOpenHandle::readTokenAnswer(R"({"access_token":" T ","openid":12,"unionid":null})");
  EXPECT_TRUE(token.succeeded);
  EXPECT_EQ(token.access_token, "T");
  EXPECT_EQ(token.openid, "12");
  EXPECT_EQ(token.unionid, "");
  EXPECT_FALSE(PXWechatOpenHandle::readTokenAnswer("").succeeded);

  using Kind = PXWechatOpenHandle::ProfileAnswer::Kind;
  EXPECT_EQ(PXWechatOpenHandle::readProfileAnswer(R"("text")").kind, Kind::kNotDictionary);
  EXPECT_EQ(PXWechatOpenHandle::readProfileAnswer(R"({"errcode":1})").kind, Kind::kError);
  const PXWechatOpenHandle::ProfileAnswer profile = PXWechatOpenHandle::readProfileAnswer(R"({"sex":"2"})");
  EXPECT_EQ(profile.kind, Kind::kProfile);
  EXPECT_EQ(profile.sex, 2);
  EXPECT_EQ(profile.nickname, "");
}

}  // namespace
