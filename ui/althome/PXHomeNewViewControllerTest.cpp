#include "ui/althome/PXHomeNewViewController.h"

#include <gtest/gtest.h>

#include "core/db/PXDBManager.h"
#include "core/launch/PXFastLaunchService.h"
#include "core/messages/PXMessageHandler.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/UserDefaults.h"
#include "kit/base/WorkerQueue.h"
#include "kit/gui/AlertView.h"
#include "kit/gui/Application.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Layer.h"
#include "kit/gui/ScrollView.h"
#include "kit/testing/EventInjector.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/home/PXHomeViewController.h"

namespace {

class PXHomeNewViewControllerTest : public PXScreenTest {
 protected:
  PXHomeNewViewControllerTest() {
    PXDBManager::sharedInstance().setupDatabase();
    PXLiteStorage::sharedInstance().setUser_id("L1001");
    PXLiteStorage::sharedInstance().setToken("t");
    kit::UserDefaults::standard().setBool(PXHomeViewController::kTipsKey, true);
  }
  PXHomeNewViewController* open() {
    PXHomeNewViewController* home = push(kit::ViewController::create<PXHomeNewViewController>());
    env().runUntilIdle();
    return home;
  }
  static void saveUnread(int64_t id) {
    PXPushMessage m;
    m.msg_id = id;
    m.category = 2;
    m.message_user_id = "L1001";
    PXMessageHandler::sharedInstance().saveMessage(m);
  }
  static void postUpgrade(bool force, kit::Value latest = kit::Value("3.0")) {
    kit::Value version({{"features", "新功能"}, {"url", "https://example.invalid/app"}});
    if (!latest.isNull()) version.set("latest", std::move(latest));
    kit::NotificationCenter::defaultCenter().post("UPGRADE_NOTIFICATION",
                                                  kit::Value({{"version", version}, {"force_upgrade", force}}));
  }
};

TEST(PXHomeNewViewControllerMetricsTest, SizesFollowTheScreenHeight) {
  struct Case {
    kit::Size screen;
    double S, P, T, R;
  };
  for (const Case c : {Case{{320, 480}, 180, 216, 13, 108}, Case{{320, 568}, 210, 256, 25, 128},
                       Case{{375, 667}, 230, 300, 46.5, 150}}) {
    SCOPED_TRACE(c.screen.height);
    const PXHomeNewViewController::Metrics m = PXHomeNewViewController::metricsFor(c.screen);
    EXPECT_DOUBLE_EQ(m.S, c.S);
    EXPECT_DOUBLE_EQ(m.P, c.P);
    EXPECT_DOUBLE_EQ(m.T, c.T);
    EXPECT_DOUBLE_EQ(m.R, c.R);
    EXPECT_DOUBLE_EQ(m.Y2, m.R - 60 - m.Y1);
  }
  EXPECT_DOUBLE_EQ(PXHomeNewViewController::metricsFor({320, 480}).Y1, 131.0 / 3 - 14);
}

TEST_F(PXHomeNewViewControllerTest, HeaderAndPanelButtonsOpenTheirScreens) {
  PXHomeNewViewController* home = open();
  EXPECT_EQ(home->moveCarButton()->frame(), kit::Rect(55, 25, 210, 210));
  const kit::Rect travel = home->panelButton(106)->frame();
  EXPECT_DOUBLE_EQ(travel.x, 320.0 / 3);
  EXPECT_DOUBLE_EQ(travel.y, 128);
  EXPECT_DOUBLE_EQ(travel.width, 320.0 / 3);
  EXPECT_EQ(home->panelButton(106)->superview()->frame().y, 568 - 64 - 256);
  struct Case {
    int tag;
    const char* screen;
  };
  for (const Case c : {Case{101, "PXMoveCarAndStatusViewController"}, Case{104, "PXDriveLicenseBaseController"},
                       Case{107, "PXAlarmViewController"}}) {
    SCOPED_TRACE(c.tag);
    kit::Button* button = c.tag == 101 ? home->moveCarButton() : home->panelButton(c.tag);
    ASSERT_TRUE(tap(button));
    env().fastForwardBy(kit::seconds(1));
    ASSERT_NE(navigation().topViewController(), home);
    EXPECT_EQ(navigation().topViewController()->title(), c.screen);
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXHomeNewViewControllerTest, EntrancePlaysOncePerView) {
  PXHomeNewViewController* home = open();
  EXPECT_FALSE(home->moveCarButton()->isHidden());
  EXPECT_TRUE(home->isEverShowAnimation());
  EXPECT_EQ(home->moveCarButton()->layer()->animationKeys().size(), 1u);
  EXPECT_TRUE(home->moveMaskImageView()->isHidden());
  env().fastForwardBy(kit::seconds(0.5));
  EXPECT_FALSE(home->moveMaskImageView()->isHidden());  // the car shakes
  EXPECT_EQ(home->moveImageView()->layer()->animationKeys().size(), 1u);
  const double lightX = home->lightImageView()->center().x;
  env().fastForwardBy(kit::seconds(1.8));
  EXPECT_EQ(home->lightImageView()->center().x, lightX - 400);

  // Away and back: no second entrance.
  push(std::make_unique<kit::ViewController>());
  navigation().popViewController(false);
  env().fastForwardBy(kit::seconds(1));
  EXPECT_TRUE(home->moveCarButton()->layer()->animationKeys().empty());

  // After a memory warning while away, the rebuilt view plays it again.
  push(std::make_unique<kit::ViewController>());
  home->didReceiveMemoryWarning();
  EXPECT_FALSE(home->isEverShowAnimation());
  navigation().popViewController(false);
  env().runUntilIdle();
  ASSERT_NE(home->moveCarButton(), nullptr);
  EXPECT_EQ(home->moveCarButton()->layer()->animationKeys().size(), 1u);
}

TEST_F(PXHomeNewViewControllerTest, UnreadDotFollowsTheStoreNotTheNotice) {
  PXHomeNewViewController* home = open();
  kit::View* dot = home->menuDotView();
  EXPECT_TRUE(dot->isHidden());
  EXPECT_EQ(dot->frame(), kit::Rect(320 - 15, 32, 6, 6));
  // The count is read on the worker queue and applied on the main queue.
  auto recount = [this](kit::Value notice) {
    kit::NotificationCenter::defaultCenter().post("NEW_MESSAGE", std::move(notice));
    kit::WorkerQueue::shared().waitUntilIdle();
    env().runUntilIdle();
  };
  recount(kit::Value({{"message_count", 3}}));
  EXPECT_TRUE(dot->isHidden());
  saveUnread(1);
  recount(kit::Value());
  EXPECT_FALSE(dot->isHidden());

  // The profile button hides it though messages remain; leaving moves it out of sight.
  home->leftBarButtonItemPressed(*home->moveCarButton());
  env().fastForwardBy(kit::seconds(1));
  EXPECT_TRUE(dot->isHidden());
  EXPECT_EQ(dot->frame().y, -32);
}

TEST_F(PXHomeNewViewControllerTest, UpgradePromptOnceAtATime) {
  PXHomeNewViewController* home = open();
  postUpgrade(/*force=*/true);
  ASSERT_NE(home->upgradeAlertView(), nullptr);
  EXPECT_EQ(kit::SystemSheet::visibleSheets().size(), 1u);
  EXPECT_EQ(kit::testing::findViewWithText(nullptr, "不再提示"), nullptr);
  postUpgrade(/*force=*/false);  // ignored while one shows
  EXPECT_EQ(kit::SystemSheet::visibleSheets().size(), 1u);
  ASSERT_TRUE(tap(kit::testing::findViewWithText(nullptr, "前往更新")));
  env().runUntilIdle();
  EXPECT_EQ(home->upgradeAlertView(), nullptr);
  EXPECT_EQ(kit::Application::shared().openedURLs().back(), "https://example.invalid/app");

  postUpgrade(/*force=*/false);
  ASSERT_TRUE(tap(kit::testing::findViewWithText(nullptr, "不再提示")));
  env().runUntilIdle();
  EXPECT_EQ(PXLiteStorage::sharedInstance().ignore_upgrade_version(), "3.0");

  // Skipping a notice without a version keeps the skipped one; a numeric version is read as text.
  struct Case {
    kit::Value latest;
    const char* kept;
  };
  for (const Case& c : {Case{kit::Value(), "3.0"}, Case{kit::Value(3.5), "3.5"}}) {
    postUpgrade(/*force=*/false, c.latest);
    ASSERT_TRUE(tap(kit::testing::findViewWithText(nullptr, "不再提示")));
    env().runUntilIdle();
    EXPECT_EQ(PXLiteStorage::sharedInstance().ignore_upgrade_version(), c.kept);
  }
}

TEST_F(PXHomeNewViewControllerTest, TipsComeBackOnEachAppearanceUntilConfirmed) {
  kit::UserDefaults::standard().setBool(PXHomeViewController::kTipsKey, false);
  PXHomeNewViewController* home = open();
  ASSERT_NE(home->tipsAlertView(), nullptr);
  EXPECT_FALSE(home->tipsAlertView()->window()->isHidden());
  ASSERT_TRUE(tap(home->tipsAlertView()->confirmButton()));
  EXPECT_TRUE(home->tipsAlertView()->window()->isHidden());
  EXPECT_TRUE(kit::UserDefaults::standard().boolForKey(PXHomeViewController::kTipsKey));
}

TEST_F(PXHomeNewViewControllerTest, AKickedUserGoesToSignIn) {
  PXLiteStorage::sharedInstance().setIs_user_kicked(true);
  PXWindow window;
  PXFastLaunchService::sharedInstance().setWindow(&window);
  auto home = kit::ViewController::create<PXHomeNewViewController>();
  home->view();
  EXPECT_EQ(window.rootViewController(), PXFastLaunchService::sharedInstance().loginNavi());
  EXPECT_EQ(home->menuDotView()->frame().y, -32);
  PXFastLaunchService::sharedInstance().setWindow(nullptr);
}

}  // namespace
