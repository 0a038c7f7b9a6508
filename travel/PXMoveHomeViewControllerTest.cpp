#include <gtest/gtest.h>

#include "core/PXBuildConstants.h"
#include "core/PXNotification.h"
#include "core/db/PXDBManager.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/messages/PXMessageHandler.h"
#include "core/messages/PXMessageScreen.h"
#include "core/move/PXMoveContext.h"
#include "core/social/PXWeiboOpenHandle.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/NotificationCenter.h"
#include "kit/services/testing/FakeQQClient.h"
#include "kit/services/testing/FakeWechatClient.h"
#include "kit/services/testing/FakeWeiboClient.h"
#include "testsupport/screen/PXScreenTest.h"
#include "travel/PXMoveHomeViewController.h"
#include "travel/PXTrackListViewController.h"
#include "travel/PXTravel.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/base/PXPlaceholderViewController.h"

namespace {

using namespace std::chrono_literals;

class PXMoveHomeViewControllerTest : public PXScreenTest {
 protected:
  PXMoveHomeViewControllerTest() {
    PXDBManager::sharedInstance().setupDatabase();
    PXDBManager::configInstance().setupDatabase();
    PXLiteStorage::sharedInstance().setUser_id("L1001");
    PXTravel::registerScreens();
  }

  // A running trip of `type` due `secondsLeft` from now (negative: overdue).
  void startTrip(int type, int64_t secondsLeft) {
    PXMoveContext& context = PXMoveContext::sharedInstance();
    const int64_t now = kit::Time::now().wholeSecondsSince1970();
    context.setMove_id(77);
    context.setType(type);
    context.setStart_time(static_cast<int32_t>(now - 600));
    context.setLatest_expect(static_cast<int32_t>(secondsLeft + 600));
  }
  PXMoveHomeViewController* open() {
    home_ = push(kit::ViewController::create<PXMoveHomeViewController>());
    return home_;
  }
  std::string titleOf(kit::Button* button) {
    return button->titleForState(kit::ControlState::kNormal).value_or("");
  }

  PXMoveHomeViewController* home_ = nullptr;
};

TEST_F(PXMoveHomeViewControllerTest, TimeBadgeTable) {
  struct Case {
    const char* name;
    int type;
    int64_t left;
    const char* text;
    bool wider;  // than the 70-point minimum
  };
  const Case kCases[] = {
      {"walk due in 25 min 10 s", 1, 1510, "剩余26分钟", false},
      {"walk due in 90 s", 1, 90, "剩余2分钟", false},
      {"exactly two hours: minutes never below 1", 1, 7200, "剩余2小时1分钟", true},
      {"car overdue by 3700 s", 2, -3700, "超时1小时2分钟", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    startTrip(c.type, c.left);
    open();
    kit::Button* shown = c.type == 1 ? home_->nightWalkTimeButton() : home_->nightCarTimeButton();
    kit::Button* hidden = c.type == 1 ? home_->nightCarTimeButton() : home_->nightWalkTimeButton();
    kit::Button* under = c.type == 1 ? home_->nightWalkButton() : home_->nightCarButton();
    EXPECT_FALSE(shown->isHidden());
    EXPECT_TRUE(hidden->isHidden());
    EXPECT_EQ(titleOf(shown), c.text);
    // At least 70 wide, centred under its trip button.
    if (c.wider) {
      EXPECT_GT(shown->frame().width, 70);
    } else {
      EXPECT_EQ(shown->frame().width, 70);
    }
    EXPECT_DOUBLE_EQ(shown->frame().midX(), under->frame().midX());
    EXPECT_EQ(shown->frame().height, 20);
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXMoveHomeViewControllerTest, NoTripHidesBothTimes) {
  PXMoveContext::sharedInstance().setMove_id(0);
  open();
  EXPECT_TRUE(home_->nightWalkTimeButton()->isHidden());
  EXPECT_TRUE(home_->nightCarTimeButton()->isHidden());
  EXPECT_FALSE(home_->isRefreshScheduled());
}

TEST_F(PXMoveHomeViewControllerTest, RefreshesEveryMinuteWhileShownAndStopsOnLeaving) {
  startTrip(1, 1510);
  open();
  EXPECT_EQ(titleOf(home_->nightWalkTimeButton()), "剩余26分钟");
  env().fastForwardBy(60s);
  EXPECT_EQ(titleOf(home_->nightWalkTimeButton()), "剩余25分钟");

  // Leaving for another screen stops the refresh; coming back updates at once.
  ASSERT_TRUE(tap(home_->trackButton()));
  env().runUntilIdle();
  EXPECT_FALSE(home_->isRefreshScheduled());
  env().clock().jumpBy(300s);
  navigation().popViewController(false);
  env().runUntilIdle();
  EXPECT_EQ(titleOf(home_->nightWalkTimeButton()), "剩余20分钟");
  EXPECT_TRUE(home_->isRefreshScheduled());

  // A trip ending elsewhere hides the time at once.
  kit::NotificationCenter::defaultCenter().post(PXNotification::kMoveIdChange,
                                                kit::Value{{"move_id", 0}});
  EXPECT_TRUE(home_->nightWalkTimeButton()->isHidden());
  EXPECT_FALSE(home_->isRefreshScheduled());
  // A missing id counts as no trip too; a new one shows the time again.
  kit::NotificationCenter::defaultCenter().post(PXNotification::kMoveIdChange,
                                                kit::Value{{"move_id", 78}});
  EXPECT_FALSE(home_->nightWalkTimeButton()->isHidden());
  kit::NotificationCenter::defaultCenter().post(PXNotification::kMoveIdChange, kit::Value());
  EXPECT_TRUE(home_->nightWalkTimeButton()->isHidden());
}

TEST_F(PXMoveHomeViewControllerTest, RedDotWhileAWatchedTripRunsGoneAfterTheFirstTap) {
  PXPushMessage start;
  start.msg_id = 1;
  start.category = 2;
  start.message_user_id = "L1001";
  start.msg_type = 1;
  start.content = "出发了";
  start.move_id = 812;
  start.target_user_id = 7;
  start.time = kit::Time::now().wholeSecondsSince1970() - 3600;
  PXMessageHandler::sharedInstance().saveMessage(start);
  ASSERT_TRUE(PXMessageHandler::sharedInstance().hasUnfinishedMove());
  open();
  ASSERT_TRUE(env().runUntil([&] { return !home_->trackDotView()->isHidden(); }));

  ASSERT_TRUE(tap(home_->trackButton()));
  env().runUntilIdle();
  EXPECT_EQ(home_->trackDotView(), nullptr);
  EXPECT_NE(topScreenAs<PXTrackListViewController>(), nullptr);
}

TEST_F(PXMoveHomeViewControllerTest, NoDotWithoutARunningWatchedTrip) {
  open();
  env().runUntil([] { return false; }, std::chrono::milliseconds(200));
  env().runUntilIdle();
  EXPECT_TRUE(home_->trackDotView()->isHidden());
}

TEST_F(PXMoveHomeViewControllerTest, ButtonsOpenTheirScreensByName) {
  struct Case {
    int tag;
    std::string screen;
  };
  const Case kCases[] = {
      {PXMoveHomeViewController::kAddFriendsTag, PXMoveHomeViewController::kCircleScreen},
      {PXMoveHomeViewController::kNightWalkTag, PXMessageScreen::kWalkNight},
      {PXMoveHomeViewController::kNightCarTag, PXMessageScreen::kCar},
  };
  open();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.screen);
    // Whatever the registry makes for the name is pushed, titled.
    PXScreenRegistry::sharedInstance().registerScreen(
        c.screen, [name = c.screen](const kit::Value& options) {
          return std::make_unique<PXPlaceholderScreen>(name, options);
        });
    ASSERT_TRUE(tap(home_->baseView()->viewWithTag(c.tag)));
    env().runUntilIdle();
    auto* page = topScreenAs<PXPlaceholderViewController>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->screenName(), c.screen);
    navigation().popViewController(false);
    env().runUntilIdle();
  }
  home_->moveButtonClick(105);
  env().runUntilIdle();
  EXPECT_EQ(topScreenAs<PXMoveHomeViewController>(), home_);
}

class PXMoveHomeShareTest : public PXMoveHomeViewControllerTest {
 protected:
  PXMoveHomeShareTest()
      : wechat_(kit::testing::FakeWechatClient::install()),
        qq_(kit::testing::FakeQQClient::install()),
        weibo_(kit::testing::FakeWeiboClient::install()) {
    wechat_.setInstalled(true);
    qq_.setInstalled(true);
    weibo_.setInstalled(true);
  }
  kit::testing::FakeWechatClient& wechat_;
  kit::testing::FakeQQClient& qq_;
  kit::testing::FakeWeiboClient& weibo_;
};

TEST_F(PXMoveHomeShareTest, SharesTheApplicationByTypeAndWeiboSignsInFirst) {
  open();
  home_->rightBarButtonItemPressed(*home_->trackButton());
  ASSERT_NE(home_->shareAlertView(), nullptr);

  for (unsigned type : {1u, 2u}) {
    home_->shareWithType(type);
    ASSERT_FALSE(wechat_.sentWebPages().empty());
    const kit::WechatWebPage& page = wechat_.sentWebPages().back();
    EXPECT_EQ(page.title, "Tollan安全出行，你不再是一个人出行了");
    EXPECT_EQ(page.description, "实时路径关注，实时预警，安全出行的必备伙伴");
    EXPECT_EQ(page.pageUrl, kPXDownloadURL);
    EXPECT_EQ(page.scene,
              type == 2 ? kit::WechatWebPage::kSceneMoments : kit::WechatWebPage::kSceneChat);
  }
  home_->shareWithType(3);
  ASSERT_FALSE(qq_.sentNews().empty());
  EXPECT_EQ(qq_.sentNews().back().title, "Tollan安全出行，你不再是一个人出行了");
  EXPECT_EQ(qq_.sentNews().back().url, kPXDownloadURL);

  PXWeiboOpenHandle::sharedInstance().userInfo().accessToken = "";
  const size_t authorizations = weibo_.authorizeRequests().size();
  home_->shareWithType(4);
  EXPECT_EQ(weibo_.authorizeRequests().size(), authorizations + 1);
  EXPECT_TRUE(weibo_.postedStatuses().empty());
  EXPECT_TRUE(PXWeiboOpenHandle::sharedInstance().handleOpenURL(
      weibo_.callbackURL(kit::WeiboAnswer{kit::WeiboAnswer::Kind::kAuthorize, 0, "UID", "TOKEN"})));
  ASSERT_TRUE(env().runUntil([&] { return weibo_.postedStatuses().size() == 1; }));
  EXPECT_EQ(weibo_.postedStatuses().back().text.rfind(kPXPublisherName, 0), 0u);
  ASSERT_TRUE(env().runUntil(
      [&] { return PXFastServiceAlertView::sharedInstance().visibleText() == "  分享成功  "; }));
}

}  // namespace
