#include "core/social/PXSNSOpenHandle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PXBuildConstants.h"
#include "core/launch/AppDelegate.h"
#include "core/social/PXTencentOpenHandle.h"
#include "core/social/PXWechatOpenHandle.h"
#include "core/social/PXWeiboOpenHandle.h"
#include "core/social/testing/PXRecordingSNSDelegate.h"
#include "kit/base/NotificationCenter.h"
#include "kit/services/testing/FakeQQClient.h"
#include "kit/services/testing/FakeWechatClient.h"
#include "kit/services/testing/FakeWeiboClient.h"
#include "kit/testing/TestEnvironment.h"

namespace {

using Events = std::vector<std::string>;

class PXSNSOpenHandleTest : public ::testing::Test {
 protected:
  PXSNSOpenHandleTest() {
    kit::testing::FakeWechatClient::install();
    kit::testing::FakeQQClient::install();
    kit::testing::FakeWeiboClient::install();
  }

  static void activate() {
    kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kDidBecomeActive);
  }

  kit::testing::TestEnvironment env_;
  AppDelegate app_;
  PXRecordingSNSDelegate recorder_;
};

TEST_F(PXSNSOpenHandleTest, GivesThePlatformHandleForEachType) {
  PXSNSOpenHandle& base = PXSNSOpenHandle::sharedInstance();
  EXPECT_EQ(base.sourceType(), 0);
  EXPECT_EQ(base.shareType(), 0u);
  EXPECT_EQ(PXSNSOpenHandle::getSNSShareHandleWithSNSTyep(1), &PXWechatOpenHandle::sharedInstance());
  EXPECT_EQ(PXSNSOpenHandle::getSNSShareHandleWithSNSTyep(2), &PXTencentOpenHandle::sharedInstance());
  EXPECT_EQ(PXSNSOpenHandle::getSNSShareHandleWithSNSTyep(3), &PXWeiboOpenHandle::sharedInstance());
  for (uint64_t type : {0u, 4u, 5u}) EXPECT_EQ(PXSNSOpenHandle::getSNSShareHandleWithSNSTyep(type), nullptr);
  EXPECT_EQ(PXWechatOpenHandle::sharedInstance().sourceType(), 1);
  EXPECT_EQ(PXTencentOpenHandle::sharedInstance().sourceType(), 2);
  EXPECT_EQ(PXWeiboOpenHandle::sharedInstance().sourceType(), 3);
  recorder_.listen(base).requestUserInfo();  // nothing on the base instance
  env_.runUntilIdle();
  EXPECT_TRUE(recorder_.events.empty());
}

// Steps: W starts a WeChat sign-in, Q a QQ sign-in, U a callback URL comes
// back (one no platform answers), A the app becomes active, N the base
// instance's shareType becomes none.
TEST_F(PXSNSOpenHandleTest, ActivationReportsACancelOnlyForASignInLeftWithoutCallback) {
  struct Case {
    const char* name;
    std::string steps;
    Events expected;
  };
  const Case kCases[] = {
      {"nothing under way yet", "A", {}},
      {"share type none", "WNA", {}},
      {"left without a callback", "WA", {"loginCancel:1"}},
      {"callback, then activation", "WUA", {}},
      {"a later sign-in after a callback", "WUAWA", {"loginCancel:1"}},
      {"the flag speaks for one activation only", "WUAA", {"loginCancel:1"}},
      {"QQ left without a callback", "QA", {"loginCancel:2"}},
  };
  // Every handle object exists: one activation still reports once.
  PXWechatOpenHandle& wechat = recorder_.listen(PXWechatOpenHandle::sharedInstance());
  PXTencentOpenHandle& qq = recorder_.listen(PXTencentOpenHandle::sharedInstance());
  recorder_.listen(PXWeiboOpenHandle::sharedInstance());
  qq.tencentOauth();
  PXSNSOpenHandle& base = PXSNSOpenHandle::sharedInstance();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    base.setShareType(0);
    base.setIsFromUrlSchema(false);
    recorder_.events.clear();
    for (char step : c.steps) {
      switch (step) {
        case 'W':
          base.setShareType(PXSNSOpenHandle::kShareTypeWechat);
          wechat.sendAuthRequest();
          break;
        case 'Q':
          base.setShareType(PXSNSOpenHandle::kShareTypeQQ);
          qq.setPermissions();
          break;
        case 'U':
          EXPECT_TRUE(app_.openURL("tollan-elsewhere://back"));
          EXPECT_TRUE(base.isFromUrlSchema());
          break;
        case 'A':
          activate();
          EXPECT_FALSE(base.isFromUrlSchema());
          break;
        case 'N':
          base.setShareType(PXSNSOpenHandle::kShareTypeNone);
          break;
      }
    }
    EXPECT_EQ(recorder_.events, c.expected);
  }
}

TEST_F(PXSNSOpenHandleTest, ASignInThatStartsClearsAnEarlierCallback) {
  PXSNSOpenHandle& base = PXSNSOpenHandle::sharedInstance();
  base.setIsFromUrlSchema(true);  // a callback came, but no activation followed it
  base.setShareType(PXSNSOpenHandle::kShareTypeWeibo);
  PXWeiboOpenHandle& weibo = recorder_.listen(PXWeiboOpenHandle::sharedInstance());
  weibo.weiboAuth();
  weibo.ssoAuthLogin();
  EXPECT_FALSE(base.isFromUrlSchema());
  activate();
  EXPECT_EQ(recorder_.events, Events{"loginCancel:3"});
}

TEST_F(PXSNSOpenHandleTest, AGoneDelegateHearsNothing) {
  PXWechatOpenHandle& wechat = PXWechatOpenHandle::sharedInstance();
  {
    PXRecordingSNSDelegate shortLived;
    shortLived.listen(wechat);
  }
  PXSNSOpenHandle::sharedInstance().setShareType(PXSNSOpenHandle::kShareTypeWechat);
  wechat.sendAuthRequest();
  activate();  // a cancel for nobody: nothing called, nothing kept for later
  EXPECT_EQ(wechat.delegate.get(), nullptr);
  // The same activation with a listener reports, once.
  recorder_.listen(wechat);
  activate();
  EXPECT_EQ(recorder_.events, Events{"loginCancel:1"});
}

}  // namespace
