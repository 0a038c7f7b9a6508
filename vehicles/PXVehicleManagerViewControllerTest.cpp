#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/PXNotification.h"
#include "core/net/PXRequestKeeper.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/net/testing/FakeReachability.h"
#include "kit/base/Json.h"
#include "kit/base/NotificationCenter.h"
#include "kit/gui/AlertView.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/base/PXBaseViewController.h"
#include "vehicles/PXAddCarViewController.h"
#include "vehicles/PXCarBindingListCell.h"
#include "vehicles/PXCarBindingListViewController.h"
#include "vehicles/PXDriveLicenseBaseController.h"
#include "vehicles/PXDriveLicenseHistoryViewController.h"
#include "vehicles/PXDriveSearchResultViewController.h"
#include "vehicles/PXVehicleListTableViewCell.h"
#include "vehicles/PXVehicleListViewController.h"
#include "vehicles/PXVehicleManagerViewController.h"
#include "vehicles/PXVehicleQueryViewController.h"

namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

constexpr char kTwoCars[] = R"({"error":0,"message":"","data":[
    {"car_id":"11","car_no":"沪B12345"},{"car_id":12,"car_no":"京A0001"}]})";
constexpr char kRecords[] = R"({"error":0,"message":"","data":[
    {"sid":"s-1","car_no":"苏A1","status":0},{"sid":"s-2","car_no":"苏A2","status":1},
    {"sid":"s-3","car_no":"苏A3","status":5,"remark":"行驶证不清"}]})";
constexpr char kEmpty[] = R"({"error":0,"message":"","data":[]})";

// The older car screen on a stack of its own, as no screen of the app opens it.
class PXVehicleManagerTest : public PXScreenTest {
 protected:
  PXVehicleManagerTest() {
    // A binding and its check are the signed-in person's.
    PXLiteStorage::sharedInstance().setUser_id("u-1");
    PXLiteStorage::sharedInstance().setToken("tk-1");
    push(kit::ViewController::create<PXBaseViewController>());
    server().reply("car/mycars", kTwoCars);
    server().reply("car/myattests", kRecords);
    for (const char* name : {PXNotification::kAddCarSuccess, PXNotification::kRemoveCarSuccess}) {
      tokens_.push_back(kit::NotificationCenter::defaultCenter().addObserver(
          name, [this](const kit::Notification& n) { posted_.push_back(n.name + " " + std::to_string(n.object.intValue())); }));
    }
  }
  PXVehicleManagerViewController* open() {
    PXVehicleManagerViewController* screen = push(kit::ViewController::create<PXVehicleManagerViewController>());
    waitFor("car/mycars", 1);
    EXPECT_TRUE(env().runUntil([&] { return !screen->tipLabel()->text().empty(); }));
    return screen;
  }
  void waitFor(const std::string& path, size_t n) {
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(path) >= n; })) << path;
    env().runUntil([&] { return !hasOverlay(); });
    env().runUntilIdle();
  }
  bool hasOverlay() {
    auto* screen = topScreenAs<PXBaseViewController>();
    return screen && screen->progressHuds() && screen->progressHuds()->isShowing();
  }
  std::vector<std::string> texts(kit::TableView* table) {
    std::vector<std::string> out;
    for (int row = 0; row < table->numberOfRows(0); ++row) {
      if (auto* cell = dynamic_cast<PXVehicleManageViewCell*>(table->cellForRow({0, row})))
        out.push_back(cell->carNumberLabel()->text());
      else if (auto* none = dynamic_cast<PXVehicleManageNodataCell*>(table->cellForRow({0, row})))
        out.push_back(none->tipLabel()->text());
    }
    return out;
  }

  std::vector<kit::ObserverToken> tokens_;
  std::vector<std::string> posted_;
};

TEST_F(PXVehicleManagerTest, TipAndRowsFollowTheCars) {
  struct Case {
    const char* reply;
    const char* tip;
    std::vector<std::string> rows;
  };
  for (const Case& c : {Case{kEmpty, PXVehicleManagerViewController::kInvitationTip, {"无记录"}},
                        Case{kTwoCars, PXVehicleManagerViewController::kCongratulationTip, {"沪B12345", "京A0001"}}}) {
    SCOPED_TRACE(c.reply);
    server().reply("car/mycars", c.reply);
    PXVehicleManagerViewController* screen = open();
    EXPECT_EQ(screen->tipLabel()->text(), c.tip);
    EXPECT_EQ(texts(screen->tableView()), c.rows);
    // The panel is as high as the tip plus 81, the button 21 below the tip, the tabs under the panel.
    const double h = screen->tipLabel()->frame().height;
    EXPECT_GT(h, 15);
    EXPECT_EQ(screen->whiteView()->frame().height, h + 81);
    EXPECT_EQ(screen->addCarButton()->frame().y, h + 21);
    EXPECT_EQ(screen->tableView()->frame().y, h + 81 + 34);
    EXPECT_EQ(screen->bindRecordView()->numberOfRows(0), 0) << "records never asked: no row at all";
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXVehicleManagerTest, RecordsTakeTheirSidAndShowTheirState) {
  PXVehicleManagerViewController* screen = open();
  ASSERT_TRUE(tap(screen->currentBindButton()));
  EXPECT_EQ(server().requestCount("car/mycars"), 1u) << "the tab already shown does nothing";
  ASSERT_TRUE(tap(screen->bindRecordButton()));
  waitFor("car/myattests", 1);
  EXPECT_FALSE(screen->isShowMyCar());
  EXPECT_TRUE(screen->tableView()->isHidden());
  EXPECT_EQ(screen->currentIdicatorView()->frame(), (kit::Rect{118, 25, 55, 1}));
  ASSERT_EQ(screen->bindRecordArray().size(), 3u);
  EXPECT_EQ(screen->bindRecordArray()[0].car_id, "s-1");
  EXPECT_EQ(texts(screen->bindRecordView()),
            (std::vector<std::string>{"正在审核 苏A1", "审核通过 苏A2", "审核失败 苏A3"}));
  const uint32_t dots[] = {0xFFEDC570, 0xFF6AD8A8, 0xFFC4C4C4};
  for (int row = 0; row < 3; ++row) {
    auto* cell = dynamic_cast<PXVehicleManageViewCell*>(screen->bindRecordView()->cellForRow({0, row}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->statusView()->backgroundColor(), kit::Color::fromARGB(dots[row]));
    EXPECT_TRUE(cell->deleteButton()->isHidden());
  }
  // Back on the cars: no new request, the records stay loaded.
  ASSERT_TRUE(tap(screen->currentBindButton()));
  ASSERT_TRUE(tap(screen->bindRecordButton()));
  env().runUntilIdle();
  EXPECT_EQ(server().requestCount("car/mycars"), 1u);
  EXPECT_EQ(server().requestCount("car/myattests"), 1u);
}

TEST_F(PXVehicleManagerTest, UnbindingByGetTellsTheCarsLeft) {
  server().reply("car/mycars/11/unbind", R"({"error":0,"message":""})");
  server().reply("car/mycars/12/unbind", R"({"error":500,"message":"busy"})");
  PXVehicleManagerViewController* screen = open();
  auto unbind = [&](int row) {
    auto* cell = dynamic_cast<PXVehicleManageViewCell*>(screen->tableView()->cellForRow({0, row}));
    return cell && tap(cell->deleteButton());
  };
  ASSERT_TRUE(unbind(0));
  ASSERT_FALSE(alerts().empty());
  EXPECT_EQ(alerts().back()->message(), "要解绑该车辆吗？");
  ASSERT_TRUE(tapAlertButton(0));
  env().fastForwardBy(1s);
  EXPECT_EQ(server().requestCount("car/mycars/11/unbind"), 0u) << "取消 sends nothing";

  ASSERT_TRUE(unbind(0));
  ASSERT_TRUE(tapAlertButton(1));
  waitFor("car/mycars/11/unbind", 1);
  EXPECT_EQ(server().lastRequest("car/mycars/11/unbind").method, "GET");
  EXPECT_EQ(texts(screen->tableView()), (std::vector<std::string>{"京A0001"}));
  EXPECT_EQ(posted_, (std::vector<std::string>{"REMOVE_CAR_SUCCESS 1"}));

  env().fastForwardBy(5s);
  ASSERT_TRUE(unbind(0));
  ASSERT_TRUE(tapAlertButton(1));
  waitFor("car/mycars/12/unbind", 1);
  EXPECT_THAT(PXFastServiceAlertView::sharedInstance().visibleText(), HasSubstr("解绑失败"));
  EXPECT_EQ(texts(screen->tableView()), (std::vector<std::string>{"京A0001"}));
  EXPECT_EQ(screen->tipLabel()->text(), PXVehicleManagerViewController::kCongratulationTip);

  server().reply("car/mycars/12/unbind", R"({"error":0,"message":""})");
  ASSERT_TRUE(unbind(0));
  ASSERT_TRUE(tapAlertButton(1));
  waitFor("car/mycars/12/unbind", 2);
  EXPECT_EQ(posted_.back(), "REMOVE_CAR_SUCCESS 0");
  EXPECT_EQ(screen->tipLabel()->text(), PXVehicleManagerViewController::kInvitationTip);
  EXPECT_EQ(texts(screen->tableView()), (std::vector<std::string>{"无记录"}));
}

// The unbinding's overlay ends with a failure reported inside the send (no
// network); an unbinding the user leaves behind still reaches the server.
TEST_F(PXVehicleManagerTest, AnUnbindingEndsItsOverlayAndOutlivesTheScreen) {
  const std::string path = "car/mycars/11/unbind";
  server().reply(path, R"({"error":0,"message":""})");
  PXVehicleManagerViewController* screen = open();
  auto unbindFirst = [&] {
    auto* cell = dynamic_cast<PXVehicleManageViewCell*>(screen->tableView()->cellForRow({0, 0}));
    ASSERT_TRUE(cell && tap(cell->deleteButton()));
    ASSERT_TRUE(tapAlertButton(1));
  };
  network().setStatus(kit::NetworkStatus::kNotReachable);
  unbindFirst();
  EXPECT_THAT(PXFastServiceAlertView::sharedInstance().visibleText(), HasSubstr("解绑失败"));
  ASSERT_NE(screen->progressHuds(), nullptr);
  EXPECT_FALSE(screen->progressHuds()->isShowing());
  EXPECT_EQ(server().requestCount(path), 0u);

  network().setStatus(kit::NetworkStatus::kReachableViaWiFi);
  server().stall(path);
  env().fastForwardBy(5s);
  unbindFirst();
  EXPECT_TRUE(screen->progressHuds()->isShowing());
  navigation().popViewController(false);
  env().runUntilIdle();
  ASSERT_TRUE(outlivesItsScreen(path));
  EXPECT_EQ(server().requestCount(path), 1u);
  EXPECT_TRUE(posted_.empty()) << "the answer reaches no screen";
}

TEST_F(PXVehicleManagerTest, AnAddedCarComesFirstAmongTheRecordsOnce) {
  server().reply("car/attest/apply", R"({"error":0,"message":"","data":{"sid":"s-2"}})");
  PXVehicleManagerViewController* screen = open();
  auto openForm = [&] {
    EXPECT_TRUE(tap(screen->addCarButton()));
    return topScreenAs<PXAddCarViewController>();
  };
  PXAddCarViewController* form = openForm();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(typeText(form->carNumberTextField(), "A2"));
  // Left and opened again, the form still holds what was typed.
  navigation().popViewController(false);
  env().runUntilIdle();
  form = openForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->carNumberTextField()->text(), "A2");
  ASSERT_TRUE(typeText(form->engineNumberTextField(), "E1"));
  ASSERT_TRUE(typeText(form->engineNumberTextField(), "\n"));
  waitFor("car/attest/apply", 1);
  ASSERT_TRUE(env().runUntil([&] { return topScreenAs<PXVehicleManagerViewController>() == screen; }));
  EXPECT_EQ(posted_, (std::vector<std::string>{"ADD_CAR_SUCCESS 2"}));
  // The records tab opens and asks for the records; the one added is not listed twice.
  EXPECT_FALSE(screen->isShowMyCar());
  waitFor("car/myattests", 1);
  EXPECT_EQ(texts(screen->bindRecordView()),
            (std::vector<std::string>{"正在审核 京A2", "正在审核 苏A1", "审核失败 苏A3"}));
  // After a car was added the next form starts empty.
  env().fastForwardBy(1s);
  form = openForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->carNumberTextField()->text(), "");
  EXPECT_EQ(form->engineNumberTextField()->text(), "");
}

// A change to the user's cars or licence queries sent just before the screen
// goes (a pop without animation) still reaches the server and ends without
// the screen; what the answer means beyond the screen still follows: the
// opener hears of an added car, a bound car's check runs and refreshes the
// list, a deleted query leaves the shared list.
TEST_F(PXVehicleManagerTest, ChangesSentJustBeforeLeavingStillReachTheServer) {
  PXVehicleManagerViewController* manager = nullptr;
  auto list = std::make_shared<std::vector<kit::Value>>();
  int listRefreshes = 0;
  kit::ObserverToken refreshes = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kVehicleListRefresh, [&](const kit::Notification&) { ++listRefreshes; });
  struct Case {
    const char* name;
    const char* path;
    std::string answer;
    std::function<void()> send;   // opens the screen and sends; the screen is on top
    std::function<void()> after;  // what follows the answer without the screen
  };
  const Case kCases[] = {
      {"car added", "car/attest/apply", R"({"error":0,"message":"","data":{"sid":"s-9"}})",
       [&] {
         manager = open();
         ASSERT_TRUE(tap(manager->addCarButton()));
         PXAddCarViewController* form = topScreenAs<PXAddCarViewController>();
         ASSERT_NE(form, nullptr);
         ASSERT_TRUE(typeText(form->carNumberTextField(), "A2"));
         ASSERT_TRUE(typeText(form->engineNumberTextField(), "E1"));
         ASSERT_TRUE(typeText(form->engineNumberTextField(), "\n"));
       },
       [&] {
         EXPECT_EQ(posted_, (std::vector<std::string>{"ADD_CAR_SUCCESS 2"}));
         ASSERT_FALSE(manager->bindRecordArray().empty());
         EXPECT_EQ(manager->bindRecordArray()[0].car_no, "京A2");
         EXPECT_EQ(manager->bindRecordArray()[0].car_id, "s-9");
       }},
      {"car unbound", "car/mycars/7/unbind", R"({"error":0,"message":""})",
       [&] {
         server().reply("v2/car/mycars", R"({"error":0,"message":"","data":[{"car_id":7,"car_no":"沪B12345"}]})");
         auto* cars = push(kit::ViewController::create<PXCarBindingListViewController>());
         ASSERT_TRUE(env().runUntil([&] { return cars->bindingList().has_value(); }));
         env().runUntilIdle();
         auto* cell = dynamic_cast<PXCarBindingListCell*>(cars->tableView()->cellForRow({0, 0}));
         ASSERT_TRUE(cell && tap(cell->unbindButton()));
         ASSERT_TRUE(tapAlertButton(1));
       },
       [] {}},
      {"violation car removed", "violation/user/unbind", R"({"error":0,"message":"","data":{}})",
       [&] {
         server().reply("violation/user/status", R"({"error":0,"message":"","data":{"desc":"",
             "vios":[{"vio_id":"7","hphm":"皖A7","punish_count":0,"punish_money":"0","punish_point":0}]}})");
         auto* vios = push(kit::ViewController::create<PXVehicleListViewController>());
         ASSERT_TRUE(env().runUntil([&] { return vios->request() && vios->request()->isFinished(); }));
         env().runUntilIdle();
         ASSERT_TRUE(vios->tableView()->showDeleteConfirmation({0, 0}));
         auto* row = dynamic_cast<PXVehicleListTableViewCell*>(vios->tableView()->cellForRow({0, 0}));
         ASSERT_TRUE(row && tap(row->deleteConfirmationButton()));
         ASSERT_TRUE(tapAlertButton(1));
       },
       [] {}},
      {"violation car bound", "violation/user/bind", R"({"error":0,"message":"","data":{"sid":"t-1"}})",
       [&] {
         server().reply("violation/user/bindstatus", R"({"error":0,"message":"","data":{"vio_id":"501"}})");
         auto* query = push(kit::ViewController::create<PXVehicleQueryViewController>());
         ASSERT_TRUE(typeText(query->carNumberField(), "A12345"));
         ASSERT_TRUE(typeText(query->idField(), "123X"));
         ASSERT_TRUE(tap(query->queryButton()));
       },
       [&] {
         ASSERT_TRUE(env().runUntil([&] { return listRefreshes == 1; }));
         EXPECT_EQ(server().requestCount("violation/user/bindstatus"), 1u);
       }},
      {"saved licence query deleted", PXDriveSearchResultViewController::kDeletePath, R"({"error":0,"message":""})",
       [&] {
         server().reply("user/driver/licenses", R"({"error":0,"message":"","data":{"lics":[{"qid":"1","name":"张三"}]}})");
         auto* licences = push(kit::ViewController::create<PXDriveLicenseBaseController>());
         ASSERT_TRUE(env().runUntil([&] { return licences->hostedController() != nullptr; }));
         auto* history = dynamic_cast<PXDriveLicenseHistoryViewController*>(licences->hostedController());
         ASSERT_NE(history, nullptr);
         history->commitEditingStyle(*history->tableView(), kit::TableViewCellEditingStyle::kDelete, {0, 0});
       },
       [] {}},
      {"licence result deleted", PXDriveSearchResultViewController::kDeletePath, R"({"error":0,"message":""})",
       [&] {
         *list = {*kit::Json::parse(R"({"qid":"1"})"), *kit::Json::parse(R"({"qid":"7"})")};
         auto made = kit::ViewController::create<PXDriveSearchResultViewController>(PXDriveLicenseInfo{});
         made->setShowRightButton(true);
         made->setQid("7");
         made->setHistoryList(list);
         auto* page = push(std::move(made));
         ASSERT_TRUE(tap(page->navigationItem().rightBarButtonItem()->customView()));
         ASSERT_EQ(kit::SystemSheet::visibleSheets().size(), 1u);
         ASSERT_TRUE(tap(kit::SystemSheet::visibleSheets()[0]->buttonAtIndex(0)));  // "确定"
       },
       [&] {
         ASSERT_EQ(list->size(), 1u);
         EXPECT_EQ(PXDriveLicenseQueryID(list->at(0)), "1");
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    server().reply(c.path, c.answer);
    server().stall(c.path);
    c.send();
    ASSERT_FALSE(HasFatalFailure());
    navigation().popViewController(false);
    env().runUntilIdle();
    ASSERT_TRUE(outlivesItsScreen(c.path));
    EXPECT_EQ(server().requestCount(c.path), 1u);
    EXPECT_EQ(PXRequestKeeper::sharedInstance().pendingCount(), 0u);
    c.after();
    ASSERT_FALSE(HasFatalFailure());
    navigation().popToRootViewController(false);
    env().fastForwardBy(2s);
  }
}

TEST_F(PXVehicleManagerTest, AVerifiedCarStartsTheListsOver) {
  PXVehicleManagerViewController* screen = open();
  const auto tip = [&] { return screen->tipLabel()->text(); };
  server().reply("car/mycars", kEmpty);
  // A result other than 1 asks again and leaves the tip to the reply: no cars now.
  kit::NotificationCenter::defaultCenter().post(PXNotification::kCarVerifyResult, kit::Value(), kit::Value(2));
  EXPECT_TRUE(screen->vehicleRecordArray().empty());
  EXPECT_EQ(tip(), PXVehicleManagerViewController::kCongratulationTip);
  waitFor("car/mycars", 2);
  EXPECT_EQ(tip(), PXVehicleManagerViewController::kInvitationTip);
  // A verified car (1) congratulates at once; the reply's tip follows it.
  kit::NotificationCenter::defaultCenter().post(PXNotification::kCarVerifyResult, kit::Value(), kit::Value(1));
  EXPECT_EQ(tip(), PXVehicleManagerViewController::kCongratulationTip);
  waitFor("car/mycars", 3);
  EXPECT_EQ(tip(), PXVehicleManagerViewController::kInvitationTip);
  EXPECT_EQ(server().requestCount("car/myattests"), 0u);
}

TEST_F(PXVehicleManagerTest, AMemoryWarningOffScreenRebuildsAndAsksAgain) {
  PXVehicleManagerViewController* screen = open();
  push(kit::ViewController::create<PXBaseViewController>());
  screen->didReceiveMemoryWarning();
  EXPECT_EQ(screen->tableView(), nullptr);
  EXPECT_TRUE(screen->vehicleRecordArray().empty());
  navigation().popViewController(false);
  waitFor("car/mycars", 2);
  ASSERT_NE(screen->tableView(), nullptr);
  EXPECT_EQ(texts(screen->tableView()), (std::vector<std::string>{"沪B12345", "京A0001"}));
}

TEST_F(PXVehicleManagerTest, ACarAddedAfterAMemoryWarningShowsTheRecords) {
  server().reply("car/attest/apply", R"({"error":0,"message":"","data":{"sid":"s-9"}})");
  PXVehicleManagerViewController* screen = open();
  ASSERT_TRUE(tap(screen->addCarButton()));
  env().fastForwardBy(1s);  // the form has slid in over the screen
  auto* form = topScreenAs<PXAddCarViewController>();
  ASSERT_NE(form, nullptr);
  screen->didReceiveMemoryWarning();
  ASSERT_EQ(screen->tableView(), nullptr);
  ASSERT_TRUE(typeText(form->carNumberTextField(), "A9"));
  ASSERT_TRUE(typeText(form->engineNumberTextField(), "E9"));
  ASSERT_TRUE(typeText(form->engineNumberTextField(), "\n"));
  waitFor("car/attest/apply", 1);
  ASSERT_TRUE(env().runUntil([&] { return topScreenAs<PXVehicleManagerViewController>() == screen; }));
  // Back on the rebuilt screen, the records tab shows and asks for the records.
  EXPECT_FALSE(screen->isShowMyCar());
  waitFor("car/myattests", 1);
  ASSERT_NE(screen->bindRecordView(), nullptr);
  EXPECT_FALSE(screen->bindRecordView()->isHidden());
  EXPECT_TRUE(screen->tableView()->isHidden());
  // The cars are asked for too; the records' reply may come second.
  ASSERT_TRUE(env().runUntil([&] { return texts(screen->bindRecordView()).size() == 4; }));
  EXPECT_EQ(texts(screen->bindRecordView()),
            (std::vector<std::string>{"正在审核 京A9", "正在审核 苏A1", "审核通过 苏A2", "审核失败 苏A3"}));
}

}  // namespace
