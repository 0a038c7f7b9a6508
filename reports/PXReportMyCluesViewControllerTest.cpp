#include "reports/PXReportMyCluesViewController.h"

#include <gtest/gtest.h>

#include "core/PXNotification.h"
#include "kit/base/NotificationCenter.h"
#include "kit/testing/EventInjector.h"
#include "reports/PXReportCluesDetailViewController.h"
#include "reports/PXReportScreens.h"
#include "reports/PXReports.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXPlaceholderViewController.h"

namespace {

using namespace std::chrono_literals;
using Reply = PXFakeAppServer::Reply;

constexpr char kPath[] = "warrants/clues";

// Wanted persons first .. first + count - 1, each with the paging key id * 10.
Reply cluePage(int first, int count, bool hasMore) {
  kit::Value rows = kit::Value::array();
  for (int id = first; id < first + count; ++id) {
    rows.append(kit::Value{{"id", std::to_string(id)},
                           {"sort_id", std::to_string(id * 10)},
                           {"target_name", "人" + std::to_string(id)},
                           {"flag", 1}});
  }
  return Reply::envelope(0, "", {{"has_more", hasMore}, {"count", count}, {"warrants", rows}});
}

class PXReportMyCluesViewControllerTest : public PXScreenTest {
 protected:
  PXReportMyCluesViewControllerTest() { PXReports::registerScreens(); }

  PXReportMyCluesViewController* open(Reply firstPage) {
    server().reply(kPath, std::move(firstPage));
    push(kit::ViewController::create<PXPlaceholderViewController>("list"));
    clues_ = push(kit::ViewController::create<PXReportMyCluesViewController>());
    answered(1);
    return clues_;
  }
  // Waits until `count` requests have been answered and the overlay has gone.
  void answered(size_t count) {
    EXPECT_TRUE(env().runUntil([&] { return server().requestCount(kPath) == count; }));
    EXPECT_TRUE(waitForReplies());
    env().fastForwardBy(1s);
  }
  std::string lastId() { return server().lastRequest(kPath).queryValue("last_id"); }
  int rows() { return clues_->tableView()->numberOfRows(0); }
  void dragPastTheEnd() {
    kit::TableView* table = clues_->tableView();
    table->setContentOffset(table->maximumContentOffset());
    kit::testing::drag(table, {0, -200});
    env().runUntilIdle();
  }
  void pullDown() {
    clues_->tableView()->setContentOffset({0, 0});
    kit::testing::drag(clues_->tableView(), {0, 250});
    env().runUntilIdle();
  }

  PXReportMyCluesViewController* clues_ = nullptr;
};

TEST_F(PXReportMyCluesViewControllerTest, PagesThroughTheUsersCluesAndOpensAPersonsClues) {
  open(cluePage(1, 5, true));
  EXPECT_EQ(clues_->title(), "我的线索");
  const auto first = server().lastRequest(kPath);
  EXPECT_EQ(first.method, "GET");
  ASSERT_EQ(first.queryParams.size(), 1u);
  EXPECT_EQ(lastId(), "0");
  EXPECT_EQ(rows(), 5);
  EXPECT_TRUE(clues_->noDataView()->isHidden());
  ASSERT_NE(clues_->footView(), nullptr);

  // The next page asks after the last row's key and appends; without more, the footer goes.
  server().reply(kPath, cluePage(6, 2, false));
  dragPastTheEnd();
  answered(2);
  EXPECT_EQ(lastId(), "50");
  EXPECT_EQ(rows(), 7);
  EXPECT_EQ(clues_->footView(), nullptr);
  dragPastTheEnd();
  EXPECT_EQ(server().requestCount(kPath), 2u);

  // The first row of the second page opens exactly that person's clues.
  clues_->didSelectRow(*clues_->tableView(), {0, 5});
  env().runUntilIdle();
  auto* clues = topScreenAs<PXReportCluesDetailViewController>();
  ASSERT_NE(clues, nullptr);
  EXPECT_EQ(clues->criminalItem().item_id, "6");
  EXPECT_EQ(clues->criminalItem().item_name, "人6");
}

TEST_F(PXReportMyCluesViewControllerTest, AnEmptyFirstPageSaysSo) {
  open(cluePage(1, 0, false));
  EXPECT_FALSE(clues_->noDataView()->isHidden());
  EXPECT_NE(kit::testing::findViewWithText(clues_->noDataView(), "暂无线索"), nullptr);
  EXPECT_EQ(clues_->footView(), nullptr);
}

TEST_F(PXReportMyCluesViewControllerTest, AFailedOrUnusableLoadMoreEndsOnAPull) {
  struct Case {
    const char* name;
    Reply loadMore;
    bool footerKeepsLoading;  // until a pull
  };
  const Case cases[] = {
      {"failure", Reply::envelope(500, "忙"), true},
      {"not a page", Reply::envelope(0, "", kit::Value("clues")), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    open(cluePage(1, 5, true));
    server().reply(kPath, c.loadMore);
    dragPastTheEnd();
    answered(2);
    EXPECT_EQ(rows(), 5);
    EXPECT_EQ(clues_->paging().isLoadingMore(), c.footerKeepsLoading);
    if (c.footerKeepsLoading) {
      // The footer refuses further pages meanwhile.
      dragPastTheEnd();
      EXPECT_EQ(server().requestCount(kPath), 2u);
    }

    // A pull asks the first page again; its answer ends both.
    server().reply(kPath, cluePage(1, 3, true));
    const size_t before = server().requestCount(kPath);
    pullDown();
    answered(before + 1);
    EXPECT_EQ(lastId(), "0");
    EXPECT_FALSE(clues_->paging().isRefreshing());
    EXPECT_FALSE(clues_->paging().isLoadingMore());
    EXPECT_EQ(rows(), 3);
    navigation().popViewController(false);
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXReportMyCluesViewControllerTest, AClueOnAListedPersonReloadsFromTheFirstPage) {
  open(cluePage(7, 1, true));
  server().reply(kPath, cluePage(7, 2, false));
  kit::NotificationCenter::defaultCenter().post(PXNotification::kSubmitCluesSuccess,
                                                kit::Value{{"item_id", "8"}});
  env().runUntilIdle();
  ASSERT_TRUE(waitForReplies());
  EXPECT_EQ(server().requestCount(kPath), 1u);
  kit::NotificationCenter::defaultCenter().post(PXNotification::kSubmitCluesSuccess,
                                                kit::Value{{"item_id", "7"}});
  answered(2);
  EXPECT_EQ(lastId(), "0");
  EXPECT_EQ(rows(), 2);
}

}  // namespace
