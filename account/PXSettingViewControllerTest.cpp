#include "account/PXSettingViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "account/PXAccount.h"
#include "core/PXBuildConstants.h"
#include "core/PXNotification.h"
#include "core/launch/PXFastLaunchService.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/launch/PXWindow.h"
#include "core/move/PXUploadManager.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXOwedRequests.h"
#include "core/social/PXWeiboOpenHandle.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/NotificationCenter.h"
#include "kit/gui/Application.h"
#include "kit/services/testing/FakeQQClient.h"
#include "kit/services/testing/FakeWechatClient.h"
#include "kit/services/testing/FakeWeiboClient.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/alerts/PXFastServiceAlertView.h"

namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

class PXSettingViewControllerTest : public PXScreenTest {
 protected:
  PXSettingViewControllerTest()
      : wechat_(kit::testing::FakeWechatClient::install()),
        qq_(kit::testing::FakeQQClient::install()),
        weibo_(kit::testing::FakeWeiboClient::install()) {
    wechat_.setInstalled(false);
    qq_.setInstalled(false);
    weibo_.setInstalled(false);
    PXAccount::registerScreens();
  }
  PXSettingViewController* open() { return push(kit::ViewController::create<PXSettingViewController>()); }
  kit::TableViewCell* cell(PXSettingViewController* screen, int row) {
    return screen->tableView()->cellForRow({0, row});
  }
  // Taps the newest action sheet's button: the destructive one or cancel.
  void answerSheet(bool confirm) {
    std::vector<kit::SystemSheet*> sheets = kit::SystemSheet::visibleSheets();
    ASSERT_FALSE(sheets.empty());
    auto* sheet = dynamic_cast<kit::ActionSheet*>(sheets.back());
    ASSERT_NE(sheet, nullptr);
    const int index = confirm ? sheet->destructiveButtonIndex() : sheet->cancelButtonIndex();
    ASSERT_TRUE(tap(sheet->buttonAtIndex(index)));
    env().runUntilIdle();
  }
  std::string imageCacheFile() {
    return kit::joinPath(kit::AppContext::current().sandbox().cachesPath(), "ImageCache/picture");
  }
  bool cacheImage(size_t bytes) {
    return kit::makeDirectories(kit::joinPath(kit::AppContext::current().sandbox().cachesPath(), "ImageCache")) &&
           kit::writeFileAtomically(imageCacheFile(), std::string(bytes, 'x'));
  }

  kit::testing::FakeWechatClient& wechat_;
  kit::testing::FakeQQClient& qq_;
  kit::testing::FakeWeiboClient& weibo_;
};

TEST_F(PXSettingViewControllerTest, FourRowsWithoutASocialPlatformFiveWithOne) {
  PXSettingViewController* four = open();
  EXPECT_EQ(four->title(), "设置");
  ASSERT_EQ(four->tableView()->numberOfRows(0), 4);
  EXPECT_EQ(cell(four, 3)->textLabel()->text(), "去评分");
  // Only the last row's bottom line runs across the whole width.
  EXPECT_EQ(cell(four, 2)->subviews().back()->frame().x, 15);
  EXPECT_EQ(cell(four, 3)->subviews().back()->frame().x, 0);
  navigation().popViewController(false);
  env().runUntilIdle();

  qq_.setInstalled(true);
  PXSettingViewController* five = open();
  ASSERT_EQ(five->tableView()->numberOfRows(0), 5);
  EXPECT_EQ(cell(five, 4)->textLabel()->text(), "推荐好友");
  EXPECT_EQ(cell(five, 3)->subviews().back()->frame().x, 15);

  // The store row opens the store page.
  ASSERT_TRUE(tap(cell(five, 3)));
  EXPECT_EQ(kit::Application::shared().openedURLs().back(), kPXAppStoreURL);
}

TEST_F(PXSettingViewControllerTest, CancellingEitherSheetDoesNothing) {
  PXLiteStorage::sharedInstance().setUser_id("L1");
  ASSERT_TRUE(cacheImage(2000));
  PXSettingViewController* screen = open();
  EXPECT_EQ(cell(screen, 1)->detailTextLabel()->text(), "2.0K");

  ASSERT_TRUE(tap(cell(screen, 1)));
  answerSheet(false);
  ASSERT_TRUE(tap(screen->logoutButton()));
  answerSheet(false);

  EXPECT_TRUE(kit::fileExists(imageCacheFile()));
  EXPECT_EQ(PXLiteStorage::sharedInstance().user_id(), "L1");
  EXPECT_EQ(server().requestCount("user/logout"), 0u);
  EXPECT_EQ(navigation().topViewController(), screen);
}

TEST_F(PXSettingViewControllerTest, ClearingEmptiesTheImageCacheAndShowsZero) {
  ASSERT_TRUE(cacheImage(1500));
  PXSettingViewController* screen = open();
  EXPECT_EQ(cell(screen, 1)->detailTextLabel()->text(), "1.5K");
  ASSERT_TRUE(tap(cell(screen, 1)));
  answerSheet(true);
  EXPECT_FALSE(kit::fileExists(imageCacheFile()));
  ASSERT_NE(screen->progressHud(), nullptr);
  EXPECT_EQ(screen->progressHud()->labelText(), "缓存清除成功！");
  EXPECT_EQ(cell(screen, 1)->detailTextLabel()->text(), "0K");
  EXPECT_FALSE(cell(screen, 1)->detailTextLabel()->isHidden());
  env().fastForwardBy(2s);
  EXPECT_FALSE(screen->progressHud()->isShowing());
}

// What the person recorded for others is theirs until the server has it: a
// clear while its upload is owed leaves it, whether the upload waits for its
// next attempt in this run or its record, left by an earlier run, waits to
// be taken up.
TEST_F(PXSettingViewControllerTest, ClearingLeavesRecordingsStillOwedAndTheyReachTheServer) {
  using Reply = PXFakeAppServer::Reply;
  const std::string caches = kit::AppContext::current().sandbox().cachesPath();
  ASSERT_TRUE(cacheImage(1500));
  const std::string segment = kit::joinPath(caches, "alarmRecord_100.000000_0.000000_0.000000.amr");
  const std::string note = kit::joinPath(caches, "imRecord_100_0.000000_0.000000.amr");
  ASSERT_TRUE(kit::writeFileAtomically(segment, "#!AMR\nsegment"));
  ASSERT_TRUE(kit::writeFileAtomically(note, "#!AMR\nnote"));

  // The alarm's evidence: its first attempt failed, the next is due in 5 s.
  server().reply("move/7/upload", Reply::reset());
  PXUploadManager evidence;
  evidence.removesFileWhenAccepted = true;
  bool retrying = false;
  evidence.onError = [&](int, const std::string&) { retrying = true; };
  ASSERT_TRUE(evidence.uploadAudioWithPath(segment, 10, std::nullopt, 7));
  ASSERT_TRUE(env().runUntil([&] { return retrying; }));
  // A trip's voice note whose record an earlier run left.
  std::unique_ptr<PXGenericRequest> left =
      PXGenericRequest::create("move/8/upload", PXParams{{"move_id", 8}, {"type", 1}});
  left->setUpload(kit::Value(note), "data");
  {
    // An outbox of its own stands for the earlier run that kept it and ended.
    PXOwedRequests earlierRun;
    const uint64_t key = earlierRun.keep(std::move(left), PXUploadManager::kRetryLevel);
    ASSERT_TRUE(earlierRun.isStored(key));
  }

  PXSettingViewController* screen = open();
  ASSERT_TRUE(tap(cell(screen, 1)));
  answerSheet(true);
  EXPECT_FALSE(kit::fileExists(imageCacheFile()));
  EXPECT_TRUE(kit::fileExists(segment));
  EXPECT_TRUE(kit::fileExists(note));

  server().reply("move/7/upload", Reply::envelope(0));
  server().reply("move/8/upload", Reply::envelope(0));
  env().fastForwardBy(kit::seconds(PXOwedRequests::kFirstRetryDelay));
  PXUploadManager::adoptSavedUploads();
  struct Owed {
    const char* path;
    const char* content;
    size_t attempts;
  };
  for (const Owed& owed : {Owed{"move/7/upload", "#!AMR\nsegment", 2}, Owed{"move/8/upload", "#!AMR\nnote", 1}}) {
    SCOPED_TRACE(owed.path);
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(owed.path) == owed.attempts; }));
    const PXFakeAppServer::Request request = server().lastRequest(owed.path);
    ASSERT_NE(request.part("data"), nullptr);
    EXPECT_EQ(request.part("data")->content, owed.content);
  }
  // The evidence goes once the server has it.
  EXPECT_TRUE(env().runUntil([&] { return !kit::fileExists(segment); }));
}

TEST_F(PXSettingViewControllerTest, LogOutReachesTheServerAfterTheScreenIsGone) {
  PXWindow appWindow;
  PXFastLaunchService::sharedInstance().setWindow(&appWindow);
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  store.setUser_id("L1001");
  store.setToken("T-secret");
  store.setUser_name("张三");
  store.setUser_avatar("http://127.0.0.1/a.png");
  store.setPhone("13800000000");
  // The sign-in notifications stay silent: the sign-in page is shown directly.
  int notifications = 0;
  std::vector<kit::ObserverToken> observers;
  for (const char* name : {PXNotification::kUserMustLogin, PXNotification::kUserInvalid, PXNotification::kUserIdChange}) {
    observers.push_back(kit::NotificationCenter::defaultCenter().addObserver(
        name, [&](const kit::Notification&) { ++notifications; }));
  }
  server().stall("user/logout");
  // The person's trip is told of the sign-out while their sign-in is still there to end it with.
  std::vector<std::optional<std::string>> tripSignOuts;
  PXMoveContext::sharedInstance().onSignOut = [&] { tripSignOuts.push_back(store.token()); };

  PXSettingViewController* screen = open();
  ASSERT_TRUE(tap(screen->logoutButton()));
  answerSheet(true);
  EXPECT_THAT(tripSignOuts, ElementsAre("T-secret"));
  // The screen goes with the stack it was on.
  navigation().popViewController(false);
  env().runUntilIdle();
  server().release("user/logout");
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("user/logout") == 1; }));
  EXPECT_EQ(server().lastRequest("user/logout").method, "GET");
  EXPECT_EQ(server().lastRequest("user/logout").header("uid"), "L1001");
  EXPECT_EQ(server().lastRequest("user/logout").header("token"), "T-secret");

  EXPECT_EQ(store.user_id(), std::nullopt);
  EXPECT_EQ(store.token(), std::nullopt);
  EXPECT_TRUE(store.is_user_kicked());
  EXPECT_EQ(store.user_name(), "张三");
  EXPECT_EQ(store.user_avatar(), "http://127.0.0.1/a.png");
  EXPECT_EQ(store.phone(), "13800000000");
  ASSERT_NE(appWindow.rootViewController(), nullptr);
  EXPECT_EQ(appWindow.rootViewController(), PXFastLaunchService::sharedInstance().loginNavi());
  EXPECT_FALSE(PXFastLaunchService::isSignedIn());
  EXPECT_EQ(notifications, 0);
  PXFastLaunchService::sharedInstance().setWindow(nullptr);
}

TEST_F(PXSettingViewControllerTest, SharesCarryTheBuildConstants) {
  wechat_.setInstalled(true);
  qq_.setInstalled(true);
  PXSettingViewController* screen = open();
  ASSERT_EQ(screen->tableView()->numberOfRows(0), 5);
  ASSERT_TRUE(tap(cell(screen, 4)));
  ASSERT_NE(screen->shareAlertView(), nullptr);
  screen->shareAlertView()->hide();

  const std::string title = std::string(kPXPublisherName) + "推出Tollan，挪车、驾照查分、查违章、身份验证样样行";
  for (unsigned type : {1u, 2u}) {
    SCOPED_TRACE(type);
    screen->shareWithType(type);
    ASSERT_FALSE(wechat_.sentWebPages().empty());
    const kit::WechatWebPage& page = wechat_.sentWebPages().back();
    EXPECT_EQ(page.pageUrl, kPXDownloadURL);
    EXPECT_EQ(page.title, title);
    EXPECT_EQ(page.description, "用Tollan，不留电话也能挪车哦！更有身份验证、违章查询、驾照查分等功能，非常好用！");
    EXPECT_FALSE(page.thumbData.empty());
  }
  screen->shareWithType(3);
  ASSERT_EQ(qq_.sentNews().size(), 1u);
  EXPECT_EQ(qq_.sentNews()[0].title, std::string(kPXPublisherShortName) + "Tollan");
  EXPECT_EQ(qq_.sentNews()[0].description, "挪车,身份验证,查违章,驾照查分,好用!");
  EXPECT_EQ(qq_.sentNews()[0].url, kPXDownloadURL);
}

TEST_F(PXSettingViewControllerTest, WeiboWithoutATokenSignsInFirstThenPosts) {
  weibo_.setInstalled(true);
  PXSettingViewController* screen = open();
  struct Case {
    const char* name;
    std::optional<kit::WeiboWebError> error;
    const char* toast;
  };
  const Case kCases[] = {{"posted", std::nullopt, "分享成功"}, {"refused", kit::WeiboWebError{20019, "repeated"}, "分享失败"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PXWeiboOpenHandle::sharedInstance().userInfo().accessToken = " ";
    const size_t authorizations = weibo_.authorizeRequests().size();
    const size_t posted = weibo_.postedStatuses().size();
    screen->shareWithType(4);
    EXPECT_EQ(weibo_.authorizeRequests().size(), authorizations + 1);
    EXPECT_EQ(weibo_.postedStatuses().size(), posted);

    weibo_.scriptStatusOutcome({{}, c.error});
    EXPECT_TRUE(PXWeiboOpenHandle::sharedInstance().handleOpenURL(weibo_.callbackURL(
        kit::WeiboAnswer{kit::WeiboAnswer::Kind::kAuthorize, 0, "UID", "TOKEN"})));
    ASSERT_TRUE(env().runUntil([&] { return weibo_.postedStatuses().size() == posted + 1; }));
    const kit::WeiboStatus& status = weibo_.postedStatuses().back();
    EXPECT_EQ(status.text, std::string(kPXPublisherName) +
                               "Tollan，不留电话也能挪车哦！更有身份验证、违章查询、安全出行、驾照查分等功能，非常好用！下载地址：" +
                               kPXDownloadURL);
    EXPECT_TRUE(status.imageData.has_value());
    EXPECT_EQ(status.accessToken, "TOKEN");
    ASSERT_TRUE(env().runUntil([&] { return PXFastServiceAlertView::sharedInstance().visibleText() == std::string("  ") + c.toast + "  "; }));
    env().fastForwardBy(5s);
  }
}

}  // namespace
