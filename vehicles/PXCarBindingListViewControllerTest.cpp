#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/storage/PXLiteStorage.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "testsupport/PXRawHttpRecorder.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/base/PXBaseViewController.h"
#include "vehicles/PXCarBindingListViewController.h"
#include "vehicles/PXCarBindingViewController.h"
#include "vehicles/PXVehicleDetailViewController.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Pair;
using namespace std::chrono_literals;

constexpr char kTwoCars[] = R"({"error":0,"message":"","data":[
    {"car_id":7,"car_no":"沪B12345","engine_no":"E0931","is_owner":1,"vio_id":501},
    {"car_id":"8","car_no":"京A1","engine_no":"931","is_owner":0}]})";
constexpr char kOneCar[] =
    R"({"error":0,"message":"","data":[{"car_id":7,"car_no":"沪B12345","engine_no":"E0931","is_owner":1,"vio_id":501}]})";
constexpr char kGone[] = R"({"error":6040,"message":"违章绑定已失效"})";

class PXCarBindingListTest : public PXScreenTest {
 protected:
  PXCarBindingListTest() {
    push(kit::ViewController::create<PXBaseViewController>());
    server().reply("v2/car/mycars", kTwoCars);
  }
  PXCarBindingListViewController* open() {
    PXCarBindingListViewController* list =
        push(kit::ViewController::create<PXCarBindingListViewController>());
    EXPECT_TRUE(env().runUntil([&] { return list->bindingList().has_value(); }));
    env().runUntilIdle();
    return list;
  }
  bool tapRow(PXCarBindingListViewController* list, int section) {
    return tap(list->tableView()->cellForRow({section, 0}));
  }
  PXCarBindingListCell* cell(PXCarBindingListViewController* list, int section) {
    return dynamic_cast<PXCarBindingListCell*>(list->tableView()->cellForRow({section, 0}));
  }
  // Showing, and seen: the overlay and every view around it are shown in the window.
  bool overlayShowing(PXBaseViewController* screen) {
    return screen->progressHuds() && screen->progressHuds()->isShowing() &&
           kit::testing::isShownInWindow(*screen->progressHuds());
  }
};

TEST_F(PXCarBindingListTest, CardsShowThePlateSplitAndTheOwnerBadge) {
  PXCarBindingListViewController* list = open();
  ASSERT_NE(cell(list, 0), nullptr);
  EXPECT_EQ(cell(list, 0)->carNumberLabel()->text(), "沪B•12345");
  EXPECT_FALSE(cell(list, 0)->ownerImageView()->isHidden());
  EXPECT_EQ(cell(list, 1)->carNumberLabel()->text(), "京A•1");
  EXPECT_TRUE(cell(list, 1)->ownerImageView()->isHidden());
  EXPECT_EQ(list->footerFrame()->lineDashPattern(), (std::vector<double>{4, 2}));
}

TEST_F(PXCarBindingListTest, TwoCardsAndTheDashedFooterLookLikeTheGolden) {
  open();
  env().fastForwardBy(1s);
  kit::testing::GoldenResult golden = kit::testing::matchesGolden(screenshot(), "vehicles/car_binding_list");
  EXPECT_TRUE(golden) << golden.message;
}

TEST_F(PXCarBindingListTest, RebindingAfterTheViolationBindingIsGone) {
  server().reply("violation/record/result", kGone);
  server().reply("violation/user/bind", R"({"error":0,"message":"","data":{"sid":"v-1"}})");
  server().reply("violation/user/bindstatus", R"({"error":0,"message":"","data":{"vio_id":502}})");
  PXCarBindingListViewController* list = open();
  ASSERT_TRUE(tapRow(list, 0));
  ASSERT_TRUE(env().runUntil([&] { return !overlayShowing(list); }));
  EXPECT_EQ(server().requestCount("violation/record/result"), 4u) << "four 6040s in a row";
  EXPECT_EQ(server().requestCount("violation/user/bind"), 3u);
  PXFakeAppServer::Request bind = server().lastRequest("violation/user/bind");
  EXPECT_THAT(bind.form, Contains(Pair("hphm", "沪B12345")));
  EXPECT_THAT(bind.form, Contains(Pair("fdjh4", "0931")));
  EXPECT_THAT(bind.form, Contains(Pair("pos", "{}")));
  EXPECT_EQ(server().lastRequest("violation/record/result").queryValue("vio_id"), "502");
  EXPECT_THAT(toast(), HasSubstr(PXCarBindingListViewController::kRebindText));
  EXPECT_EQ(list->vioBindRequestCount(), 0);

  // A result ends the run and opens the car's violations.
  server().reply("violation/record/result",
                 R"({"error":0,"message":"","data":{"vio_id":"501","hphm":"沪B12345"}})");
  ASSERT_TRUE(tapRow(list, 0));
  ASSERT_TRUE(env().runUntil([&] { return navigation().viewControllers().size() == 3; }));
  EXPECT_NE(dynamic_cast<PXVehicleDetailViewController*>(navigation().topViewController()),
            nullptr);
}

// The count runs across row taps: a user who taps again after each failed
// rebinding still meets the give-up message on the fourth lost binding.
TEST_F(PXCarBindingListTest, LostBindingsCountAcrossTapsWhenEveryRebindingFails) {
  server().reply("violation/record/result", kGone);
  server().reply("violation/user/bind", R"({"error":50001,"message":"绑定失败"})");
  PXCarBindingListViewController* list = open();
  for (size_t tapNo = 1; tapNo <= 4; ++tapNo) {
    SCOPED_TRACE(tapNo);
    ASSERT_TRUE(tapRow(list, 0));
    ASSERT_TRUE(env().runUntil([&] {
      return server().requestCount("violation/record/result") == tapNo && !overlayShowing(list);
    }));
    if (tapNo < 4) {
      EXPECT_THAT(toast(), HasSubstr("绑定失败"));
    }
  }
  EXPECT_EQ(server().requestCount("violation/user/bind"), 3u);
  EXPECT_THAT(toast(), HasSubstr(PXCarBindingListViewController::kRebindText));
  EXPECT_EQ(list->vioBindRequestCount(), 0);
}

// A summary that carries no record ends the wait and opens nothing.
TEST_F(PXCarBindingListTest, ASummaryWithoutARecordTakesTheOverlayDown) {
  PXCarBindingListViewController* list = open();
  for (const char* body : {R"({"error":0,"message":"","data":[]})", R"({"error":0,"message":"","data":null})",
                           R"({"error":0,"message":""})"}) {
    SCOPED_TRACE(body);
    server().reply("violation/record/result", body);
    const size_t before = server().requestCount("violation/record/result");
    server().stall("violation/record/result");  // held, so the overlay is seen while it waits
    ASSERT_TRUE(tapRow(list, 0));
    ASSERT_TRUE(env().runUntil([&] { return server().heldRequests() == 1; }));
    EXPECT_TRUE(overlayShowing(list));
    server().release("violation/record/result");
    ASSERT_TRUE(env().runUntil([&] {
      return server().requestCount("violation/record/result") == before + 1 && !overlayShowing(list);
    }));
    EXPECT_TRUE(list->baseView()->isHidden());
    EXPECT_EQ(navigation().topViewController(), list);
  }
}

// A failed fetch of the list says why, and takes down an overlay left up.
TEST_F(PXCarBindingListTest, AFailedListFetchShowsTheServersMessage) {
  server().stall("violation/record/result");
  PXCarBindingListViewController* list = open();
  ASSERT_TRUE(tapRow(list, 0));
  ASSERT_TRUE(overlayShowing(list));
  server().reply("v2/car/mycars", R"({"error":50010,"message":"车辆列表暂不可用"})");
  push(kit::ViewController::create<PXBaseViewController>());
  navigation().popViewController(false);
  ASSERT_TRUE(env().runUntil([&] { return toast().find("车辆列表暂不可用") != std::string::npos; }));
  EXPECT_FALSE(overlayShowing(list));
  EXPECT_TRUE(list->baseView()->isHidden());
  ASSERT_NE(list->indicatorView(), nullptr);
  EXPECT_FALSE(list->indicatorView()->isAnimating());
  server().release("violation/record/result");
}

TEST_F(PXCarBindingListTest, RowsThatCannotOpenTheirViolations) {
  server().reply("violation/record/result", kGone);
  server().reply("v2/car/mycars", R"({"error":0,"message":"","data":[
      {"car_id":1,"car_no":"沪B1","engine_no":"E0931"},
      {"car_id":2,"car_no":"沪B2","engine_no":"E0931","vio_id":-1},
      {"car_id":3,"car_no":"沪B3","engine_no":"E0931","vio_id":"x"},
      {"car_id":4,"car_no":"沪B4","engine_no":"931","vio_id":9}]})");
  PXCarBindingListViewController* list = open();
  for (int section : {0, 1, 2}) {
    ASSERT_TRUE(tapRow(list, section));
    env().fastForwardBy(1s);
  }
  EXPECT_EQ(server().requestCount("violation/record/result"), 0u)
      << "no violation binding: nothing";
  // A short engine number cannot be bound again: the wait ends with the message.
  ASSERT_TRUE(tapRow(list, 3));
  ASSERT_TRUE(env().runUntil([&] {
    return server().requestCount("violation/record/result") == 1 && !overlayShowing(list);
  }));
  EXPECT_EQ(server().requestCount("violation/user/bind"), 0u);
  EXPECT_THAT(toast(), HasSubstr(PXCarBindingListViewController::kRebindText));
}

TEST_F(PXCarBindingListTest, UnbindingTheLastCarEmbedsTheForm) {
  server().reply("v2/car/mycars", kOneCar);
  server().reply("car/mycars/7/unbind", R"({"error":0,"message":""})");
  PXCarBindingListViewController* list = open();
  ASSERT_TRUE(tap(cell(list, 0)->unbindButton()));
  ASSERT_TRUE(tapAlertButton(0));
  env().fastForwardBy(1s);
  EXPECT_EQ(server().requestCount("car/mycars/7/unbind"), 0u) << "取消 sends nothing";
  ASSERT_TRUE(tap(cell(list, 0)->unbindButton()));
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_TRUE(env().runUntil([&] { return list->embeddedForm() != nullptr; }));
  EXPECT_EQ(server().lastRequest("car/mycars/7/unbind").method, "POST");
  auto* form = dynamic_cast<PXCarBindingViewController*>(list->embeddedForm());
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->ifAddListView());
}

TEST_F(PXCarBindingListTest, TheUnbindingOverlayIsSeenOverAnInertList) {
  server().reply("car/mycars/7/unbind", R"({"error":601,"message":"解绑失败了"})");
  server().stall("car/mycars/7/unbind");
  PXCarBindingListViewController* list = open();
  ASSERT_TRUE(tap(cell(list, 0)->unbindButton()));
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("car/mycars/7/unbind") == 1; }));
  ASSERT_TRUE(overlayShowing(list));
  EXPECT_EQ(list->progressHuds()->labelText(), "  解绑中  ");
  EXPECT_FALSE(kit::testing::isReachable(*cell(list, 1)->unbindButton()));
  server().release("car/mycars/7/unbind");
  ASSERT_TRUE(env().runUntil([&] { return !overlayShowing(list); }));
  EXPECT_THAT(toast(), HasSubstr("解绑失败了"));
  env().fastForwardBy(1s);
  EXPECT_TRUE(kit::testing::isReachable(*cell(list, 1)->unbindButton()));
}

TEST_F(PXCarBindingListTest, TheCarsIdIsSentAsOnePathSegment) {
  // The id comes from the server's record: it can name that car only.
  server().reply("v2/car/mycars",
                 R"({"error":0,"message":"","data":[{"car_id":"../7","car_no":"沪B12345","engine_no":"E0931"}]})");
  PXCarBindingListViewController* list = open();
  PXRawHttpRecorder recorder;
  PXLiteStorage::sharedInstance().setDomain_server(recorder.baseUrl());
  ASSERT_TRUE(tap(cell(list, 0)->unbindButton()));
  ASSERT_TRUE(tapAlertButton(1));
  ASSERT_TRUE(env().runUntil([&] { return !recorder.rawRequests().empty(); }));
  const std::string raw = recorder.rawRequests().front();
  EXPECT_EQ(raw.substr(0, raw.find("\r\n")), "POST /car/mycars/..%2F7/unbind HTTP/1.1");
}

TEST_F(PXCarBindingListTest, AnEmptyListOnALaterAppearanceEmbedsTheForm) {
  PXCarBindingListViewController* list = open();
  ASSERT_TRUE(tap(list->footerButton()));
  env().runUntilIdle();
  ASSERT_NE(dynamic_cast<PXCarBindingViewController*>(navigation().topViewController()), nullptr);
  server().reply("v2/car/mycars", R"({"error":0,"message":"","data":[]})");
  navigation().popViewController(false);
  ASSERT_TRUE(env().runUntil([&] { return list->embeddedForm() != nullptr; }));
}

TEST_F(PXCarBindingListTest, ModifyOpensTheFormOnTheListsOwnCar) {
  server().reply("car/mycars/7/1", R"({"error":0,"message":""})");
  PXCarBindingListViewController* list = open();
  ASSERT_TRUE(tap(cell(list, 0)->modifyButton()));
  env().runUntilIdle();
  auto* form = dynamic_cast<PXCarBindingViewController*>(navigation().topViewController());
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->modifyMode());
  EXPECT_EQ(form->carNumberTextField()->text(), "B12345");
  ASSERT_TRUE(tap(form->bindButton()));
  ASSERT_TRUE(env().runUntil([&] {
    return form->bindButton()->isEnabled() ||
           PXFastServiceAlertView::sharedInstance().visibleText().find("修改成功") !=
               std::string::npos;
  }));
  EXPECT_EQ(server().requestCount("car/mycars/7/1"), 1u);
  EXPECT_EQ(navigation().topViewController(), form) << "not before a second";
  env().fastForwardBy(2s);
  EXPECT_EQ(navigation().topViewController(), list);
}

}  // namespace
