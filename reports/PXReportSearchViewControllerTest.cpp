#include "reports/PXReportSearchViewController.h"

#include <gtest/gtest.h>

#include "kit/gui/Application.h"
#include "kit/testing/EventInjector.h"
#include "reports/PXReportCluesDetailViewController.h"
#include "reports/PXReportDetailViewController.h"
#include "reports/PXReports.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXPlaceholderViewController.h"

namespace {

using namespace std::chrono_literals;
using Reply = PXFakeAppServer::Reply;

Reply found(int first, int count, bool hasMore, int flag = 0) {
  kit::Value rows = kit::Value::array();
  for (int id = first; id < first + count; ++id) {
    rows.append(kit::Value{{"id", std::to_string(id)},
                           {"sort_id", std::to_string(id * 10)},
                           {"target_name", "张" + std::to_string(id)},
                           {"flag", flag}});
  }
  return Reply::envelope(0, "", {{"has_more", hasMore}, {"count", count}, {"warrants", rows}});
}

class PXReportSearchViewControllerTest : public PXScreenTest {
 protected:
  PXReportSearchViewControllerTest() { PXReports::registerScreens(); }

  PXReportSearchViewController* open() {
    push(kit::ViewController::create<PXPlaceholderViewController>("list"));
    search_ = push(kit::ViewController::create<PXReportSearchViewController>());
    // The bar's opening runs as the screen appears.
    EXPECT_FALSE(search_->cancelButton()->layer()->animationKeys().empty());
    env().fastForwardBy(500ms);
    return search_;
  }
  void search(const std::string& keyword) {
    search_->searchTextField()->setText(keyword);
    ASSERT_TRUE(search_->searchTextField()->becomeFirstResponder());
    kit::testing::pressReturn();
  }
  void answered(size_t count) {
    EXPECT_TRUE(env().runUntil([&] { return server().requestCount("warrants") == count; }));
    EXPECT_TRUE(waitForReplies());
    env().fastForwardBy(1s);
  }
  void dragPastTheEnd() {
    kit::TableView* table = search_->tableView();
    table->setContentOffset(table->maximumContentOffset());
    kit::testing::drag(table, {0, -200});
    env().runUntilIdle();
  }

  PXReportSearchViewController* search_ = nullptr;
};

TEST_F(PXReportSearchViewControllerTest, OpensWithItsOwnBarAndTheKeyboardAndSendsNothing) {
  open();
  EXPECT_TRUE(navigation().isNavigationBarHidden());
  EXPECT_EQ(kit::Application::shared().statusBarStyle(), kit::StatusBarStyle::kDefault);
  EXPECT_TRUE(search_->searchTextField()->isFirstResponder());
  // The list stays empty until Return: the field says that Return searches.
  EXPECT_EQ(search_->searchTextField()->placeholder(), "输入关键词，按回车搜索");
  EXPECT_EQ(server().requestCount("warrants"), 0u);
  EXPECT_TRUE(search_->tableHeaderView()->isHidden());
  // The bar's opening ran once and rests in place.
  EXPECT_TRUE(search_->isEverAnimation());
  EXPECT_EQ(search_->cancelButton()->frame().x, 320 - 50);
  EXPECT_EQ(search_->searchBoxView()->frame().maxX(), 320 - 55);
  // A blank keyword sends nothing either.
  search("   ");
  env().runUntilIdle();
  ASSERT_TRUE(waitForReplies());
  EXPECT_EQ(server().requestCount("warrants"), 0u);
}

TEST_F(PXReportSearchViewControllerTest, SendsTheKeywordAsTypedAndPagesWithIt) {
  server().reply("warrants", found(1, 5, true));
  open();
  search(" 张 ");
  answered(1);
  const auto first = server().lastRequest("warrants");
  ASSERT_EQ(first.queryParams.size(), 2u);
  EXPECT_EQ(first.queryValue("q"), " 张 ");
  EXPECT_EQ(first.queryValue("last_id"), "0");
  EXPECT_FALSE(search_->searchTextField()->isFirstResponder());
  EXPECT_EQ(search_->tableView()->numberOfRows(0), 5);
  EXPECT_FALSE(search_->tableHeaderView()->isHidden());

  server().reply("warrants", found(6, 1, false));
  dragPastTheEnd();
  answered(2);
  EXPECT_EQ(server().lastRequest("warrants").queryValue("q"), " 张 ");
  EXPECT_EQ(server().lastRequest("warrants").queryValue("last_id"), "50");
  EXPECT_EQ(search_->tableView()->numberOfRows(0), 6);
  EXPECT_EQ(search_->footView(), nullptr);

  // A row the user gave a clue on opens its clues; others their detail.
  server().reply("warrants", found(1, 2, false, 1));
  search("李");
  answered(3);
  EXPECT_TRUE(search_->noResultView()->isHidden());
  search_->didSelectRow(*search_->tableView(), {0, 1});
  env().fastForwardBy(1s);
  auto* clues = topScreenAs<PXReportCluesDetailViewController>();
  ASSERT_NE(clues, nullptr);
  EXPECT_EQ(clues->criminalItem().item_id, "2");
  EXPECT_FALSE(navigation().isNavigationBarHidden());
  navigation().popViewController(false);
  env().runUntilIdle();
  // Coming back does not run the bar's opening again.
  EXPECT_TRUE(search_->cancelButton()->layer()->animationKeys().empty());
  env().fastForwardBy(1s);
  EXPECT_TRUE(navigation().isNavigationBarHidden());
  EXPECT_FALSE(search_->searchTextField()->isFirstResponder());
}

TEST_F(PXReportSearchViewControllerTest, NoMatchSaysSoUntilTheNextSearch) {
  server().reply("warrants", found(1, 0, false));
  open();
  search("无此人");
  answered(1);
  EXPECT_FALSE(search_->noResultView()->isHidden());
  EXPECT_NE(kit::testing::findViewWithText(search_->noResultView(), "没有找到相关结果"), nullptr);
  server().stall("warrants");
  search("张");
  EXPECT_TRUE(search_->noResultView()->isHidden());
  server().release("warrants");
  answered(2);
}

TEST_F(PXReportSearchViewControllerTest, CancelGoesBackAtOnceAndTheBarReturns) {
  open();
  ASSERT_TRUE(tap(search_->cancelButton()));
  env().runUntilIdle();
  EXPECT_NE(topScreenAs<PXPlaceholderViewController>(), nullptr);
  EXPECT_FALSE(navigation().isNavigationBarHidden());
  EXPECT_EQ(kit::Application::shared().statusBarStyle(), kit::StatusBarStyle::kLightContent);
}

}  // namespace
