#include "core/launch/AppDelegate.h"

#include <gtest/gtest.h>

#include "core/PXBuildConstants.h"
#include "core/social/PXSNSOpenHandle.h"
#include "kit/services/testing/FakeQQClient.h"
#include "kit/services/testing/FakeWechatClient.h"
#include "kit/services/testing/FakeWeiboClient.h"
#include "kit/testing/TestEnvironment.h"

namespace {

TEST(AppDelegateTest, RoutesCallbackURLsByTheirExactScheme) {
  kit::testing::TestEnvironment env;
  auto& wechat = kit::testing::FakeWechatClient::install();
  auto& qq = kit::testing::FakeQQClient::install();
  auto& weibo = kit::testing::FakeWeiboClient::install();
  AppDelegate app;
  const std::string wechatURL = std::string(kPXWechatAppId) + "://oauth?code=1";
  const std::string weiboURL = std::string("wb") + kPXWeiboAppKey + "://response";
  const std::string qqURL = std::string("tencent") + kPXQQAppId + "://qzapp";
  struct Case {
    std::string url;
    size_t wechat, weibo;
  };
  const Case kCases[] = {
      {wechatURL, 1, 0},
      {weiboURL, 1, 1},
      {qqURL, 1, 1},
      {"WX0TOLLAN00000000://oauth", 1, 1},  // schemes are compared exactly
      {"wb://response", 1, 1},
      {"https://www.example.com/", 1, 1},
      {"no scheme at all", 1, 1},
  };
  PXSNSOpenHandle& base = PXSNSOpenHandle::sharedInstance();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.url);
    base.setIsFromUrlSchema(false);
    EXPECT_TRUE(app.openURL(c.url));
    EXPECT_TRUE(base.isFromUrlSchema());
    EXPECT_EQ(wechat.handledURLs().size(), c.wechat);
    EXPECT_EQ(weibo.handledURLs().size(), c.weibo);
  }
  EXPECT_EQ(wechat.handledURLs().front(), wechatURL);
  EXPECT_EQ(weibo.handledURLs().front(), weiboURL);
  EXPECT_EQ(qq.handledURLs(), std::vector<std::string>{qqURL});
}

}  // namespace
