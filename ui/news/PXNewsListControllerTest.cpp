#include "ui/news/PXNewsListController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/kit/KFExtension.h"
#include "kit/testing/EventInjector.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXPlaceholderViewController.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/news/PXNewsContentViewController.h"
#include "ui/news/PXNewsListCell.h"

namespace {

using ::testing::Contains;
using ::testing::Pair;

constexpr char kTypes[] =
    R"({"error":0,"message":"","data":{"area_code":"3201","news_type":[{"id":"5","type_name":"警讯"}]}})";
constexpr char kPath[] = "news/list/3201/5";

std::string page(int first, int count) {
  std::string items;
  for (int i = first; i < first + count; ++i) {
    items += (items.empty() ? "" : ",") + (R"({"news_id":")" + std::to_string(i) + R"(","title":"t)" +
                                           std::to_string(i) + R"(","keywords":"k","content":"n.example/)" +
                                           std::to_string(i) + R"(","summary_image":""})");
  }
  return R"({"error":0,"message":"","data":{"news_list":[)" + items + "]}}";
}

class PXNewsListControllerTest : public PXScreenTest {
 protected:
  PXNewsListController* open(const std::string& firstPage) {
    server().reply("news/type/list", kTypes);
    server().reply(kPath, firstPage);
    auto list = kit::ViewController::create<PXNewsListController>();
    list->setRefreshNews(&refreshNews_);
    PXNewsListController* shown = push(std::move(list));
    settle(shown);
    return shown;
  }
  void settle(PXNewsListController* list) {
    EXPECT_TRUE(env().runUntil([&] { return !list->isLoading(); }));
    env().runUntilIdle();
  }
  std::string lastPage() { return server().lastRequest(kPath).queryParams.back().second; }
  int sections(PXNewsListController* list) { return list->tableView()->numberOfSections(); }

  bool refreshNews_ = false;
};

TEST_F(PXNewsListControllerTest, PagesOfTenUntilAShortPage) {
  PXNewsListController* list = open(page(0, 10));
  EXPECT_TRUE(refreshNews_);
  EXPECT_EQ(list->title(), "警讯");
  EXPECT_FALSE(list->indicatorView()->isAnimating());
  EXPECT_THAT(server().lastRequest(kPath).queryParams, Contains(Pair("num", "10")));
  EXPECT_EQ(sections(list), 10);
  EXPECT_FALSE(list->footer()->isHidden());
  EXPECT_EQ(list->footerState(), PXNewsListController::FooterState::kIdle);

  server().reply(kPath, page(10, 7));
  // Below the visible rows: its action is what a tap or a pull-up does.
  list->footer()->sendActionsForControlEvents(kit::ControlEvent::kTouchUpInside);
  settle(list);
  EXPECT_EQ(server().requestCount("news/type/list"), 2u);  // every page asks for the types first
  EXPECT_EQ(lastPage(), "1");
  EXPECT_EQ(sections(list), 17);
  EXPECT_EQ(list->footer()->currentTitle(), "没有更多新闻了");
  list->footer()->sendActionsForControlEvents(kit::ControlEvent::kTouchUpInside);
  settle(list);
  EXPECT_EQ(server().requestCount(kPath), 2u);
}

TEST_F(PXNewsListControllerTest, AFailedLoadMoreAsksForTheSamePageAgain) {
  PXNewsListController* list = open(page(0, 10));
  server().reply(kPath, R"({"error":60401,"message":"稍后再试"})");
  list->loadMore();
  settle(list);
  EXPECT_EQ(lastPage(), "1");
  EXPECT_EQ(list->currentPage(), 0);
  EXPECT_EQ(sections(list), 10);
  EXPECT_THAT(PXFastServiceAlertView::sharedInstance().visibleText(), ::testing::HasSubstr("稍后再试"));
  server().reply(kPath, page(10, 10));
  list->loadMore();
  settle(list);
  EXPECT_EQ(lastPage(), "1");
  EXPECT_EQ(sections(list), 20);
}

TEST_F(PXNewsListControllerTest, APullKeepsTheOldRowsUntilItsNewsAnswerReplacesThem) {
  PXNewsListController* list = open(page(0, 10));
  server().reply(kPath, page(10, 10));
  list->loadMore();
  settle(list);
  ASSERT_EQ(sections(list), 20);
  server().clearRequests();

  struct Case {
    const char* name;
    std::string types;
    std::string news;
    int rows;
  };
  const Case kCases[] = {
      {"type error", R"({"error":60401,"message":"x"})", page(0, 3), 20},
      {"no type", R"({"error":0,"message":"","data":{"area_code":"3201","news_type":[]}})", page(0, 3), 20},
      {"no area code", R"({"error":0,"message":"","data":{"news_type":[{"id":"5"}]}})", page(0, 3), 20},
      {"news error", kTypes, R"({"error":60401,"message":"x"})", 20},
      {"new first page", kTypes, page(50, 3), 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().reply("news/type/list", c.types);
    server().reply(kPath, c.news);
    server().stall(kPath);
    list->pullToRefresh();
    EXPECT_EQ(list->currentPage(), 0);
    if (c.types == kTypes) {
      ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kPath) > 0 && list->isLoading(); }));
      EXPECT_EQ(sections(list), 20);  // still the old rows, and the list agrees with the table
      EXPECT_EQ(list->newsList().size(), 20u);
    }
    server().release(kPath);
    settle(list);
    EXPECT_EQ(sections(list), c.rows);
    EXPECT_EQ(static_cast<int>(list->newsList().size()), c.rows);
    EXPECT_FALSE(list->indicatorView()->isAnimating());
    if (server().requestCount(kPath) > 0) {
      EXPECT_EQ(lastPage(), "0");
    }
    server().clearRequests();
  }
}

// A pull and a load-more on their way together: the pull starts the list
// over, whichever came first, and the list is its first page alone.
TEST_F(PXNewsListControllerTest, APullAndALoadMoreThatOverlapLeaveThePullsFirstPage) {
  for (const bool pullFirst : {false, true}) {
    SCOPED_TRACE(pullFirst ? "pull, then load-more" : "load-more, then pull");
    PXNewsListController* list = open(page(0, 10));
    // Page 0 is the pull's fresh news, page 1 the older ones.
    server().replyBy(kPath, [](const PXFakeAppServer::Request& r) {
      return PXFakeAppServer::Reply::json(r.queryValue("page") == "0" ? page(50, 10) : page(10, 10));
    });
    server().stall(kPath);
    if (pullFirst) {
      list->pullToRefresh();
      ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kPath) == 2; }));
      list->loadMore();
    } else {
      list->loadMore();
      ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kPath) == 2; }));
      server().stall("news/type/list");
      list->pullToRefresh();
      ASSERT_TRUE(env().runUntil([&] { return server().requestCount("news/type/list") == 3; }));
      server().release(kPath);  // the older page answers first
      ASSERT_TRUE(waitForReplies());
      server().release("news/type/list");
    }
    server().release(kPath);
    settle(list);
    ASSERT_TRUE(waitForReplies());
    ASSERT_EQ(list->newsList().size(), 10u);
    EXPECT_EQ(sections(list), 10);
    EXPECT_EQ(list->newsList().front()["title"].asString(), "t50");
    EXPECT_EQ(list->currentPage(), 0);
    EXPECT_EQ(list->footerState(), PXNewsListController::FooterState::kIdle);
    navigation().popViewController(false);
    env().runUntilIdle();
    server().clearRequests();
  }
}

// The pull header says what letting go will do; only a pull past it refreshes.
TEST_F(PXNewsListControllerTest, PullHeaderSaysWhatLettingGoWillDo) {
  PXNewsListController* list = open(page(0, 10));
  kit::Label* label = list->header()->stateLabel();
  EXPECT_EQ(label->text(), "下拉刷新");
  EXPECT_EQ(label->textColor(), kit::Color::gray());
  server().clearRequests();

  kit::testing::drag(list->tableView(), {0, 40}, /*release=*/false);
  env().runUntilIdle();
  EXPECT_EQ(label->text(), "下拉刷新");
  kit::testing::releaseTouch();
  env().fastForwardBy(std::chrono::seconds(1));
  EXPECT_EQ(server().requestCount("news/type/list"), 0u);

  kit::testing::drag(list->tableView(), {0, 90}, /*release=*/false);
  env().runUntilIdle();
  EXPECT_EQ(label->text(), "松开立即刷新");
  server().reply(kPath, page(50, 3));
  server().stall(kPath);
  kit::testing::releaseTouch();
  env().runUntilIdle();
  EXPECT_EQ(label->text(), "正在刷新...");
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kPath) == 1; }));
  EXPECT_EQ(list->currentPage(), 0);
  EXPECT_EQ(list->tableView()->contentInset().top, kit::RefreshHeader::kHeight);

  server().release(kPath);
  settle(list);
  env().fastForwardBy(std::chrono::seconds(1));
  EXPECT_EQ(label->text(), "下拉刷新");
  EXPECT_EQ(list->tableView()->contentInset().top, 0);
  EXPECT_EQ(sections(list), 3);
}

// On a pushed list, a pull that starts at the screen's left edge is still the
// list's (its header says what letting go will do, and letting go refreshes),
// while a rightward swipe from that edge goes back.
TEST_F(PXNewsListControllerTest, APullAtTheLeftEdgeRefreshesAndASwipeFromItGoesBack) {
  push(kit::ViewController::create<PXPlaceholderViewController>("home"));
  PXNewsListController* list = open(page(0, 10));
  server().clearRequests();
  const kit::Point edge{10, kit::testing::screenCenterOf(*list->tableView()).y};

  kit::testing::dragFrom(edge, {0, 90}, /*release=*/false);
  env().runUntilIdle();
  EXPECT_EQ(list->header()->stateLabel()->text(), "松开立即刷新");
  server().reply(kPath, page(50, 3));
  kit::testing::releaseTouch();
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kPath) == 1; }));
  settle(list);
  env().fastForwardBy(std::chrono::seconds(1));
  EXPECT_EQ(topScreenAs<PXNewsListController>(), list);

  kit::testing::dragFrom({5, edge.y}, {160, 0});
  env().fastForwardBy(std::chrono::seconds(1));
  EXPECT_EQ(topScreenAs<PXNewsListController>(), nullptr);
  EXPECT_NE(topScreenAs<PXPlaceholderViewController>(), nullptr);
}

// A type answer whose data is no dictionary ends the load: the first load's
// spinner stops, a pull's header closes, and the next pull is taken.
TEST_F(PXNewsListControllerTest, ATypeAnswerWithoutADictionaryEndsTheLoad) {
  constexpr char kNoDictionary[] = R"({"error":0,"message":"","data":[{"id":"5"}]})";
  server().reply("news/type/list", kNoDictionary);
  PXNewsListController* first = push(kit::ViewController::create<PXNewsListController>());
  settle(first);
  EXPECT_FALSE(first->indicatorView()->isAnimating());
  navigation().popViewController(false);

  PXNewsListController* list = open(page(0, 10));
  const auto pull = [&] {
    kit::testing::drag(list->tableView(), {0, 90}, /*release=*/false);
    env().runUntilIdle();
    kit::testing::releaseTouch();
    env().runUntilIdle();
    settle(list);
    env().fastForwardBy(std::chrono::seconds(1));
  };
  server().reply("news/type/list", kNoDictionary);
  pull();
  EXPECT_FALSE(list->header()->isRefreshing());
  EXPECT_EQ(list->tableView()->contentInset().top, 0);
  EXPECT_EQ(sections(list), 10);

  server().reply("news/type/list", kTypes);
  server().reply(kPath, page(50, 3));
  pull();
  EXPECT_EQ(sections(list), 3);
}

TEST_F(PXNewsListControllerTest, AnUnreadableReplyIsToldInTheUsersLanguage) {
  server().reply("news/type/list", PXFakeAppServer::Reply::raw("<html>busy</html>", "text/html", 502));
  PXNewsListController* list = push(kit::ViewController::create<PXNewsListController>());
  settle(list);
  EXPECT_THAT(PXFastServiceAlertView::sharedInstance().visibleText(),
              ::testing::HasSubstr("网络请求失败"));
  EXPECT_FALSE(list->indicatorView()->isAnimating());
}

TEST_F(PXNewsListControllerTest, AnEmptyFirstPageLeavesTheFooterHidden) {
  PXNewsListController* list = open(page(0, 0));
  EXPECT_EQ(sections(list), 0);
  EXPECT_TRUE(list->footer()->isHidden());
  EXPECT_EQ(list->footerState(), PXNewsListController::FooterState::kNoMoreData);
}

TEST_F(PXNewsListControllerTest, TappingAnItemOpensItsArticle) {
  PXNewsListController* list = open(page(0, 2));
  auto* cell = dynamic_cast<PXNewsListCell*>(list->tableView()->cellForRow({1, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->titleLabel()->text(), "t1");
  ASSERT_TRUE(tap(cell));
  env().fastForwardBy(std::chrono::seconds(1));
  auto* article = topScreenAs<PXNewsContentViewController>();
  ASSERT_NE(article, nullptr);
  EXPECT_EQ(article->title(), "t1");
  EXPECT_TRUE(article->shareImage().isNull());  // "summary_image" is empty: the default picture serves
}

// A like on an article updates the list's copy of its item; after a pull has
// brought the item afresh, the fresh entry is kept, not the article's older copy.
TEST_F(PXNewsListControllerTest, ALikeUpdatesTheListsItemButNotAFreshlyPulledOne) {
  PXNewsListController* list = open(page(0, 2));
  server().reply("news/1/1", R"({"error":0,"message":"","data":{}})");
  server().reply("news/1/0", R"({"error":0,"message":"","data":{}})");
  ASSERT_TRUE(tap(list->tableView()->cellForRow({1, 0})));
  env().fastForwardBy(std::chrono::seconds(1));
  auto* article = topScreenAs<PXNewsContentViewController>();
  ASSERT_NE(article, nullptr);
  ASSERT_TRUE(tap(article->likeButton()));
  ASSERT_TRUE(env().runUntil([&] { return article->likeButton()->isEnabled(); }));
  EXPECT_EQ(intValueForKey(list->newsList()[1], "liked", 0), 1);
  EXPECT_EQ(intValueForKey(list->newsList()[1], "like_num", 0), 1);

  // The list is pulled while the article shows: the server's entry now says more.
  server().reply(kPath, R"({"error":0,"message":"","data":{"news_list":[)"
                        R"({"news_id":"1","title":"t1 new","content":"n.example/1","like_num":41,"liked":0}]}})");
  list->pullToRefresh();
  settle(list);
  ASSERT_EQ(list->newsList().size(), 1u);
  ASSERT_TRUE(tap(article->likeButton()));  // the article withdraws its like
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("news/1/0") == 1 && article->likeButton()->isEnabled(); }));
  EXPECT_EQ(stringValueForKey(list->newsList()[0], "title", ""), "t1 new");
  EXPECT_EQ(intValueForKey(list->newsList()[0], "like_num", 0), 41);
}

TEST_F(PXNewsListControllerTest, RowsShowTheirPictureAfterThePlaceholder) {
  const std::string picture = replyPicture("pics/n0.png", 8, 6);
  server().stall("pics/n0.png");
  std::string first = page(0, 2);
  first.replace(first.find(R"("summary_image":"")"), 18, R"("summary_image":")" + picture + R"(")");
  PXNewsListController* list = open(first);
  auto cellAt = [&](int section) { return dynamic_cast<PXNewsListCell*>(list->tableView()->cellForRow({section, 0})); };
  PXNewsListCell* cell = cellAt(0);
  ASSERT_NE(cell, nullptr);
  const kit::Size placeholder = kit::Image::named("pic_placeholder").size();
  ASSERT_NE(placeholder, (kit::Size{8, 6}));
  EXPECT_EQ(cell->newsImageView()->image().size(), placeholder);
  EXPECT_EQ(cellAt(1)->newsImageView()->image().size(), placeholder);  // no picture address

  server().release("pics/n0.png");
  ASSERT_TRUE(env().runUntil([&] { return !cell->newsImageView()->isLoadingImage(); }));
  EXPECT_EQ(cell->newsImageView()->image().size(), (kit::Size{8, 6}));

  // Rows made again show the picture at once, from memory.
  list->tableView()->reloadData();
  EXPECT_EQ(cellAt(0)->newsImageView()->image().size(), (kit::Size{8, 6}));
  EXPECT_EQ(server().requestCount("pics/n0.png"), 1u);

  // The article shares the picture the row shows.
  ASSERT_TRUE(tap(cellAt(0)));
  env().fastForwardBy(std::chrono::seconds(1));
  auto* article = topScreenAs<PXNewsContentViewController>();
  ASSERT_NE(article, nullptr);
  EXPECT_EQ(article->shareImage().size(), (kit::Size{8, 6}));
}

}  // namespace
