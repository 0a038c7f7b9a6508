#include "vehicles/PXVehicleListViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/PXBuildConstants.h"
#include "core/PXNotification.h"
#include "core/social/PXSNSOpenHandle.h"
#include "kit/base/Json.h"
#include "kit/base/NotificationCenter.h"
#include "kit/services/testing/FakeQQClient.h"
#include "kit/services/testing/FakeWechatClient.h"
#include "kit/services/testing/FakeWeiboClient.h"
#include "kit/testing/EventInjector.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXBaseViewController.h"
#include "vehicles/PXVehicleDetailViewController.h"
#include "vehicles/PXVehicleListTableViewCell.h"
#include "vehicles/PXVehicleQueryViewController.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Pair;
using namespace std::chrono_literals;

kit::Value car(const std::string& vioId, const std::string& plate, const std::string& fine = "200") {
  return kit::Value{{"vio_id", vioId},       {"hphm", plate},      {"punish_count", 2},
                    {"punish_money", fine},  {"punish_point", 9},  {"update_time", 1431820800}};
}

std::string carsReply(kit::Value::Array cars, const std::string& desc = "每天可查三次") {
  return R"({"error":0,"message":"","data":)" +
         kit::Json::write(kit::Value{{"desc", desc}, {"vios", kit::Value(std::move(cars))}}) + "}";
}

constexpr char kUnbound[] = R"({"error":0,"message":"","data":{}})";

class PXVehicleListViewControllerTest : public PXScreenTest {
 protected:
  PXVehicleListViewControllerTest() {
    push(kit::ViewController::create<PXBaseViewController>());  // home
  }

  PXVehicleListViewController* open(const std::string& reply) {
    server().reply("violation/user/status", reply);
    PXVehicleListViewController* list = push(kit::ViewController::create<PXVehicleListViewController>());
    answered(list, "violation/user/status", 1);
    return list;
  }
  // Waits for the `n`th request to `path` and for the list to have its answer.
  void answered(PXVehicleListViewController* list, const std::string& path, size_t n) {
    ASSERT_TRUE(env().runUntil([&] {
      PXGenericRequest* request = path == "violation/user/unbind" ? list->deleteRequest() : list->request();
      return server().requestCount(path) >= n && request && request->isFinished();
    })) << path;
  }
  static int rows(PXVehicleListViewController* list) { return list->tableView()->numberOfRows(0); }
  static PXVehicleListTableViewCell* row(PXVehicleListViewController* list, int index) {
    return dynamic_cast<PXVehicleListTableViewCell*>(list->tableView()->cellForRow({0, index}));
  }
  static std::vector<std::string> plates(PXVehicleListViewController* list) {
    std::vector<std::string> shown;
    for (int i = 0; i < rows(list); ++i) shown.push_back(row(list, i)->plateLabel()->text());
    return shown;
  }
  // Swipes the row and taps "删除": the confirmation shows.
  void swipeDelete(PXVehicleListViewController* list, int index) {
    ASSERT_TRUE(list->tableView()->showDeleteConfirmation({0, index}));
    kit::Button* remove = row(list, index)->deleteConfirmationButton();
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->currentTitle(), "删除");
    ASSERT_TRUE(tap(remove));
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts().back()->messageLabel()->text(), "确定删除车辆");
  }
  bool emptyViewShown(PXVehicleListViewController* list) {
    return list->noVehicleView() && !list->noVehicleView()->isHidden();
  }
};

TEST_F(PXVehicleListViewControllerTest, WithoutCarsTheEmptyViewOffersTheForm) {
  server().stall("violation/user/status");
  server().reply("violation/user/status", carsReply({}, "每天可查三次"));
  PXVehicleListViewController* list = push(kit::ViewController::create<PXVehicleListViewController>());
  ASSERT_NE(list->indicatorView(), nullptr);
  EXPECT_EQ(list->indicatorView()->superview(), navigation().view());
  EXPECT_TRUE(list->indicatorView()->isAnimating());
  server().release("violation/user/status");
  answered(list, "violation/user/status", 1);
  EXPECT_FALSE(list->indicatorView()->isAnimating());
  ASSERT_TRUE(emptyViewShown(list));
  EXPECT_NE(kit::testing::findViewWithText(list->noVehicleView(), "您还没有任何查询记录"), nullptr);
  EXPECT_NE(kit::testing::findViewWithText(list->noVehicleView(), "快来添加要查询的车辆吧"), nullptr);
  EXPECT_EQ(list->noVehicleAddButton()->currentTitle(), "+添加查询车辆");
  EXPECT_EQ(list->footView(), nullptr);

  ASSERT_TRUE(tap(list->noVehicleAddButton()));
  env().fastForwardBy(1s);
  auto* form = topScreenAs<PXVehicleQueryViewController>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->desc(), "每天可查三次");

  // Leaving the list takes its spinner off the navigation controller's view.
  navigation().popToRootViewController(false);
  env().fastForwardBy(1s);
  EXPECT_EQ(kit::testing::findViewWithName(navigation().view(), "indicatorView"), nullptr);
}

TEST_F(PXVehicleListViewControllerTest, RowsShowEachCarAndOpenItsViolations) {
  kit::Value missing{{"vio_id", "3"}, {"hphm", "皖C1"}};
  const kit::Value longFine = car("4", "皖D1", "1234567890123.50");
  PXVehicleListViewController* list = open(carsReply({car("1", "皖A12345"), car("2", "皖B2"), missing, longFine}));
  ASSERT_EQ(rows(list), 4);
  EXPECT_FALSE(emptyViewShown(list));
  ASSERT_NE(list->footView(), nullptr);
  EXPECT_EQ(list->footAddButton()->currentTitle(), "+继续添加查询车辆");
  PXVehicleListTableViewCell* first = row(list, 0);
  first->layoutIfNeeded();
  EXPECT_FALSE(first->topLine()->isHidden());
  EXPECT_TRUE(row(list, 1)->topLine()->isHidden());
  EXPECT_EQ(first->countLabel()->text(), "2");
  EXPECT_EQ(first->moneyLabel()->text(), "200");
  EXPECT_EQ(first->pointLabel()->text(), "9");
  EXPECT_EQ(first->updateLabel()->text(), "上次更新：2015年05月17日");
  PXVehicleListTableViewCell* zero = row(list, 2);
  zero->layoutIfNeeded();
  EXPECT_EQ(zero->arrowView()->frame(), (kit::Rect{320 - 53, 35, 8, 14}));
  EXPECT_EQ(zero->moneyLabel()->text(), "");
  EXPECT_EQ(zero->countLabel()->text(), "0");
  EXPECT_EQ(zero->pointLabel()->text(), "0");
  PXVehicleListTableViewCell* pushed = row(list, 3);
  pushed->layoutIfNeeded();
  EXPECT_EQ(pushed->arrowView()->frame().x, pushed->pointLabel()->frame().maxX() + 10);

  server().stall("violation/record/queryid");
  ASSERT_TRUE(tap(row(list, 0)));
  env().fastForwardBy(1s);
  auto* violations = topScreenAs<PXVehicleDetailViewController>();
  ASSERT_NE(violations, nullptr);
  EXPECT_EQ(violations->title(), "皖A12345");
  EXPECT_EQ(violations->page_source(), 1);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("violation/record/queryid") == 1; }));
  EXPECT_THAT(server().lastRequest("violation/record/queryid").form, Contains(Pair("vio_id", "1")));
  server().release("violation/record/queryid");
}

TEST_F(PXVehicleListViewControllerTest, ReloadsQuietlyWhileCovered) {
  PXVehicleListViewController* list = open(carsReply({car("1", "皖A1")}));
  ASSERT_TRUE(tap(list->footAddButton()));
  env().fastForwardBy(1s);
  ASSERT_NE(topScreenAs<PXVehicleQueryViewController>(), nullptr);

  server().stall("violation/user/status");
  server().reply("violation/user/status", carsReply({car("1", "皖A1"), car("2", "皖B2")}));
  kit::NotificationCenter::defaultCenter().post(PXNotification::kVehicleListRefresh);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("violation/user/status") == 2; }));
  EXPECT_FALSE(list->indicatorView()->isAnimating()) << "no spinner for a quiet reload";
  server().release("violation/user/status");
  answered(list, "violation/user/status", 2);
  EXPECT_EQ(plates(list), (std::vector<std::string>{"皖A1", "皖B2"}));
}

TEST_F(PXVehicleListViewControllerTest, RemovingTheOnlyCarShowsTheEmptyViewWithoutAskingForTheList) {
  PXVehicleListViewController* list = open(carsReply({car("7", "皖A7")}));
  server().reply("violation/user/unbind", kUnbound);
  swipeDelete(list, 0);
  ASSERT_TRUE(tapAlertButton(1));
  answered(list, "violation/user/unbind", 1);
  const PXFakeAppServer::Request unbind = server().lastRequest("violation/user/unbind");
  EXPECT_EQ(unbind.method, "POST");
  EXPECT_THAT(unbind.form, Contains(Pair("vio_id", "7")));
  EXPECT_EQ(rows(list), 0);
  EXPECT_TRUE(emptyViewShown(list));
  env().fastForwardBy(1s);
  EXPECT_FALSE(list->progressHuds()->isShowing());
  EXPECT_EQ(server().requestCount("violation/user/status"), 1u);
}

TEST_F(PXVehicleListViewControllerTest, CancellingTheConfirmationSendsNothing) {
  PXVehicleListViewController* list = open(carsReply({car("7", "皖A7"), car("8", "皖A8")}));
  swipeDelete(list, 1);
  ASSERT_TRUE(tapAlertButton(0));
  env().fastForwardBy(1s);
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(server().requestCount("violation/user/unbind"), 0u);
  EXPECT_EQ(rows(list), 2);
}

TEST_F(PXVehicleListViewControllerTest, ARemovalTakesTheCarThatWasConfirmedWhateverReloadsDid) {
  struct Case {
    const char* name;
    bool reloadBeforeConfirming;  // else while the server removes it
    kit::Value::Array reloaded;
    std::vector<std::string> left;
  };
  const Case kCases[] = {
      {"moved to the top while removing", false, {car("2", "皖B"), car("3", "皖C")}, {"皖C"}},
      {"gone already while removing", false, {car("3", "皖C")}, {"皖C"}},
      {"moved to the top before confirming", true, {car("2", "皖B"), car("1", "皖A")}, {"皖A"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    PXVehicleListViewController* list = open(carsReply({car("1", "皖A"), car("2", "皖B")}));
    server().reply("violation/user/unbind", kUnbound);
    swipeDelete(list, 1);  // 皖B
    auto reload = [&] {
      server().reply("violation/user/status", carsReply(c.reloaded));
      kit::NotificationCenter::defaultCenter().post(PXNotification::kVehicleListRefresh);
      answered(list, "violation/user/status", 2);
    };
    if (c.reloadBeforeConfirming) {
      reload();
      ASSERT_TRUE(tapAlertButton(1));
    } else {
      server().stall("violation/user/unbind");
      ASSERT_TRUE(tapAlertButton(1));
      ASSERT_TRUE(env().runUntil([&] { return server().requestCount("violation/user/unbind") == 1; }));
      reload();
      server().release("violation/user/unbind");
    }
    answered(list, "violation/user/unbind", 1);
    EXPECT_THAT(server().lastRequest("violation/user/unbind").form, Contains(Pair("vio_id", "2")));
    EXPECT_EQ(plates(list), c.left);
    navigation().popToRootViewController(false);
    env().fastForwardBy(1s);
  }
}

TEST_F(PXVehicleListViewControllerTest, FailuresToastAndKeepWhatIsShown) {
  PXVehicleListViewController* list = open(R"({"error":7001,"message":"查询服务繁忙"})");
  EXPECT_TRUE(emptyViewShown(list));
  EXPECT_THAT(toast(), HasSubstr("查询服务繁忙"));
  EXPECT_FALSE(list->indicatorView()->isAnimating());

  server().reply("violation/user/status", carsReply({car("1", "皖A1")}));
  list->refreshView();
  answered(list, "violation/user/status", 2);
  EXPECT_FALSE(emptyViewShown(list));
  server().reply("violation/user/status", R"({"error":7001,"message":"又忙了"})");
  list->refreshView();
  answered(list, "violation/user/status", 3);
  EXPECT_FALSE(emptyViewShown(list)) << "cars already shown stay";
  EXPECT_EQ(rows(list), 1);

  server().reply("violation/user/unbind", R"({"error":7003,"message":"解绑失败"})");
  swipeDelete(list, 0);
  ASSERT_TRUE(tapAlertButton(1));
  answered(list, "violation/user/unbind", 1);
  EXPECT_THAT(toast(), HasSubstr("解绑失败"));
  EXPECT_EQ(rows(list), 1);
}

class PXVehicleListShareTest : public PXVehicleListViewControllerTest {
 protected:
  void shareTo(PXVehicleListViewController* list, int tag) {
    ASSERT_TRUE(tap(list->navigationItem().rightBarButtonItem()->customView()));
    PXSettingShareAlertView* sheet = list->share().shareAlertView();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(tap(sheet->backgroundView()->viewWithTag(tag)));
    env().runUntilIdle();
  }

  kit::testing::FakeWechatClient& wechat_ = kit::testing::FakeWechatClient::install();
  kit::testing::FakeQQClient& qq_ = kit::testing::FakeQQClient::install();
  kit::testing::FakeWeiboClient& weibo_ = kit::testing::FakeWeiboClient::install();
};

TEST_F(PXVehicleListShareTest, SharesTheFeatureToEachTarget) {
  PXVehicleListViewController* list = open(carsReply({}));
  shareTo(list, PXSettingShareAlertView::kTagWechatFriend);
  shareTo(list, PXSettingShareAlertView::kTagWechatMoments);
  ASSERT_EQ(wechat_.sentWebPages().size(), 2u);
  const kit::WechatWebPage& page = wechat_.sentWebPages()[0];
  EXPECT_EQ(page.pageUrl, kPXDownloadURL);
  EXPECT_EQ(page.title, "Tollan违章查询，看得见的快、准、稳");
  EXPECT_EQ(page.description, "来自官方，用身份证后四位就能查，跟车架号说拜拜吧");
  EXPECT_FALSE(page.thumbData.empty());
  EXPECT_EQ(page.scene, kit::WechatWebPage::kSceneChat);
  EXPECT_EQ(wechat_.sentWebPages()[1].scene, kit::WechatWebPage::kSceneMoments);

  shareTo(list, PXSettingShareAlertView::kTagQQ);
  EXPECT_EQ(PXSNSOpenHandle::sharedInstance().shareType(), PXSNSOpenHandle::kShareTypeQQ);
  ASSERT_EQ(qq_.sentNews().size(), 1u);
  EXPECT_EQ(qq_.sentNews()[0].description, "来自官方，用身份证后四位就能查，跟车架号说拜拜吧");
  EXPECT_EQ(qq_.sentNews()[0].url, kPXDownloadURL);
}

TEST_F(PXVehicleListShareTest, WeiboWithoutATokenSignsInFirst) {
  PXVehicleListViewController* list = open(carsReply({}));
  shareTo(list, PXSettingShareAlertView::kTagWeibo);
  EXPECT_EQ(PXSNSOpenHandle::sharedInstance().shareType(), PXSNSOpenHandle::kShareTypeWeibo);
  ASSERT_EQ(weibo_.authorizeRequests().size(), 1u);
  EXPECT_TRUE(weibo_.postedStatuses().empty());

  ASSERT_NO_FATAL_FAILURE(signInToWeiboAndExpectTheAppPosted(weibo_));

  // Signed in: the next share posts at once; a failed post says so.
  weibo_.scriptStatusOutcome({{}, kit::WeiboWebError{21332, "expired"}});
  shareTo(list, PXSettingShareAlertView::kTagWeibo);
  EXPECT_EQ(weibo_.authorizeRequests().size(), 1u);
  EXPECT_EQ(weibo_.postedStatuses().size(), 2u);
  EXPECT_EQ(toast(), "  分享失败  ");
}

}  // namespace
