#include "travel/PXWatcherListViewController.h"

#include <gtest/gtest.h>

#include "kit/gui/Label.h"
#include "testsupport/screen/PXScreenTest.h"
#include "travel/PXInviteHolderViewController.h"
#include "travel/PXPhoneCall.h"
#include "ui/views/PXTextCircleView.h"

namespace {

std::string watcher(int i, const std::string& phone) {
  return R"({"user_info":{"uid":")" + std::to_string(i) + R"(","user_name":"abcdef)" + std::to_string(i) +
         R"(","user_phone":")" + phone + R"(","gender":)" + std::to_string(i % 2 ? 1 : 2) + "}}";
}

std::string observersReply(int count, bool withBareElement = false) {
  std::string data = withBareElement ? R"({"relation":{}})" : "";
  for (int i = 0; i < count; ++i) data += (data.empty() ? "" : ",") + watcher(i, i == 0 ? "12345" : "13800138000");
  return R"({"error":0,"message":"","data":[)" + data + "]}";
}

kit::Button* findButton(kit::View* view, const std::string& title) {
  if (auto* button = dynamic_cast<kit::Button*>(view); button && button->currentTitle() == title) return button;
  for (const auto& subview : view->subviews()) {
    if (kit::Button* found = findButton(subview.get(), title)) return found;
  }
  return nullptr;
}

class PXWatcherListViewControllerTest : public PXScreenTest {
 protected:
  PXWatcherListViewControllerTest() { trip_ = push(kit::ViewController::create<PXBaseViewController>()); }

  void show(const std::string& reply) {
    server().reply("user/observers", reply);
    list_ = PXWatcherListViewController::showOver(*trip_);
    ASSERT_TRUE(env().runUntil([&] { return !list_->isLoading(); }));
    window().layoutIfNeeded();
  }
  kit::Label* label(int row, int tag) {
    kit::TableViewCell* cell = list_->listTableView()->cellForRow({0, row});
    return cell ? dynamic_cast<kit::Label*>(cell->viewWithTag(tag)) : nullptr;
  }

  PXBaseViewController* trip_ = nullptr;
  std::unique_ptr<PXWatcherListViewController> list_;
};

TEST_F(PXWatcherListViewControllerTest, SizesTheTableForTwoToFiveRows) {
  struct Case {
    int watchers;
    int rowsShown;
  };
  for (const Case& c : {Case{0, 2}, Case{1, 2}, Case{7, 5}}) {
    SCOPED_TRACE(c.watchers);
    show(observersReply(c.watchers));
    EXPECT_EQ(list_->view()->superview(), &window());
    EXPECT_EQ(list_->listTableView()->numberOfRows(0), c.watchers);
    EXPECT_EQ(list_->listTableView()->frame().height,
              c.rowsShown * PXWatcherListViewController::kRowHeight + PXWatcherListViewController::kHeaderHeight);
    EXPECT_EQ(list_->listTableView()->isHidden(), c.watchers == 0);
    EXPECT_EQ(list_->noneView()->isHidden(), c.watchers != 0);
    list_->dismiss();
    env().runUntilIdle();
    EXPECT_EQ(list_->view()->superview(), nullptr);
  }
}

TEST_F(PXWatcherListViewControllerTest, ShowsEachWatcherWithACallButtonForValidPhones) {
  kit::Application::shared().setCanOpenSchemeForTesting("tel", true);
  show(observersReply(2, /*withBareElement=*/true));
  ASSERT_EQ(list_->watchers()->size(), 2u);  // the element without a user is left out
  EXPECT_EQ(label(0, 84)->text(), PXWatcherListViewController::kNoPhoneText);
  EXPECT_EQ(label(1, 84)->text(), "13800138000");
  auto* mark = dynamic_cast<PXTextCircleView*>(list_->listTableView()->cellForRow({0, 1})->viewWithTag(81));
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->text(), "ABC");
  auto* noPhone = dynamic_cast<kit::Button*>(list_->listTableView()->cellForRow({0, 0})->viewWithTag(83));
  auto* phone = dynamic_cast<kit::Button*>(list_->listTableView()->cellForRow({0, 1})->viewWithTag(83));
  EXPECT_FALSE(noPhone->isEnabled());
  list_->callWatcher(*noPhone);
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0]->title(), "友情提醒");
  ASSERT_TRUE(tapAlertButton(0));
  ASSERT_TRUE(tap(phone));
  EXPECT_EQ(kit::Application::shared().openedURLs().back(), "tel:13800138000");
}

TEST_F(PXWatcherListViewControllerTest, AFailedLoadShowsTheEmptyView) {
  show(R"({"error":500,"message":"x","data":{}})");
  EXPECT_FALSE(list_->watchers().has_value());
  EXPECT_FALSE(list_->noneView()->isHidden());
  EXPECT_TRUE(list_->listTableView()->isHidden());
}

TEST_F(PXWatcherListViewControllerTest, AddFriendClosesTheListAndOpensTheAddFriendScreenOnTheTripStack) {
  show(observersReply(1));
  kit::Button* add = findButton(list_->listTableView(), "加好友");
  ASSERT_NE(add, nullptr);
  ASSERT_TRUE(tap(add));
  env().fastForwardBy(std::chrono::seconds(1));
  EXPECT_EQ(list_->view()->superview(), nullptr);
  EXPECT_EQ(list_->container, nullptr);
  EXPECT_NE(topScreenAs<PXInviteHolderViewController>(), nullptr);
}

TEST_F(PXWatcherListViewControllerTest, OpenedByNameItStandsOnTheStack) {
  server().reply("user/observers", observersReply(1));
  auto* list = push(kit::ViewController::create<PXWatcherListViewController>());
  ASSERT_TRUE(env().runUntil([&] { return !list->isLoading(); }));
  EXPECT_EQ(list->listTableView()->numberOfRows(0), 1);
  list->addWatcher();
  env().fastForwardBy(std::chrono::seconds(1));
  EXPECT_NE(topScreenAs<PXInviteHolderViewController>(), nullptr);
  EXPECT_EQ(navigation().viewControllers().size(), 2u);  // the list left the stack
}

}  // namespace
