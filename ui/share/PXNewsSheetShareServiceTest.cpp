#include "ui/share/PXNewsSheetShareService.h"

#include <gtest/gtest.h>

#include "core/launch/AppDelegate.h"
#include "core/social/PXSNSOpenHandle.h"
#include "kit/services/testing/FakeQQClient.h"
#include "kit/services/testing/FakeWechatClient.h"
#include "kit/services/testing/FakeWeiboClient.h"
#include "kit/testing/EventInjector.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/news/PXNewsContentViewController.h"

namespace {

constexpr char kPage[] = "http://news.example/a";

class PXNewsSheetShareServiceTest : public PXScreenTest {
 protected:
  PXNewsSheetShareServiceTest() { PXNewsShareService::install(std::make_unique<PXNewsSheetShareService>()); }

  PXNewsContentViewController* openArticle() {
    auto article = kit::ViewController::create<PXNewsContentViewController>();
    article->setUrlString("news.example/a");
    article->setInfoDic(kit::Value{{"news_id", "9"}, {"title", "标题"}, {"keywords", "摘要"}, {"summary_image", ""}});
    PXNewsContentViewController* shown = push(std::move(article));
    // The page itself cannot load here; let its failure (and its toast) come
    // first, so the share's own toast is the last one a test reads.
    env().runUntil([shown] { return !shown->webView()->isLoading(); });
    return shown;
  }
  static PXNewsSheetShareService& service() {
    return static_cast<PXNewsSheetShareService&>(*PXNewsShareService::current());
  }
  // "分享", then the sheet's target `tag`.
  void shareTo(PXNewsContentViewController* article, int tag) {
    ASSERT_TRUE(tap(article->shareButton()));
    PXSettingShareAlertView* sheet = service().shareAlertView();
    ASSERT_NE(sheet, nullptr);
    ASSERT_FALSE(sheet->window()->isHidden());
    ASSERT_TRUE(tap(sheet->backgroundView()->viewWithTag(tag)));
    EXPECT_TRUE(sheet->window()->isHidden());
  }
  static uint64_t shareType() { return PXSNSOpenHandle::sharedInstance().shareType(); }
};

class PXNewsSheetShareServiceFakesTest : public PXNewsSheetShareServiceTest {
 protected:
  kit::testing::FakeWechatClient& wechat_ = kit::testing::FakeWechatClient::install();
  kit::testing::FakeQQClient& qq_ = kit::testing::FakeQQClient::install();
  kit::testing::FakeWeiboClient& weibo_ = kit::testing::FakeWeiboClient::install();
};

TEST_F(PXNewsSheetShareServiceFakesTest, TheArticleSharesToWechatAndQQThroughTheSheet) {
  PXNewsContentViewController* article = openArticle();
  EXPECT_EQ(qq_.createdForAppIds().size(), 1u);  // prepared while the article loads
  EXPECT_EQ(weibo_.registeredKeys().size(), 1u);

  for (int tag : {101, 102}) {
    SCOPED_TRACE(tag);
    shareTo(article, tag);
    EXPECT_EQ(shareType(), PXSNSOpenHandle::kShareTypeWechat);
  }
  ASSERT_EQ(wechat_.sentWebPages().size(), 2u);
  const kit::WechatWebPage& chat = wechat_.sentWebPages()[0];
  EXPECT_EQ(chat.pageUrl, kPage);
  EXPECT_EQ(chat.title, "标题");
  EXPECT_EQ(chat.description, "摘要");
  EXPECT_EQ(chat.scene, kit::WechatWebPage::kSceneChat);
  EXPECT_FALSE(chat.thumbData.empty());  // the default share picture
  EXPECT_EQ(wechat_.sentWebPages()[1].scene, kit::WechatWebPage::kSceneMoments);

  shareTo(article, 103);
  EXPECT_EQ(shareType(), PXSNSOpenHandle::kShareTypeQQ);
  ASSERT_EQ(qq_.sentNews().size(), 1u);
  EXPECT_EQ(qq_.sentNews()[0].description, "摘要");
  EXPECT_EQ(qq_.sentNews()[0].title, "标题");
  EXPECT_EQ(qq_.sentNews()[0].url, kPage);
  EXPECT_TRUE(alerts().empty());  // QQ took it
}

TEST_F(PXNewsSheetShareServiceFakesTest, AWeiboShareSignsInFirstThenPosts) {
  PXNewsContentViewController* article = openArticle();
  AppDelegate app;

  shareTo(article, 104);
  EXPECT_EQ(shareType(), PXSNSOpenHandle::kShareTypeWeibo);
  ASSERT_EQ(weibo_.authorizeRequests().size(), 1u);
  EXPECT_TRUE(weibo_.postedStatuses().empty());
  app.openURL(weibo_.callbackURL(kit::WeiboAnswer{kit::WeiboAnswer::Kind::kAuthorize, 0, "UID", "TOKEN"}));
  env().runUntilIdle();
  ASSERT_EQ(weibo_.postedStatuses().size(), 1u);
  const kit::WeiboStatus& status = weibo_.postedStatuses()[0];
  EXPECT_EQ(status.text, std::string("标题 ") + kPage);
  EXPECT_EQ(status.accessToken, "TOKEN");
  EXPECT_EQ(status.imageUrl, "");
  EXPECT_FALSE(status.imageData.has_value());
  EXPECT_EQ(PXFastServiceAlertView::sharedInstance().visibleText(), "  分享成功  ");

  // Signed in now: the next share posts at once; a failed post says so.
  weibo_.scriptStatusOutcome({{}, kit::WeiboWebError{21332, "expired"}});
  shareTo(article, 104);
  env().runUntilIdle();
  EXPECT_EQ(weibo_.authorizeRequests().size(), 1u);
  EXPECT_EQ(weibo_.postedStatuses().size(), 2u);
  EXPECT_EQ(PXFastServiceAlertView::sharedInstance().visibleText(), "  分享失败  ");
}

TEST_F(PXNewsSheetShareServiceFakesTest, ASignInForAnotherPurposePostsNothing) {
  PXNewsContentViewController* article = openArticle();
  AppDelegate app;
  shareTo(article, 104);  // waits for a Weibo sign-in
  PXSNSOpenHandle::sharedInstance().setShareType(PXSNSOpenHandle::kShareTypeWechat);  // something else started
  app.openURL(weibo_.callbackURL(kit::WeiboAnswer{kit::WeiboAnswer::Kind::kAuthorize, 0, "UID", "TOKEN"}));
  env().runUntilIdle();
  EXPECT_TRUE(weibo_.postedStatuses().empty());
}

TEST_F(PXNewsSheetShareServiceTest, OnLinuxTheSheetShowsItsTitleAloneAndNothingIsSent) {
  PXNewsContentViewController* article = openArticle();
  ASSERT_TRUE(tap(article->shareButton()));
  PXSettingShareAlertView* sheet = service().shareAlertView();
  ASSERT_NE(sheet, nullptr);
  EXPECT_FALSE(sheet->window()->isHidden());
  EXPECT_EQ(sheet->backgroundView()->frame().height, 153);
  for (int tag : {101, 102, 103, 104}) EXPECT_EQ(sheet->backgroundView()->viewWithTag(tag), nullptr);
  kit::testing::tapAt({160, 520});
  env().runUntilIdle();
  EXPECT_TRUE(sheet->window()->isHidden());
  EXPECT_EQ(shareType(), 0u);  // no share started
}

}  // namespace
