// The road through vehicles and licences: the screens of cars, licence
// points and the own licence as the application composes them, on the
// virtual clock against the fake server, with the server's waits scripted;
// then the same areas carried by the demo's own replies.
#include "e2e/TollanEndToEndFixture.h"

#include "account/PXModifyUserInfoViewController.h"
#include "core/kit/KFExtension.h"
#include "testsupport/PXReplyFolder.h"
#include "testsupport/PXReplySequence.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "vehicles/PXCarBindingBaseViewController.h"
#include "vehicles/PXCarBindingListCell.h"
#include "vehicles/PXCarBindingListViewController.h"
#include "vehicles/PXCarBindingViewController.h"
#include "kit/gui/AlertView.h"
#include "vehicles/PXDriveLicenseBaseController.h"
#include "vehicles/PXDriveLicenseHistoryCell.h"
#include "vehicles/PXDriveLicenseHistoryViewController.h"
#include "vehicles/PXDriveLicenseSearchViewController.h"
#include "vehicles/PXDriveSearchResultViewController.h"
#include "vehicles/PXMyDriveLicenseViewController.h"
#include "vehicles/PXVehicleListTableViewCell.h"
#include "vehicles/PXVehicleQueryViewController.h"

namespace tollan_e2e {
namespace {

using ::testing::Contains;
using ::testing::Pair;

const kit::Value kLicence{
    {"info", kit::Value{{"xm", "张三"}, {"dabh", "340100"}, {"jszh", "320102198001011238"}, {"syjf", 9}}},
    {"list", kit::Value::Array{kit::Value{{"hphm", "皖A1"}, {"deduct_score", 3}, {"deduct_reason", "闯红灯"}}}}};

constexpr int kLicencePointsTag = 104;

Reply notReady() { return Reply::envelope(60401, "处理中"); }

class VehiclesRoadTest : public TollanEndToEndTest {
 protected:
  void SetUp() override {
    seedSignedInUser();
    launch();
    ASSERT_NE(homeScreen(), nullptr);
  }
  // `path` answers the replies in order, then the last one stands.
  void sequence(const std::string& path, std::vector<Reply> replies) {
    auto shared = std::make_shared<PXReplySequence>(std::move(replies));
    server_.replyBy(path, [shared](const PXFakeAppServer::Request& r) { return shared->next(r); });
  }
  bool tap(kit::View* view) {
    const bool reached = kit::testing::tap(view);
    settle();
    return reached;
  }
  bool tapRight(kit::ViewController* screen) {
    return tap(screen->navigationItem().rightBarButtonItem()->customView());
  }
  void pass(kit::TimeDelta time = 1s) {
    env_.fastForwardBy(time);
    settle();
  }
  void openHomeModule(int tag) {
    homeScreen()->menuListButtonClicked(tag);
    pass();
  }
  void back() {
    homeNavigation()->popViewController(false);
    pass();
  }
  // The user's cars' entry made by name, as the account and move-car screens make it;
  // true once it holds a `Child`.
  template <typename Child>
  bool openCarsEntryShowing() {
    PXScreen* home = PXFastLaunchService::sharedInstance().homeNavi();
    home->navigationStack()->pushScreen(
        PXScreenRegistry::sharedInstance().create("PXCarBindingBaseViewController", {}), false);
    settle();
    auto* cars = topOfHomeAs<PXCarBindingBaseViewController>();
    return cars && env_.runUntil([&] { return dynamic_cast<Child*>(cars->child()) != nullptr; });
  }
  // Home's licence-points button; the entry once it hosts its form or list, else null.
  PXDriveLicenseBaseController* openLicencePoints() {
    openHomeModule(kLicencePointsTag);
    auto* entry = topOfHomeAs<PXDriveLicenseBaseController>();
    return entry && env_.runUntil([&] { return entry->hostedController() != nullptr; }) ? entry : nullptr;
  }
  static size_t carsOf(PXVehicleListViewController* list) {
    return list->dataModel() ? list->dataModel()->vios.size() : 0;
  }
  std::string toast() { return trim(PXFastServiceAlertView::sharedInstance().visibleText()); }
  const kit::Value kDriveLicenceMessage{{"id", 91}, {"type", 2022}, {"aps", kit::Value{{"alert", "驾照已绑定"}}}};
};

TEST_F(VehiclesRoadTest, OwnLicenceFromAMessageBindsShowsTheCardAndUnbinds) {
  server_.reply("user/driver/info", Reply::envelope(6050, "未绑定驾照"));
  server_.reply("driver/bind", Reply::envelope(0, "", kit::Value{{"sid", "b-1"}}));
  sequence("driver/bind/result", {notReady(), Reply::envelope(0)});
  server_.reply("user/driver/info/result", Reply::envelope(0, "", kLicence));
  server_.reply("driver/unbind", Reply::envelope(0));

  openFromNotificationCentre(kDriveLicenceMessage);
  auto* screen = topOfHomeAs<PXMyDriveLicenseViewController>();
  ASSERT_NE(screen, nullptr);
  const size_t depth = homeStackSize();
  // A second message while it is on top opens no second one.
  openFromNotificationCentre(kit::Value{{"id", 92}, {"type", 2022}, {"aps", kit::Value{{"alert", "驾照"}}}});
  EXPECT_EQ(homeStackSize(), depth);
  ASSERT_TRUE(env_.runUntil([&] { return screen->inputView() != nullptr; }));

  server_.reply("user/driver/info", Reply::envelope(0, "", kit::Value{{"sid", "q-1"}}));
  screen->inputView()->archiveTextField()->setText("340100");
  screen->inputView()->driveLicenseTextField()->setText("320102 1980 0101 1238");
  ASSERT_TRUE(tapRight(screen));
  ASSERT_TRUE(runUntilWithTime([&] { return screen->myLicenseView() != nullptr; }));
  EXPECT_THAT(server_.lastRequest("driver/bind").form, Contains(Pair("jszh", "320102198001011238")));
  EXPECT_EQ(server_.requestCount("driver/bind/result"), 2u);
  EXPECT_EQ(screen->myLicenseView()->licenseInfo().info->xm, "张三");
  EXPECT_TRUE(PXLiteStorage::sharedInstance().getMyDriveLicenseInfo());

  ASSERT_TRUE(tapRight(screen));
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_TRUE(env_.runUntil([&] { return screen->inputView() != nullptr; }));
  EXPECT_FALSE(PXLiteStorage::sharedInstance().getMyDriveLicenseInfo());
}

TEST_F(VehiclesRoadTest, AccountRowAndRegistryOpenTheRealScreens) {
  server_.reply("user/driver/info", Reply::envelope(6050, "未绑定驾照"));
  server_.reply("v2/car/mycars", Reply::envelope(0, "", kit::Value::Array{}));
  homeNavigation()->pushViewController(kit::ViewController::create<PXModifyUserInfoViewController>(), false);
  settle();
  auto* account = topOfHomeAs<PXModifyUserInfoViewController>();
  ASSERT_NE(account, nullptr);
  ASSERT_TRUE(tap(account->entryButtons()[1]));
  env_.fastForwardBy(1s);
  settle();
  EXPECT_NE(topOfHomeAs<PXMyDriveLicenseViewController>(), nullptr);
  back();

  ASSERT_TRUE(openCarsEntryShowing<PXCarBindingViewController>());
  back();
  // With a bound car it shows the list.
  server_.reply("v2/car/mycars", Reply::envelope(0, "", kit::Value::Array{kit::Value{
                                                          {"car_id", "7"}, {"car_no", "皖A12345"}, {"engine_no", "E0931"}}}));
  ASSERT_TRUE(openCarsEntryShowing<PXCarBindingListViewController>());
}

// A lost sign-in while the licence is asked for again and again: one alert,
// its button leads to sign-in, and nothing is asked after that.
TEST_F(VehiclesRoadTest, LostSignInDuringTheOwnLicencesRetriesEndsThem) {
  server_.reply("user/driver/info", Reply::envelope(6050, "未绑定驾照"));
  server_.reply("driver/bind", Reply::envelope(0, "", kit::Value{{"sid", "b-1"}}));
  server_.reply("driver/bind/result", Reply::envelope(0));
  openFromNotificationCentre(kDriveLicenceMessage);
  auto* screen = topOfHomeAs<PXMyDriveLicenseViewController>();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(env_.runUntil([&] { return screen->inputView() != nullptr; }));
  screen->inputView()->archiveTextField()->setText("340100");
  screen->inputView()->driveLicenseTextField()->setText("320102198001011238");
  ASSERT_TRUE(tapRight(screen));
  // After the binding the licence is not there yet: asked every 3 s.
  ASSERT_TRUE(runUntilWithTime([&] { return server_.requestCount("user/driver/info") >= 3; }));
  server_.reply("user/driver/info", Reply::envelope(6002, "token invalid"));
  ASSERT_TRUE(runUntilWithTime([&] { return !alerts().empty(); }));
  env_.fastForwardBy(10s);
  EXPECT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alertMessage(), "登陆已失效，请重新登陆");
  ASSERT_TRUE(tapAlertButton(0));
  settle();
  EXPECT_EQ(firstPage(), "PXNavigationController > PXLoginViewController");
  const size_t asked = server_.requestCount("user/driver/info");
  env_.fastForwardBy(30s);
  EXPECT_EQ(server_.requestCount("user/driver/info"), asked);
}

TEST_F(VehiclesRoadTest, LicencePointsFromHomeWaitThroughTwoNotReadyAnswers) {
  server_.reply("user/driver/licenses", Reply::envelope(0, "", kit::Value{{"lics", kit::Value::Array{}}}));
  server_.reply("driver/info", Reply::envelope(0, "", kit::Value{{"sid", "d-1"}}));
  sequence("driver/info/result", {notReady(), notReady(), Reply::envelope(0, "", kLicence)});
  auto* entry = openLicencePoints();
  ASSERT_NE(entry, nullptr);
  settle();
  auto* form = dynamic_cast<PXDriveLicenseSearchViewController*>(entry->hostedController());
  ASSERT_NE(form, nullptr) << "no saved query: the form is embedded";
  form->archiveTextField()->setText("340100");
  form->driveLicenseTextField()->setText("320102 1980 0101 1238");
  ASSERT_TRUE(tap(form->queryButton()));
  ASSERT_TRUE(runUntilWithTime([&] { return topOfHomeAs<PXDriveSearchResultViewController>() != nullptr; }));
  EXPECT_EQ(server_.requestCount("driver/info/result"), 3u);
  EXPECT_THAT(server_.lastRequest("driver/info/result").queryParams, Contains(Pair("sid", "d-1")));
  EXPECT_EQ(topOfHomeAs<PXDriveSearchResultViewController>()->licenseDataModel().info->xm, "张三");
}

TEST_F(VehiclesRoadTest, NoNetworkAtEachEntry) {
  // Home's own start-up requests are done first.
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("v2/car/mycars") >= 1; }));
  env_.fastForwardBy(1s);
  settle();
  network_->setStatus(kit::NetworkStatus::kNotReachable);
  server_.clearRequests();
  openFromNotificationCentre(kDriveLicenceMessage);
  auto* own = topOfHomeAs<PXMyDriveLicenseViewController>();
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->dataErrorView() && own->dataErrorView()->superview());
  back();

  auto* entry = openLicencePoints();
  ASSERT_NE(entry, nullptr);
  EXPECT_NE(dynamic_cast<PXDriveLicenseSearchViewController*>(entry->hostedController()), nullptr);
  back();

  // The user's cars' entry: the binding form.
  ASSERT_TRUE(openCarsEntryShowing<PXCarBindingViewController>());
  back();

  // The list of queried cars says the network is out.
  openHomeModule(103);
  ASSERT_NE(topOfHomeAs<PXVehicleListViewController>(), nullptr);
  EXPECT_EQ(toast(), "无可用网络");
  back();

  EXPECT_EQ(server_.requestCount("user/driver/info") + server_.requestCount("user/driver/licenses") +
                server_.requestCount("violation/user/status") + server_.requestCount("v2/car/mycars"),
            0u);
}

kit::Value violationSummary(int records) {
  kit::Value::Array list;
  for (int i = 0; i < records; ++i) {
    list.push_back(kit::Value{{"rid", "r" + std::to_string(i)}, {"time", 1431734400 - i * 86400},
                              {"address", "长江西路"}, {"rule_str", "闯红灯"}, {"money", "200"}, {"point", 3},
                              {"deal_status", i % 2}, {"pay_status", i % 2}});
  }
  return kit::Value{{"vio_id", "7"}, {"hphm", "皖A12345"}, {"punish_count", records}, {"punish_money", "200"},
                    {"punish_point", 3}, {"records", std::move(list)}};
}

TEST_F(VehiclesRoadTest, BindACarForViolationQueriesThenRemoveIt) {
  const kit::Value noCars{{"desc", ""}, {"vios", kit::Value::Array{}}};
  server_.reply("violation/user/status", Reply::envelope(0, "", noCars));
  server_.reply("violation/user/bind", Reply::envelope(0, "", kit::Value{{"sid", "s-1"}}));
  sequence("violation/user/bindstatus", {notReady(), notReady(), Reply::envelope(0, "", kit::Value{{"vio_id", 7}})});
  server_.reply("violation/record/queryid", Reply::envelope(0));
  sequence("violation/record/result", {notReady(), Reply::envelope(0, "", violationSummary(2))});
  server_.reply("violation/user/unbind", Reply::envelope(0));

  openHomeModule(103);
  auto* list = topOfHomeAs<PXVehicleListViewController>();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(env_.runUntil([&] { return list->request() && list->request()->isFinished(); }));
  settle();
  ASSERT_TRUE(list->noVehicleView() && !list->noVehicleView()->isHidden());
  ASSERT_TRUE(tap(list->noVehicleAddButton()));
  env_.fastForwardBy(1s);
  settle();
  auto* form = topOfHomeAs<PXVehicleQueryViewController>();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(kit::testing::typeText(form->carNumberField(), "A12345"));
  ASSERT_TRUE(kit::testing::typeText(form->idField(), "123X"));
  ASSERT_TRUE(tap(form->queryButton()));

  // Checked twice, then the violations screen takes the form's place.
  server_.reply("violation/user/status",
                Reply::envelope(0, "", kit::Value{{"desc", ""}, {"vios", kit::Value::Array{violationSummary(2)}}}));
  ASSERT_TRUE(runUntilWithTime([&] { return topOfHomeAs<PXVehicleDetailViewController>() != nullptr; }));
  EXPECT_EQ(server_.requestCount("violation/user/bindstatus"), 3u);
  auto* violations = topOfHomeAs<PXVehicleDetailViewController>();
  ASSERT_TRUE(runUntilWithTime([&] { return violations->dataModel() && violations->dataModel()->records.size() == 2; }));
  EXPECT_EQ(server_.requestCount("violation/record/result"), 2u);

  back();
  ASSERT_EQ(topOfHomeAs<PXVehicleListViewController>(), list);
  ASSERT_TRUE(env_.runUntil([&] { return carsOf(list) == 1; }));
  settle();
  ASSERT_TRUE(list->tableView()->showDeleteConfirmation({0, 0}));
  auto* row = dynamic_cast<PXVehicleListTableViewCell*>(list->tableView()->cellForRow({0, 0}));
  ASSERT_NE(row, nullptr);
  server_.reply("violation/user/status", Reply::envelope(0, "", noCars));
  ASSERT_TRUE(tap(row->deleteConfirmationButton()));
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("violation/user/unbind") == 1 && carsOf(list) == 0; }));
  settle();
  EXPECT_TRUE(list->noVehicleView() && !list->noVehicleView()->isHidden());
}

// The server never gets ready: after a minute the screen says so and stops asking.
TEST_F(VehiclesRoadTest, ViolationsNotReadyForAMinuteTimeOut) {
  server_.reply("violation/user/status",
                Reply::envelope(0, "", kit::Value{{"desc", ""}, {"vios", kit::Value::Array{violationSummary(1)}}}));
  server_.reply("violation/record/queryid", Reply::envelope(0));
  server_.reply("violation/record/result", notReady());
  openHomeModule(103);
  auto* list = topOfHomeAs<PXVehicleListViewController>();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(env_.runUntil([&] { return carsOf(list) == 1; }));
  settle();
  list->didSelectRow(*list->tableView(), {0, 0});
  env_.fastForwardBy(1s);
  settle();
  auto* violations = topOfHomeAs<PXVehicleDetailViewController>();
  ASSERT_NE(violations, nullptr);
  ASSERT_TRUE(runUntilWithTime([&] { return toast().find("请求超时") != std::string::npos; }, 500ms));
  const size_t asked = server_.requestCount("violation/record/result");
  EXPECT_GT(asked, 30u);
  env_.fastForwardBy(10s);
  EXPECT_EQ(server_.requestCount("violation/record/result"), asked);
}

TEST_F(VehiclesRoadTest, BindACarToTheAccountThenOpenItsViolationsAndUnbindIt) {
  server_.reply("v2/car/attest/apply", Reply::envelope(0, "", kit::Value{{"sid", "a-1"}}));
  sequence("v2/car/myattest", {notReady(), Reply::envelope(0, "", kit::Value{{"status", 0}})});
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("v2/car/mycars") >= 1; }));
  const size_t homeAskedForCars = server_.requestCount("v2/car/mycars");
  homeScreen()->carBindButtonClicked();
  settle();
  auto* form = topOfHomeAs<PXCarBindingViewController>();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(kit::testing::typeText(form->carNumberTextField(), "a12345"));
  ASSERT_TRUE(kit::testing::typeText(form->engineNumberTextField(), "e0931"));
  ASSERT_TRUE(tap(form->bindButton()));
  ASSERT_TRUE(runUntilWithTime([&] { return toast() == "绑定成功"; }));
  EXPECT_EQ(server_.requestCount("v2/car/myattest"), 2u);
  ASSERT_TRUE(runUntilWithTime([&] { return homeStackSize() == 1; }));
  // Home asks for the cars as it shows again; its car panel is left out of what follows.
  settle();
  ASSERT_TRUE(runUntilWithTime([&] { return server_.requestCount("v2/car/mycars") > homeAskedForCars; }));
  env_.fastForwardBy(1s);
  settle();

  // The car's violation binding has gone: one rebinding, then its summary.
  const kit::Value car{{"car_id", "7"}, {"car_no", "皖A12345"}, {"engine_no", "E0931"}, {"is_owner", 1}, {"vio_id", 501}};
  server_.reply("v2/car/mycars", Reply::envelope(0, "", kit::Value::Array{car}));
  server_.reply("violation/record/result", Reply::envelope(0, "", violationSummary(2)));
  server_.reply("violation/record/queryid", Reply::envelope(0));
  server_.reply("violation/user/bind", Reply::envelope(0, "", kit::Value{{"sid", "v-1"}}));
  server_.reply("violation/user/bindstatus", Reply::envelope(0, "", kit::Value{{"vio_id", 7}}));
  server_.reply("car/mycars/7/unbind", Reply::envelope(0));
  homeScreen()->checkBindingCarButtonClicked();
  settle();
  auto* list = topOfHomeAs<PXCarBindingListViewController>();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(env_.runUntil([&] { return list->bindingList().has_value(); }));
  settle();
  server_.replyOnce("violation/record/result", Reply::envelope(6040, "违章绑定已失效"));
  ASSERT_TRUE(tap(list->tableView()->cellForRow({0, 0})));
  ASSERT_TRUE(runUntilWithTime([&] { return topOfHomeAs<PXVehicleDetailViewController>() != nullptr; }));
  EXPECT_EQ(server_.requestCount("violation/user/bind"), 1u);
  const auto asked = server_.requestsTo("violation/record/result");
  EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const auto& r) { return r.queryValue("vio_id") == "7"; }))
      << "asked with the new binding";
  back();

  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("v2/car/mycars") >= 2; }));
  settle();
  auto* cell = dynamic_cast<PXCarBindingListCell*>(list->tableView()->cellForRow({0, 0}));
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(tap(cell->unbindButton()));
  server_.reply("v2/car/mycars", Reply::envelope(0, "", kit::Value::Array{}));
  ASSERT_TRUE(tapAlertButton(1));
  // The list may already be asked again (and answered empty) while the unbinding is on its way.
  ASSERT_TRUE(env_.runUntil(
      [&] { return list->embeddedForm() != nullptr && server_.requestCount("car/mycars/7/unbind") >= 1; }));
  EXPECT_EQ(server_.requestCount("car/mycars/7/unbind"), 1u);
}

TEST_F(VehiclesRoadTest, SavedLicenceQueryIsAskedAgainAndDeletedFromItsResult) {
  const kit::Value saved{{"qid", 31}, {"name", "张三"}, {"left_score", 9}, {"update_time", 1431820800}};
  server_.reply("user/driver/licenses", Reply::envelope(0, "", kit::Value{{"lics", kit::Value::Array{saved}}}));
  server_.reply("user/driver/license", Reply::envelope(0, "", kit::Value{{"sid", "r-1"}}));
  sequence("driver/info/result", {notReady(), Reply::envelope(0, "", kLicence)});
  server_.reply("user/driver/license/delete", Reply::envelope(0));
  auto* entry = openLicencePoints();
  ASSERT_NE(entry, nullptr);
  settle();
  auto* history = dynamic_cast<PXDriveLicenseHistoryViewController*>(entry->hostedController());
  ASSERT_NE(history, nullptr) << "a saved query: the list is embedded";
  ASSERT_EQ(entry->historyList()->size(), 1u);
  history->didSelectRow(*history->tableView(), {0, 0});
  settle();
  ASSERT_TRUE(runUntilWithTime([&] { return topOfHomeAs<PXDriveSearchResultViewController>() != nullptr; }));
  EXPECT_EQ(server_.lastRequest("user/driver/license").formValue("qid"), "31");
  auto* page = topOfHomeAs<PXDriveSearchResultViewController>();
  ASSERT_TRUE(tapRight(page));
  ASSERT_EQ(kit::SystemSheet::visibleSheets().size(), 1u);
  ASSERT_TRUE(tap(kit::SystemSheet::visibleSheets()[0]->buttonAtIndex(0)));  // "确定"
  ASSERT_TRUE(runUntilWithTime([&] { return topOfHomeAs<PXDriveLicenseBaseController>() == entry; }));
  EXPECT_EQ(server_.lastRequest("user/driver/license/delete").queryValue("qid"), "31");
  EXPECT_TRUE(entry->historyList()->empty());
}

// The same areas carried by the demo's own replies: what a person reaches
// from home's buttons when the app runs against the demo server.
class VehiclesDemoRoadTest : public VehiclesRoadTest {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(PXReplyFolder::load(server_, TOLLAN_DEMO_REPLIES, &error)) << error;
    VehiclesRoadTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(env_.runUntil([&] {
      settle();
      return homeScreen()->buttonOrderRequest() && homeScreen()->buttonOrderRequest()->isFinished();
    }));
  }
  kit::Button* homeButton(int tag) {
    for (int i = 1; i <= 6; ++i) {
      if (homeScreen()->button(i)->tag() == tag) return homeScreen()->button(i);
    }
    return nullptr;
  }
};

TEST_F(VehiclesDemoRoadTest, TheDemoCarriesASavedLicenceQueryToItsResultAndANewQueryForm) {
  ASSERT_TRUE(kit::testing::tap(homeButton(kLicencePointsTag)));
  pass();
  auto* entry = topOfHomeAs<PXDriveLicenseBaseController>();
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(env_.runUntil([&] {
    settle();
    return entry->hostedController() != nullptr;
  }));
  auto* history = dynamic_cast<PXDriveLicenseHistoryViewController*>(entry->hostedController());
  ASSERT_NE(history, nullptr);
  history->tableView()->layoutIfNeeded();
  ASSERT_EQ(history->tableView()->numberOfSections(), 2);
  auto* card = dynamic_cast<PXDriveLicenseHistoryCell*>(history->tableView()->cellForRow({0, 0}));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->titleLabel()->text(), "张三的驾照");

  // A tap queries again; the demo's result is not ready once, then comes.
  ASSERT_TRUE(kit::testing::tap(card));
  ASSERT_TRUE(runUntilWithTime([&] {
    settle();
    return topOfHomeAs<PXDriveSearchResultViewController>() != nullptr;
  }));
  auto* result = topOfHomeAs<PXDriveSearchResultViewController>();
  ASSERT_NE(result->tableBackgroundView(), nullptr);
  EXPECT_EQ(server_.requestCount("user/driver/license"), 1u);
  EXPECT_GE(server_.requestCount("driver/info/result"), 2u);

  back();
  ASSERT_EQ(topOfHomeAs<PXDriveLicenseBaseController>(), entry);
  ASSERT_NE(entry->addButton(), nullptr);
  ASSERT_TRUE(kit::testing::tap(entry->navigationItem().rightBarButtonItem()->customView()));
  pass();
  EXPECT_NE(topOfHomeAs<PXDriveLicenseSearchViewController>(), nullptr);
}

TEST_F(VehiclesDemoRoadTest, TheDemoBindsAFurtherCarFromTheBoundCarsList) {
  homeScreen()->checkBindingCarButtonClicked();
  pass();
  auto* list = topOfHomeAs<PXCarBindingListViewController>();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(env_.runUntil([&] {
    settle();
    return list->bindingList().has_value();
  }));
  EXPECT_EQ(list->bindingList()->size(), 2u);
  list->tableView()->layoutIfNeeded();
  ASSERT_TRUE(kit::testing::tap(list->footerButton()));
  pass();
  auto* form = topOfHomeAs<PXCarBindingViewController>();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(kit::testing::typeText(form->carNumberTextField(), "A54321"));
  ASSERT_TRUE(kit::testing::typeText(form->engineNumberTextField(), "E7788"));
  ASSERT_TRUE(kit::testing::tap(form->bindButton()));
  // The demo's check answers "not ready" once, then bound: the form leaves a second later.
  ASSERT_TRUE(runUntilWithTime([&] {
    settle();
    return topOfHomeAs<PXCarBindingListViewController>() == list;
  }));
  EXPECT_TRUE(server_.lastRequest("v2/car/attest/apply").formValue("carno").ends_with("A54321"));
  EXPECT_GE(server_.requestCount("v2/car/myattest"), 2u);
}

}  // namespace
}  // namespace tollan_e2e
