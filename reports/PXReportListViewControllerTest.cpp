#include "reports/PXReportListViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/PXNotification.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/move/PXMoveContext.h"
#include "kit/base/NotificationCenter.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "reports/PXReportSupportClueViewController.h"
#include "reports/PXReportDetailViewController.h"
#include "reports/PXReportFilterListViewController.h"
#include "reports/PXReportListTableViewCell.h"
#include "reports/PXReportMyCluesViewController.h"
#include "reports/PXReportSearchViewController.h"
#include "reports/PXReportScreens.h"
#include "reports/PXReports.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXPlaceholderViewController.h"

namespace {

using namespace std::chrono_literals;
using Params = std::vector<std::pair<std::string, std::string>>;

// A wanted person as the server sends it: id `id`, paging key id * 10.
kit::Value person(int id, kit::Dictionary extra = {}) {
  kit::Value row = {{"id", std::to_string(id)},
                    {"sort_id", std::to_string(id * 10)},
                    {"target_name", "人" + std::to_string(id)},
                    {"level", "A级"},
                    {"case_desc", "案情" + std::to_string(id)}};
  for (const auto& [key, value] : extra) row.set(key, value);
  return row;
}

// Persons first .. first + count - 1.
PXFakeAppServer::Reply page(int first, int count, bool hasMore) {
  kit::Value rows = kit::Value::array();
  for (int id = first; id < first + count; ++id) rows.append(person(id));
  return PXFakeAppServer::Reply::envelope(
      0, "", {{"has_more", hasMore}, {"count", count}, {"warrants", rows}});
}

PXFakeAppServer::Reply pageOf(std::vector<kit::Value> rows, bool hasMore = false) {
  kit::Value list = kit::Value::array();
  for (kit::Value& row : rows) list.append(std::move(row));
  return PXFakeAppServer::Reply::envelope(0, "", {{"has_more", hasMore}, {"warrants", list}});
}

class PXReportListViewControllerTest : public PXScreenTest {
 protected:
  PXReportListViewControllerTest() { PXReports::registerScreens(); }

  PXReportListViewController* open(PXFakeAppServer::Reply firstPage, const std::string& city = "") {
    if (!city.empty()) {
      PXUserLocInfo position;
      position.city_name = city;
      PXMoveContext::sharedInstance().setCurr_pos(position);
    }
    server().reply("warrants", std::move(firstPage));
    list_ = push(kit::ViewController::create<PXReportListViewController>());
    settle();
    return list_;
  }
  // Waits for the running request's answer and for the overlay to go.
  void settle() {
    EXPECT_TRUE(env().runUntil([&] { return !list_->isLoading(); }));
    env().fastForwardBy(1s);
  }
  Params lastParams() { return server().lastRequest("warrants").queryParams; }
  size_t requests() { return server().requestCount("warrants"); }
  int rows() { return list_->tableView()->numberOfRows(0); }
  PXReportListTableViewCell* cellAt(int row) {
    return dynamic_cast<PXReportListTableViewCell*>(list_->tableView()->cellForRow({0, row}));
  }
  // Drags the table up from its end, past the footer's threshold, and lets go.
  void dragPastTheEnd() {
    kit::TableView* table = list_->tableView();
    table->setContentOffset(table->maximumContentOffset());
    kit::testing::drag(table, {0, -200});
    env().runUntilIdle();
  }
  // Pulls the table down from its top past the header's threshold and lets go.
  void pullDown() {
    list_->tableView()->setContentOffset({0, 0});
    kit::testing::drag(list_->tableView(), {0, 250});
    env().runUntilIdle();
  }
  void choose(int tag, const std::string& value) {
    ASSERT_TRUE(tap(list_->filterButton(tag)));
    env().fastForwardBy(1s);
    auto* stack = dynamic_cast<PXNavigationController*>(list_->presentedViewController());
    ASSERT_NE(stack, nullptr);
    auto* picker = dynamic_cast<PXReportFilterListViewController*>(stack->topViewController());
    ASSERT_NE(picker, nullptr);
    // The picker's row with that text, as a tap gives it.
    for (int section = 0; section < static_cast<int>(picker->sections().size()); ++section) {
      const auto& rows = picker->sections()[static_cast<size_t>(section)].rows;
      const auto row = std::find(rows.begin(), rows.end(), value);
      if (row == rows.end()) continue;
      picker->didSelectRow(*picker->tableView(), {section, static_cast<int>(row - rows.begin())});
      env().fastForwardBy(1s);
      return;
    }
    // A text no row carries (a blank one): handed over directly.
    list_->dismissViewController(false);
    env().fastForwardBy(1s);
    list_->didSelectFilterValue(value);
  }

  PXReportListViewController* list_ = nullptr;
};

TEST_F(PXReportListViewControllerTest, TheRegistryMakesTheListAndTheClueForm) {
  EXPECT_NE(dynamic_cast<PXReportListViewController*>(
                PXReportScreens::create(PXReportScreens::kList).get()),
            nullptr);
  PXCriminalItem item;
  item.item_id = "7";
  std::unique_ptr<kit::ViewController> screen = PXReportScreens::create(PXReportScreens::kSupportClue, item);
  auto* form = dynamic_cast<PXReportSupportClueViewController*>(screen.get());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->dataModel().item_id, "7");
}

TEST_F(PXReportListViewControllerTest, RequestTable) {
  // The wanted place comes from the current city, every "市" taken out.
  struct Opening {
    const char* name;
    std::string city;
    std::string shown;
    Params sent;
  };
  const Opening kOpenings[] = {
      {"no city", "", "通缉地", {{"last_id", "0"}}},
      {"city ending in 市", "苏州市", "苏州", {{"unit", "苏州"}, {"last_id", "0"}}},
  };
  for (const Opening& o : kOpenings) {
    SCOPED_TRACE(o.name);
    server().clearRequests();
    open(page(1, 20, true), o.city);
    EXPECT_EQ(list_->filterButton(PXReportListViewController::kWantedPlaceTag)->filterText(),
              o.shown);
    EXPECT_EQ(lastParams(), o.sent);
    EXPECT_EQ(server().lastRequest("warrants").method, "GET");
    EXPECT_EQ(rows(), 20);
    ASSERT_NE(list_->footView(), nullptr);
  }

  using Tag = PXReportListViewController::FilterTag;
  struct Step {
    const char* name;
    std::function<void()> act;
    std::optional<PXFakeAppServer::Reply> answer;
    std::optional<Params> sent;  // nothing: no request goes out
    int rowsAfter;
  };
  const Params city = {{"unit", "苏州"}};
  auto with = [&](Params more) {
    Params all = city;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const Step kSteps[] = {
      {"a level", [&] { choose(Tag::kLevelTag, "省B级"); }, page(1, 20, true),
       with({{"rank", "4"}, {"last_id", "0"}}), 20},
      {"then a bounty", [&] { choose(Tag::kBountyTag, "50,000元以上"); }, page(1, 20, true),
       with({{"rank", "4"}, {"bounty_range", "5"}, {"last_id", "0"}}), 20},
      {"all levels", [&] { choose(Tag::kLevelTag, "所有级别"); }, page(1, 20, true),
       with({{"bounty_range", "5"}, {"last_id", "0"}}), 20},
      {"the shown value again", [&] { choose(Tag::kBountyTag, "50,000元以上"); }, std::nullopt,
       std::nullopt, 20},
      {"a blank choice", [&] { choose(Tag::kBountyTag, "  "); }, std::nullopt, std::nullopt, 20},
      {"drag past the end", [&] { dragPastTheEnd(); }, page(21, 5, false),
       with({{"bounty_range", "5"}, {"last_id", "200"}}), 25},
      {"no more pages", [&] { dragPastTheEnd(); }, std::nullopt, std::nullopt, 25},
      {"pull to refresh", [&] { pullDown(); }, page(1, 20, true),
       with({{"bounty_range", "5"}, {"last_id", "0"}}), 20},
  };
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.name);
    if (s.answer) server().reply("warrants", *s.answer);
    const size_t before = requests();
    s.act();
    settle();
    if (s.sent) {
      EXPECT_EQ(requests(), before + 1);
      EXPECT_EQ(lastParams(), *s.sent);
    } else {
      EXPECT_EQ(requests(), before);
    }
    EXPECT_EQ(rows(), s.rowsAfter);
  }
  EXPECT_EQ(list_->filterButton(Tag::kLevelTag)->filterText(), "级别");
  EXPECT_NE(list_->footView(), nullptr);  // the refresh brought it back

  // A load-more while a refresh runs asks for the first page again.
  server().stall("warrants");
  const size_t before = requests();
  pullDown();
  ASSERT_TRUE(env().runUntil([&] { return requests() == before + 1; }));
  ASSERT_TRUE(list_->paging().isRefreshing());
  list_->pager().loadMoreTableFooterDidTriggerLoadMore(*list_->footView());
  ASSERT_TRUE(env().runUntil([&] { return requests() == before + 2; }));
  EXPECT_EQ(lastParams(), with({{"bounty_range", "5"}, {"last_id", "0"}}));
  server().release("warrants");
  settle();
  EXPECT_EQ(rows(), 20);
  EXPECT_FALSE(list_->paging().isRefreshing());
  EXPECT_FALSE(list_->paging().isLoadingMore());
}

TEST_F(PXReportListViewControllerTest, FilterButtonsHandTheirTextToTheirPicker) {
  std::vector<std::pair<std::string, kit::Value>> opened;
  for (const char* name : {PXReportScreens::kCityFilter, PXReportScreens::kLevelFilter}) {
    PXScreenRegistry::sharedInstance().registerScreen(
        name, [&opened, name](const kit::Value& options) {
          opened.emplace_back(name, options);
          return std::make_unique<PXPlaceholderScreen>(name, options);
        });
  }
  open(page(1, 2, false), "南京");
  struct Case {
    int tag;
    const char* picker;
    const char* selectString;
    int type;
  };
  const Case kCases[] = {
      {PXReportListViewController::kWantedPlaceTag, PXReportScreens::kCityFilter, "南京", 0},
      {PXReportListViewController::kHouseholdPlaceTag, PXReportScreens::kCityFilter, "所有户口地",
       1},
      {PXReportListViewController::kLevelTag, PXReportScreens::kLevelFilter, "所有级别", 2},
      {PXReportListViewController::kBountyTag, PXReportScreens::kLevelFilter, "所有奖金", 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tag);
    opened.clear();
    ASSERT_TRUE(tap(list_->filterButton(c.tag)));
    env().fastForwardBy(1s);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, c.picker);
    EXPECT_EQ(opened[0].second["selectString"].stringValue(), c.selectString);
    EXPECT_EQ(opened[0].second["type"].intValue(), c.type);
    EXPECT_EQ(list_->selectFilterType(), c.type);
    // Presented in a stack of its own.
    auto* stack = dynamic_cast<PXNavigationController*>(list_->presentedViewController());
    ASSERT_NE(stack, nullptr);
    auto* picker = dynamic_cast<PXPlaceholderViewController*>(stack->topViewController());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->screenName(), c.picker);
    list_->dismissViewController(false);
    env().fastForwardBy(1s);
  }
  // The bar buttons open the search (without animation) and the user's clues.
  ASSERT_TRUE(tap(list_->searchButton()));
  EXPECT_NE(topScreenAs<PXReportSearchViewController>(), nullptr);
  navigation().popViewController(false);
  env().fastForwardBy(1s);
  ASSERT_TRUE(tap(list_->myClueButton()));
  env().fastForwardBy(1s);
  EXPECT_NE(topScreenAs<PXReportMyCluesViewController>(), nullptr);
}

TEST_F(PXReportListViewControllerTest, Answers) {
  // An empty first page says so.
  open(page(1, 0, false));
  EXPECT_EQ(rows(), 0);
  EXPECT_FALSE(list_->noResultView()->isHidden());
  EXPECT_NE(kit::testing::findViewWithText(list_->noResultView(), "暂无结果"), nullptr);
  EXPECT_EQ(list_->footView(), nullptr);

  // A failed first page shows the error page; its reload asks again with the overlay.
  server().reply("warrants", PXFakeAppServer::Reply::envelope(60401, "稍后"));
  list_->retryBtnClicked(nullptr);
  settle();
  ASSERT_NE(list_->dataErrorView(), nullptr);
  EXPECT_FALSE(list_->dataErrorView()->isHidden());
  server().reply("warrants", page(1, 3, true));
  server().stall("warrants");
  ASSERT_TRUE(tap(list_->dataErrorView()->button()));
  ASSERT_TRUE(env().runUntil([&] { return requests() == 3; }));
  EXPECT_TRUE(list_->progressHuds()->isShowing());
  EXPECT_EQ(lastParams(), (Params{{"last_id", "0"}}));
  server().release("warrants");
  settle();
  env().fastForwardBy(1s);
  EXPECT_FALSE(list_->progressHuds()->isShowing());
  EXPECT_TRUE(list_->dataErrorView()->isHidden());
  EXPECT_TRUE(list_->noResultView()->isHidden());
  EXPECT_EQ(rows(), 3);

  // A failed next page keeps the rows and shows no error page.
  server().reply("warrants", PXFakeAppServer::Reply::reset());
  list_->pager().loadMoreTableFooterDidTriggerLoadMore(*list_->footView());
  settle();
  EXPECT_EQ(rows(), 3);
  EXPECT_EQ(list_->paging().items().size(), 3u);
  EXPECT_TRUE(list_->dataErrorView()->isHidden());

  // A page without "warrants" shows no rows and asks for no further page.
  server().reply("warrants",
                 PXFakeAppServer::Reply::envelope(0, "", {{"count", 9}, {"has_more", "x"}}));
  pullDown();
  settle();
  EXPECT_EQ(rows(), 0);
  EXPECT_FALSE(list_->noResultView()->isHidden());
  EXPECT_EQ(list_->footView(), nullptr);
  const size_t before = requests();
  list_->tableView()->setContentSize({320, 2000});
  dragPastTheEnd();
  EXPECT_EQ(requests(), before);

  // Data that is no page only hides the overlay.
  server().reply("warrants", PXFakeAppServer::Reply::envelope(0, "", kit::Value::array()));
  list_->retryBtnClicked(nullptr);
  settle();
  env().fastForwardBy(1s);
  EXPECT_FALSE(list_->progressHuds()->isShowing());
  EXPECT_EQ(rows(), 0);
}

TEST_F(PXReportListViewControllerTest,
       ARowOnScreenDuringAFirstPageLoadKeepsItsContentAndOpensNothing) {
  open(page(1, 3, true));
  PXReportListTableViewCell* cell = cellAt(0);
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(cell->nameLabel()->text(), "通缉A级人物：人1");
  server().stall("warrants");

  // A refresh (no overlay over the rows) and a first page (the overlay) both drop the held rows.
  pullDown();
  ASSERT_TRUE(list_->isLoading());
  EXPECT_TRUE(list_->paging().items().empty());
  list_->tableView()->layoutIfNeeded();
  EXPECT_EQ(cellAt(0), cell);
  EXPECT_EQ(cell->nameLabel()->text(), "通缉A级人物：人1");
  EXPECT_TRUE(tap(cell));
  env().fastForwardBy(1s);
  EXPECT_EQ(navigation().topViewController(), list_);

  choose(PXReportListViewController::kLevelTag, "省A级");
  EXPECT_TRUE(list_->progressHuds()->isShowing());
  list_->didSelectRow(*list_->tableView(), {0, 1});
  env().fastForwardBy(1s);
  EXPECT_EQ(navigation().topViewController(), list_);
  server().release("warrants");
}

TEST_F(PXReportListViewControllerTest, RowTable) {
  const std::string avatar = replyPicture("pics/p1.png", 170, 170);  // square: cut to 85 : 106
  server().stall("pics/p1.png");
  open(pageOf({
      person(1, {{"bounty", 1234567}, {"head_img", avatar}}),
      person(2, {{"bounty", 0}, {"flag", 1}}),
      person(3, {{"bounty", -5}, {"flag", 2}, {"level", " "}}),
      person(4, {{"level", ""}, {"target_name", ""}, {"case_desc", "  "}}),
  }));
  struct Case {
    int row;
    std::string name;
    std::string desc;
    bool badge;
    std::string award;
    bool reported;
  };
  const Case kCases[] = {
      {0, "通缉A级人物：人1", "案情1", true, "1,234,567", false},
      {1, "通缉A级人物：人2", "案情2", false, "", true},
      {2, "通缉任务：人3", "案情3", false, "", false},
      {3, "通缉任务：", "", false, "", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.row);
    PXReportListTableViewCell* cell = cellAt(c.row);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->nameLabel()->text(), c.name);
    EXPECT_EQ(cell->descLabel()->text(), c.desc);
    EXPECT_EQ(!cell->awardImageView()->isHidden(), c.badge);
    if (c.badge) {
      EXPECT_EQ(cell->awardLabel()->text(), c.award);
    }
    EXPECT_EQ(!cell->reportedView()->isHidden(), c.reported);
  }

  // The badge: 101 points into the card and 95 from its top, the number's width plus 51.
  PXReportListTableViewCell* first = cellAt(0);
  first->layoutIfNeeded();
  const kit::Rect badge = first->awardImageView()->frame();
  const kit::Rect number = first->awardLabel()->frame();
  EXPECT_EQ(badge.x, 101);
  EXPECT_EQ(badge.y, 95);
  EXPECT_GT(number.width, 16);
  EXPECT_DOUBLE_EQ(badge.width, number.width + 35);
  EXPECT_EQ(number.x, 35);

  // The network picture arrives cut to 85 x 106 and fades in; the same URL again comes from memory,
  // at once.
  EXPECT_TRUE(first->avatarImageView()->image().isSameObject(
      kit::Image::named(PXReportListTableViewCell::kAvatarPlaceholder)));
  server().release("pics/p1.png");
  ASSERT_TRUE(env().runUntil([&] { return !first->avatarImageView()->isLoadingImage(); }));
  EXPECT_EQ(first->avatarImageView()->image().size(), (kit::Size{85, 106}));
  EXPECT_FALSE(first->avatarImageView()->layer()->animationKeys().empty());
  env().fastForwardBy(1s);
  EXPECT_TRUE(first->avatarImageView()->layer()->animationKeys().empty());
  cellAt(3)->setData(list_->paging().itemAt(0).get());
  EXPECT_EQ(cellAt(3)->avatarImageView()->image().size(), (kit::Size{85, 106}));
  EXPECT_TRUE(cellAt(3)->avatarImageView()->layer()->animationKeys().empty());
  EXPECT_EQ(server().requestCount("pics/p1.png"), 1u);
  // A row without a picture address shows the placeholder.
  EXPECT_TRUE(cellAt(1)->avatarImageView()->image().isSameObject(
      kit::Image::named(PXReportListTableViewCell::kAvatarPlaceholder)));

  // Taps: flag 0 opens the detail with the row's own record; any other flag the clue list.
  std::vector<kit::Value> cluesOpened;
  PXScreenRegistry::sharedInstance().registerScreen(
      PXReportScreens::kCluesDetail, [&](const kit::Value& options) {
        cluesOpened.push_back(options);
        return std::make_unique<PXPlaceholderScreen>(PXReportScreens::kCluesDetail, options);
      });
  ASSERT_TRUE(tap(cellAt(0)));
  env().fastForwardBy(1s);
  auto* detail = topScreenAs<PXReportDetailViewController>();
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->dataModel(), list_->paging().itemAt(0));
  EXPECT_FALSE(list_->tableView()->indexPathForSelectedRow());
  navigation().popViewController(false);
  env().fastForwardBy(1s);
  for (int row : {1, 2}) {
    ASSERT_TRUE(tap(cellAt(row)));
    env().fastForwardBy(1s);
    EXPECT_EQ(topScreenAs<PXPlaceholderViewController>()->screenName(),
              PXReportScreens::kCluesDetail);
    navigation().popViewController(false);
    env().fastForwardBy(1s);
  }
  ASSERT_EQ(cluesOpened.size(), 2u);
  EXPECT_EQ(cluesOpened[1]["id"].stringValue(), "3");
}

TEST_F(PXReportListViewControllerTest, FilterTextIsCutToTheButtonWidthLessFourteen) {
  open(page(1, 1, false), "乌鲁木齐市昌吉回族自治州");
  PXFilterButton* button = list_->filterButton(PXReportListViewController::kWantedPlaceTag);
  EXPECT_EQ(button->filterText(), "乌鲁木齐昌吉回族自治州");
  const double width = button->bounds().width;
  EXPECT_EQ(width, 80);
  struct Case {
    std::string text;
    bool cut;
  };
  for (const Case& c : {Case{"乌鲁木齐昌吉回族自治州", true}, Case{"通缉地", false}}) {
    SCOPED_TRACE(c.text);
    button->setFilterText(c.text);
    const kit::Rect label = button->filterLabel()->frame();
    const kit::Rect arrow = button->filterImageView()->frame();
    if (c.cut) {
      EXPECT_EQ(label.width, width - 14);
    } else {
      EXPECT_LT(label.width, width - 14);
    }
    EXPECT_DOUBLE_EQ(label.x, (width - label.width - 10) / 2);
    EXPECT_DOUBLE_EQ(arrow.x, label.maxX() + 4);
    EXPECT_DOUBLE_EQ(arrow.y, (44 - 4) / 2.0);
  }
}

TEST_F(PXReportListViewControllerTest, AnAcceptedClueMarksItsRowWithoutAsking) {
  open(page(6, 3, false));
  const size_t before = requests();
  struct Case {
    kit::Value itemId;
    int markedRow;  // -1: none
  };
  for (const Case& c : {Case{"99", -1}, Case{"7", 1}}) {
    SCOPED_TRACE(c.itemId.stringValue());
    kit::NotificationCenter::defaultCenter().post(PXNotification::kSubmitCluesSuccess,
                                                  {{"item_id", c.itemId}});
    env().runUntilIdle();
    for (int row = 0; row < 3; ++row) {
      EXPECT_EQ(list_->paging().itemAt(row)->flag, row == c.markedRow ? 1u : 0u);
      EXPECT_EQ(!cellAt(row)->reportedView()->isHidden(), row == c.markedRow);
    }
  }
  EXPECT_EQ(requests(), before);
}

TEST_F(PXReportListViewControllerTest, LeavingWithARequestAndAPicturePendingRunsNothing) {
  const std::string avatar = replyPicture("pics/slow.png", 20, 20);
  server().stall("pics/slow.png");
  open(pageOf({person(1, {{"head_img", avatar}})}, true));
  ASSERT_TRUE(cellAt(0)->avatarImageView()->isLoadingImage());
  server().stall("warrants");
  list_->pager().loadMoreTableFooterDidTriggerLoadMore(*list_->footView());
  ASSERT_TRUE(env().runUntil([&] { return requests() == 2; }));
  navigation().popViewController(false);
  env().fastForwardBy(1s);
  server().release("warrants");
  server().release("pics/slow.png");
  env().fastForwardBy(1s);
  ASSERT_TRUE(waitForReplies());
  kit::NotificationCenter::defaultCenter().post(PXNotification::kSubmitCluesSuccess,
                                                {{"item_id", "1"}});
  env().runUntilIdle();
}

TEST_F(PXReportListViewControllerTest, ListLooksLikeTheGolden) {
  const std::string avatar = replyPicture("pics/g1.png", 85, 106, 0xFF7A8FA6);
  open(pageOf({
           person(1, {{"flag", 1},
                      {"target_name", "王某某"},
                      {"head_img", avatar},
                      {"level", "公安部A级"},
                      {"case_desc", "涉嫌故意伤害，持械逃逸。"}}),
           person(2, {{"bounty", 50000},
                      {"level", "省B级"},
                      {"case_desc", "涉嫌诈骗，金额巨大，长期在外流窜作案。"}}),
       }),
       "苏州市");
  ASSERT_TRUE(env().runUntil([&] { return !cellAt(0)->avatarImageView()->isLoadingImage(); }));
  env().fastForwardBy(1s);
  const kit::testing::GoldenResult result =
      kit::testing::matchesGolden(screenshot(), "reports/report_list");
  EXPECT_TRUE(result) << result.message;
  // The reported person's name stops before the "已举报" mark on its line; an unmarked name
  // runs on to the card's edge.
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    PXReportListTableViewCell* cell = cellAt(row);
    const kit::Rect name = cell->nameLabel()->convertRectToView(cell->nameLabel()->bounds(), nullptr);
    const kit::Rect mark =
        cell->reportedView()->convertRectToView(cell->reportedView()->bounds(), nullptr);
    EXPECT_EQ(name.intersects(mark), cell->reportedView()->isHidden());
  }
}

}  // namespace
