#include "vehicles/PXDriveLicenseBaseController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "kit/base/Json.h"
#include "kit/gui/AlertView.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/social/PXTencentOpenHandle.h"
#include "core/social/PXWeiboOpenHandle.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXViewControllerScreen.h"
#include "ui/alerts/PXProgressOverlay.h"
#include "ui/base/PXBaseViewController.h"
#include "vehicles/PXDriveLicenseHistoryCell.h"
#include "vehicles/PXDriveLicenseHistoryViewController.h"
#include "vehicles/PXDriveLicenseSearchViewController.h"
#include "vehicles/PXDriveSearchResultViewController.h"
#include "vehicles/PXVehicles.h"

namespace {

constexpr char kNotReady[] = R"({"error":60401,"message":"查询中"})";
constexpr char kTwo[] = R"({"error":0,"message":"","data":{"lics":[
  {"qid":"1","name":"张三","left_score":"9","update_time":"2015-06-01"},
  {"qid":2,"name":"李四","left_score":"12","update_time":"2015-06-02"}]}})";

class PXDriveLicenseBaseControllerTest : public PXScreenTest {
 protected:
  PXDriveLicenseBaseControllerTest() { push(kit::ViewController::create<PXBaseViewController>()); }
  PXDriveLicenseBaseController* open() {
    PXDriveLicenseBaseController* screen = push(kit::ViewController::create<PXDriveLicenseBaseController>());
    EXPECT_TRUE(env().runUntil([&] { return screen->hostedController() != nullptr; }));
    return screen;
  }
};

TEST_F(PXDriveLicenseBaseControllerTest, SavedQueriesShowWithAddWhichPushesAForm) {
  server().reply("user/driver/licenses", kTwo);
  PXDriveLicenseBaseController* screen = open();
  auto* history = dynamic_cast<PXDriveLicenseHistoryViewController*>(screen->hostedController());
  ASSERT_TRUE(history);
  EXPECT_EQ(history->historyList(), screen->historyList()) << "one shared list, not a copy";
  EXPECT_EQ(screen->historyList()->size(), 2u);
  EXPECT_EQ(PXDriveLicenseQueryID((*screen->historyList())[1]), "2");
  // One card per saved query.
  history->tableView()->layoutIfNeeded();
  ASSERT_EQ(history->tableView()->numberOfSections(), 2);
  auto* card = dynamic_cast<PXDriveLicenseHistoryCell*>(history->tableView()->cellForRow({1, 0}));
  ASSERT_TRUE(card);
  EXPECT_EQ(card->titleLabel()->text(), "李四的驾照");
  EXPECT_EQ(card->scoreLabel()->text(), "12");
  EXPECT_EQ(card->timeLabel()->text(), "上次查询时间2015-06-02");
  EXPECT_EQ(card->frame().height, PXDriveLicenseHistoryCell::kHeight);
  EXPECT_EQ(card->chartImageView()->image().size(), (kit::Size{110, 110}));
  ASSERT_TRUE(screen->addButton());
  EXPECT_FALSE(screen->addButton()->isHidden());
  EXPECT_EQ(screen->rightButtonFlag(), 0);
  ASSERT_TRUE(tap(screen->navigationItem().rightBarButtonItem()->customView()));
  env().fastForwardBy(std::chrono::seconds(1));
  ASSERT_TRUE(topScreenAs<PXDriveLicenseSearchViewController>());

  // Coming back, the entry screen does not load the list again; only the
  // saved-queries screen refreshes it as it appears.
  const size_t before = server().requestCount("user/driver/licenses");
  navigation().popViewController(false);
  env().fastForwardBy(std::chrono::seconds(1));
  EXPECT_EQ(topScreenAs<PXDriveLicenseBaseController>(), screen);
  EXPECT_TRUE(env().runUntil([&] { return server().requestCount("user/driver/licenses") == before + 1; }));
  env().fastForwardBy(std::chrono::seconds(1));
  EXPECT_EQ(server().requestCount("user/driver/licenses"), before + 1);
  EXPECT_EQ(screen->hostedController(), history);
}

// The hosted screen covers the entry's bar: it shows the green bar picture
// itself, so the white title, back arrow and "添加" stay readable.
TEST_F(PXDriveLicenseBaseControllerTest, TheBarStaysGreenOverTheHostedScreen) {
  const uint32_t green = screenshot().bitmap()->straightPixel(235, 8);
  for (const char* reply : {kTwo, R"({"error":0,"message":"","data":{"lics":[]}})"}) {
    SCOPED_TRACE(reply);
    server().reply("user/driver/licenses", reply);
    PXDriveLicenseBaseController* screen = open();
    env().fastForwardBy(std::chrono::seconds(1));
    EXPECT_EQ(screenshot().bitmap()->straightPixel(235, 8), green);
    EXPECT_TRUE(screen->hostedController()->isVisible());
    navigation().popViewController(false);
    env().fastForwardBy(std::chrono::seconds(5));
  }
}

TEST_F(PXDriveLicenseBaseControllerTest, NoSavedQueryOrAFailedLoadEmbedsTheForm) {
  struct Case {
    const char* name;
    std::string reply;
    bool share;
  };
  const Case kCases[] = {
      {"none saved", R"({"error":0,"message":"","data":{"lics":[]}})", true},
      {"no list", R"({"error":0,"message":"","data":{}})", true},
      {"failed", R"({"error":50001,"message":"失败"})", false},
      {"data is no dictionary", R"({"error":0,"message":"","data":[1]})", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().reply("user/driver/licenses", c.reply);
    PXDriveLicenseBaseController* screen = open();
    EXPECT_TRUE(dynamic_cast<PXDriveLicenseSearchViewController*>(screen->hostedController()));
    EXPECT_EQ(screen->rightButtonFlag(), c.share ? 1 : 0);
    if (c.share) {
      EXPECT_EQ(screen->addButton(), nullptr);
      ASSERT_TRUE(screen->navigationItem().rightBarButtonItem());
    } else {
      ASSERT_TRUE(screen->addButton());
      EXPECT_TRUE(screen->addButton()->isHidden());
    }
    EXPECT_FALSE(screen->progressHuds() && screen->progressHuds()->isShowing());
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXDriveLicenseBaseControllerTest, SavedQueryRequeryOpensTheResultWithItsDeleteButton) {
  server().reply("user/driver/licenses", kTwo);
  server().reply("user/driver/license", R"({"error":0,"message":"","data":{"sid":"s-3"}})");
  for (int i = 0; i < 2; ++i) server().replyOnce("driver/info/result", PXFakeAppServer::Reply::json(kNotReady));
  server().reply("driver/info/result", R"({"error":0,"message":"","data":{"info":{"xm":"李四"},"list":[]}})");
  PXDriveLicenseBaseController* screen = open();
  auto* history = dynamic_cast<PXDriveLicenseHistoryViewController*>(screen->hostedController());
  ASSERT_TRUE(history);
  history->didSelectRow(*history->tableView(), {1, 0});
  for (size_t n = 1; n <= 2; ++n) {
    ASSERT_TRUE(env().runUntil([&] { return history->isWaitingToAskAgain(); }));
    EXPECT_EQ(server().requestCount("driver/info/result"), n);
    env().fastForwardBy(std::chrono::milliseconds(900));
    EXPECT_EQ(server().requestCount("driver/info/result"), n) << "asked again before a second";
    env().fastForwardBy(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(server().lastRequest("user/driver/license").formValue("qid"), "2");
  EXPECT_EQ(server().lastRequest("driver/info/result").queryValue("sid"), "s-3");
  ASSERT_TRUE(env().runUntil([&] { return topScreenAs<PXDriveSearchResultViewController>() != nullptr; }));
  auto* page = topScreenAs<PXDriveSearchResultViewController>();
  EXPECT_TRUE(page->rightButton());

  // Deleted there, it is gone here on return.
  server().reply("user/driver/license/delete", R"({"error":0,"message":""})");
  server().reply("user/driver/licenses", R"({"error":0,"message":"","data":{"lics":[{"qid":"1","name":"张三"}]}})");
  ASSERT_TRUE(tap(page->navigationItem().rightBarButtonItem()->customView()));
  ASSERT_TRUE(tap(kit::SystemSheet::visibleSheets().at(0)->buttonAtIndex(0)));
  ASSERT_TRUE(env().runUntil([&] { return topScreenAs<PXDriveLicenseBaseController>() == screen; }));
  env().fastForwardBy(std::chrono::seconds(1));
  ASSERT_EQ(screen->historyList()->size(), 1u);
  EXPECT_EQ(PXDriveLicenseQueryID(screen->historyList()->at(0)), "1");
}

// The saved-queries screen refreshes the list as it appears; when that
// answer comes after the deletion's, it is older than the deletion and must
// not bring the deleted query back under the form.
TEST_F(PXDriveLicenseBaseControllerTest, DeletingTheLastSavedQueryEmbedsTheForm) {
  constexpr char kList[] = "user/driver/licenses";
  server().reply(kList, R"({"error":0,"message":"","data":{"lics":[{"qid":"1","name":"张三"}]}})");
  server().reply("user/driver/license/delete", R"({"error":0,"message":""})");
  PXDriveLicenseBaseController* screen = open();
  auto* history = dynamic_cast<PXDriveLicenseHistoryViewController*>(screen->hostedController());
  ASSERT_TRUE(history);
  ASSERT_TRUE(screen->addButton());
  // The entry's load and the saved queries' own refresh as they appear.
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kList) == 2; }));
  ASSERT_TRUE(waitForReplies());

  // Coming back to the saved queries refreshes them again; that answer is held.
  server().stall(kList);
  push(kit::ViewController::create<PXBaseViewController>());
  navigation().popViewController(false);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kList) == 3; }));
  history->commitEditingStyle(*history->tableView(), kit::TableViewCellEditingStyle::kDelete, {0, 0});
  ASSERT_TRUE(env().runUntil([&] { return history->searchController() != nullptr; }));
  server().release(kList);
  EXPECT_TRUE(waitForReplies());
  EXPECT_EQ(server().lastRequest("user/driver/license/delete").queryValue("qid"), "1");
  EXPECT_TRUE(screen->historyList()->empty());
  EXPECT_EQ(screen->navigationItem().rightBarButtonItem(), nullptr);
  EXPECT_EQ(screen->addButton(), nullptr);
}

TEST_F(PXDriveLicenseBaseControllerTest, HomeButtonOpensTheLicenceArea) {
  PXVehicles::registerScreens();
  std::unique_ptr<PXScreen> screen = PXScreenRegistry::sharedInstance().create("PXDriveLicenseBaseController");
  auto* wrapped = dynamic_cast<PXViewControllerScreen*>(screen.get());
  ASSERT_TRUE(wrapped);
  EXPECT_TRUE(dynamic_cast<PXDriveLicenseBaseController*>(wrapped->controller()));
}

// Each test has fresh handles, none registered.
TEST_F(PXDriveLicenseBaseControllerTest, TheEntryRegistersTheShareClientsAsItLoads) {
  server().reply("user/driver/licenses", kTwo);
  ASSERT_FALSE(PXTencentOpenHandle::sharedInstance().isQQAuth());
  open();
  EXPECT_TRUE(PXTencentOpenHandle::sharedInstance().isQQAuth());
  EXPECT_TRUE(PXWeiboOpenHandle::sharedInstance().isWeiboAuth());
}

TEST_F(PXDriveLicenseBaseControllerTest, AFormRegistersTheShareClientsAsItLoads) {
  ASSERT_FALSE(PXWeiboOpenHandle::sharedInstance().isWeiboAuth());
  push(kit::ViewController::create<PXDriveLicenseSearchViewController>());
  EXPECT_TRUE(PXTencentOpenHandle::sharedInstance().isQQAuth());
  EXPECT_TRUE(PXWeiboOpenHandle::sharedInstance().isWeiboAuth());
}

TEST(PXDriveLicenseHistoryChartTest, ScoreIsHeldToTheFullRing) {
  struct Case {
    const char* query;
    int left;
    int lost;
  };
  for (const Case& c : {Case{R"({"left_score":"9"})", 9, 3}, Case{R"({"left_score":12})", 12, 0},
                        Case{R"({})", 0, 12}, Case{R"({"left_score":"15"})", 12, 0},
                        Case{R"({"left_score":-3})", 0, 12}}) {
    EXPECT_EQ(PXDriveLicenseHistoryViewController::chartScores(*kit::Json::parse(c.query)),
              std::make_pair(c.left, c.lost))
        << c.query;
  }
}

}  // namespace
