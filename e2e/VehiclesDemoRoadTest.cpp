// The licence-points area and the bound cars composed into the application,
// carried by the demo's own replies: what a person reaches from home's
// buttons when the app runs against the demo server.
#include "e2e/TollanEndToEndFixture.h"
#include "testsupport/PXReplyFolder.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "vehicles/PXCarBindingListViewController.h"
#include "vehicles/PXCarBindingViewController.h"
#include "vehicles/PXDriveLicenseBaseController.h"
#include "vehicles/PXDriveLicenseHistoryCell.h"
#include "vehicles/PXDriveLicenseHistoryViewController.h"
#include "vehicles/PXDriveLicenseSearchViewController.h"
#include "vehicles/PXDriveSearchResultViewController.h"

namespace {

using namespace tollan_e2e;
using namespace std::chrono_literals;

constexpr int kLicencePointsTag = 104;

class VehiclesDemoRoadTest : public TollanEndToEndTest {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(PXReplyFolder::load(server_, TOLLAN_DEMO_REPLIES, &error)) << error;
    seedSignedInUser();
    launch();
    ASSERT_NE(homeScreen(), nullptr);
    ASSERT_TRUE(env_.runUntil([&] {
      settle();
      return homeScreen()->buttonOrderRequest() && homeScreen()->buttonOrderRequest()->isFinished();
    }));
  }
  void pass(kit::TimeDelta time = 1s) {
    env_.fastForwardBy(time);
    settle();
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

  homeNavigation()->popViewController(false);
  pass();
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
