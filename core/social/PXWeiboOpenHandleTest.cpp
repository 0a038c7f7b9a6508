#include "core/social/PXWeiboOpenHandle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PXBuildConstants.h"
#include "core/launch/AppDelegate.h"
#include "core/social/testing/PXRecordingSNSDelegate.h"
#include "kit/services/testing/FakeWeiboClient.h"
#include "kit/testing/TestEnvironment.h"

namespace {

using Events = std::vector<std::string>;
using kit::WeiboAnswer;
using Outcome = kit::testing::FakeWeiboClient::Outcome;

class PXWeiboOpenHandleTest : public ::testing::Test {
 protected:
  PXWeiboOpenHandleTest()
      : client_(kit::testing::FakeWeiboClient::install()),
        weibo_(recorder_.listen(PXWeiboOpenHandle::sharedInstance())) {}

  static PXSNSOpenHandle& base() { return PXSNSOpenHandle::sharedInstance(); }
  static kit::WeiboUser user(std::string gender) {
    return {"77", "微博用户", std::move(gender), "http://w/l.jpg", kit::Value{{"id", 77}, {"name", "微博用户"}}};
  }

  kit::testing::TestEnvironment env_;
  kit::testing::FakeWeiboClient& client_;
  PXRecordingSNSDelegate recorder_;
  PXWeiboOpenHandle& weibo_;
  AppDelegate app_;
};

TEST_F(PXWeiboOpenHandleTest, RegistersOnceAndSignsInThroughTheApplication) {
  EXPECT_FALSE(weibo_.isWeiboAuth());
  EXPECT_TRUE(client_.registeredKeys().empty());  // nothing asked of the client before weiboAuth()
  weibo_.weiboAuth();
  EXPECT_TRUE(weibo_.isWeiboAuth());
  EXPECT_TRUE(client_.debugMode());
  EXPECT_EQ(client_.registeredKeys(), std::vector<std::string>{kPXWeiboAppKey});

  weibo_.ssoAuthLogin();
  ASSERT_EQ(client_.authorizeRequests().size(), 1u);
  EXPECT_EQ(client_.authorizeRequests()[0].redirectURI, kPXWeiboRedirectURI);
  EXPECT_EQ(client_.authorizeRequests()[0].scope, "all");
}

TEST_F(PXWeiboOpenHandleTest, SignInAnswers) {
  weibo_.weiboAuth();
  struct Case {
    const char* name;
    std::optional<WeiboAnswer> answer;
    Events expected;
  };
  const Case kCases[] = {
      {"authorised", WeiboAnswer{WeiboAnswer::Kind::kAuthorize, 0, "UID", "TOKEN"}, {"loginSuccess:3"}},
      {"refused", WeiboAnswer{WeiboAnswer::Kind::kAuthorize, -3, "X", "Y"}, {"loginFail:3"}},
      {"another kind", WeiboAnswer{WeiboAnswer::Kind::kOther, 0, "X", "Y"}, {}},
      {"no answer", std::nullopt, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    recorder_.events.clear();
    base().setShareType(PXSNSOpenHandle::kShareTypeWeibo);
    weibo_.ssoAuthLogin();
    EXPECT_TRUE(app_.openURL(client_.callbackURL(c.answer)));
    EXPECT_EQ(recorder_.events, c.expected);
    EXPECT_EQ(weibo_.userInfo().openID, "UID");
    EXPECT_EQ(weibo_.userInfo().accessToken, "TOKEN");
    EXPECT_EQ(base().shareType(), PXSNSOpenHandle::kShareTypeWeibo);
  }
  app_.openURL(client_.requestURL());  // a request from Weibo changes nothing
  EXPECT_EQ(client_.handledURLs().size(), 5u);
}

TEST_F(PXWeiboOpenHandleTest, ProfileAnswers) {
  weibo_.userInfo().openID = "77";
  weibo_.userInfo().accessToken = "TOKEN";
  struct Case {
    const char* name;
    Outcome outcome;
    std::string expected;  // empty: nothing reported
    int gender;
  };
  const Case kCases[] = {
      {"male", {{user("m"), {}}, std::nullopt}, "getUserInfoSuccess:3", 1},
      {"female", {{user("f"), {}}, std::nullopt}, "getUserInfoSuccess:3", 2},
      {"not said", {{user("n"), {}}, std::nullopt}, "getUserInfoSuccess:3", 2},
      {"no gender", {{user(""), {}}, std::nullopt}, "getUserInfoSuccess:3", 2},
      {"error", {{user("m"), {}}, kit::WeiboWebError{21327, "expired_token"}}, "getUserInfoFailed:3", 2},
      {"something else", {{std::nullopt, kit::Value{{"statuses", kit::Value::array()}}}, std::nullopt}, "", 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    recorder_.events.clear();
    weibo_.userInfo().gender = 2;
    base().setShareType(PXSNSOpenHandle::kShareTypeWeibo);
    client_.scriptProfileOutcome(c.outcome);
    weibo_.requestUserInfo();
    env_.runUntilIdle();
    EXPECT_EQ(recorder_.events, c.expected.empty() ? Events{} : Events{c.expected});
    EXPECT_EQ(weibo_.userInfo().gender, c.gender);
    EXPECT_EQ(base().shareType(), PXSNSOpenHandle::kShareTypeNone);
  }
  EXPECT_EQ(weibo_.userInfo().nickName, "微博用户");
  EXPECT_EQ(weibo_.userInfo().avatarImageUrl, "http://w/l.jpg");
  EXPECT_EQ(recorder_.lastUserJson["id"].intValue(), 77);
  ASSERT_EQ(client_.profileRequests().size(), 6u);
  EXPECT_EQ(client_.profileRequests()[0].userId, "77");
  EXPECT_EQ(client_.profileRequests()[0].accessToken, "TOKEN");
}

TEST_F(PXWeiboOpenHandleTest, PostsStatusesWithTheStoredTokenAndAFullSizePicture) {
  weibo_.userInfo().accessToken = "TOKEN";
  client_.scriptStatusOutcome({{}, kit::WeiboWebError{20019, "repeated"}});
  std::vector<bool> failed;
  auto completion = [&](const kit::WeiboWebRequest&, const kit::WeiboWebResult&, const kit::WeiboWebError* error) {
    failed.push_back(error != nullptr);
  };
  base().setShareType(PXSNSOpenHandle::kShareTypeWeibo);
  weibo_.shareWeiboText("文字", "http://i/1.jpg", kit::Image::filled({600, 400}, kit::Color::white()),
                        kit::Value{{"lat", "30.1"}}, completion);
  weibo_.shareWeiboText("only text", "", kit::Image(), kit::Value(), completion);
  env_.runUntilIdle();

  EXPECT_EQ(failed, (std::vector<bool>{true, false}));
  ASSERT_EQ(client_.postedStatuses().size(), 2u);
  const kit::WeiboStatus& first = client_.postedStatuses()[0];
  EXPECT_EQ(first.text, "文字");
  EXPECT_EQ(first.imageUrl, "http://i/1.jpg");
  EXPECT_EQ(first.accessToken, "TOKEN");
  EXPECT_EQ(first.otherProperties["lat"].stringValue(), "30.1");
  ASSERT_TRUE(first.imageData.has_value());
  EXPECT_EQ(first.imageData->at(0), 0xFF);  // JPEG
  EXPECT_EQ(kit::Image::decode(*first.imageData).size(), (kit::Size{600, 400}));
  const kit::WeiboStatus& second = client_.postedStatuses()[1];
  EXPECT_FALSE(second.imageData.has_value());
  EXPECT_EQ(second.imageUrl, "");
  EXPECT_EQ(second.accessToken, "TOKEN");  // the same sign-in serves again
  EXPECT_TRUE(recorder_.events.empty());
  EXPECT_EQ(base().shareType(), PXSNSOpenHandle::kShareTypeWeibo);
}

TEST(PXWeiboOpenHandleDefaultTest, OnLinuxWeiboIsNotInstalledAndPostsFail) {
  kit::testing::TestEnvironment env;
  PXWeiboOpenHandle& weibo = PXWeiboOpenHandle::sharedInstance();
  EXPECT_FALSE(weibo.isWeiboAvaliable());
  weibo.weiboAuth();
  weibo.ssoAuthLogin();
  int failures = 0;
  weibo.shareWeiboText("T", "", kit::Image(), kit::Value(),
                       [&](const kit::WeiboWebRequest&, const kit::WeiboWebResult&, const kit::WeiboWebError* error) {
                         failures += error != nullptr;
                       });
  PXRecordingSNSDelegate recorder;
  recorder.listen(weibo).requestUserInfo();
  env.runUntilIdle();
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(recorder.events, Events{"getUserInfoFailed:3"});
}

}  // namespace
