#include <gtest/gtest.h>

#include "core/storage/PXLiteStorage.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "testsupport/PXRawHttpRecorder.h"
#include "testsupport/screen/PXScreenTest.h"
#include "travel/PXTrackItemTableViewCell.h"
#include "travel/PXTrackListViewController.h"
#include "travel/PXTrackViewController.h"
#include "travel/PXTravel.h"

namespace {

using namespace std::chrono_literals;

// A trip as the list's server sends it.
kit::Value trip(int moveId, kit::Dictionary extra = {}) {
  const int64_t now = kit::Time::now().wholeSecondsSince1970();
  kit::Value move = {
      {"move_id", std::to_string(moveId)},
      {"move_type", 1},
      {"status", 0},
      {"start_time", now - 1800},
      {"arrive_time", now + 1800},
      {"from_pos",
       kit::Value{{"lat", 31820000}, {"lng", 117230000}, {"loc_name", "家"}, {"time", now - 1800}}},
      {"to_pos", kit::Value{{"lat", 31830000}, {"lng", 117240000}, {"loc_name", "公司"}}},
      {"target_user", kit::Value{{"user_id", "7"}, {"user_name", "王小明"}, {"gender", 1}}}};
  for (const auto& [key, value] : extra) move.set(key, value);
  return kit::Value{{"move_info", move}, {"pos_track", kit::Value::array()}};
}

PXFakeAppServer::Reply page(std::vector<kit::Value> trips, bool hasMore) {
  kit::Value moves = kit::Value::array();
  for (kit::Value& t : trips) moves.append(std::move(t));
  return PXFakeAppServer::Reply::envelope(0, "", {{"moves", moves}, {"has_more", hasMore}});
}

class PXTrackListViewControllerTest : public PXScreenTest {
 protected:
  PXTrackListViewControllerTest() { PXTravel::registerScreens(); }

  PXTrackListViewController* open(const std::string& path, PXFakeAppServer::Reply first,
                                  std::string userId = "") {
    server().reply(path, std::move(first));
    auto list = kit::ViewController::create<PXTrackListViewController>();
    list->setUserId(std::move(userId));
    list_ = push(std::move(list));
    settle();
    return list_;
  }
  void settle() {
    EXPECT_TRUE(env().runUntil([&] { return !list_->isRequesting(); }));
    env().fastForwardBy(1s);
  }
  void dragPastTheEnd() {
    kit::TableView* table = list_->tableView();
    table->setContentOffset(table->maximumContentOffset());
    kit::testing::drag(table, {0, -300});
    env().runUntilIdle();
  }
  void pullDown() {
    list_->tableView()->setContentOffset({0, 0});
    kit::testing::drag(list_->tableView(), {0, 250});
    env().runUntilIdle();
  }
  int rows() { return list_->tableView()->numberOfRows(0); }
  PXTrackItemTableViewCell* cellAt(int row) {
    list_->tableView()->scrollToRow({0, row}, kit::TableViewScrollPosition::kTop, false);
    return dynamic_cast<PXTrackItemTableViewCell*>(list_->tableView()->cellForRow({0, row}));
  }

  PXTrackListViewController* list_ = nullptr;
};

TEST_F(PXTrackListViewControllerTest, PagesByTheLastTripForAllAndForOnePerson) {
  struct Case {
    const char* userId;
    const char* path;
  };
  for (const Case& c : {Case{"", "tracks"}, Case{"7", "user/7/tracks"}}) {
    SCOPED_TRACE(c.path);
    server().clearRequests();
    open(c.path, page({trip(140), trip(130), trip(120)}, true), c.userId);
    EXPECT_EQ(list_->title(), "好友轨迹");
    EXPECT_EQ(server().lastRequest(c.path).method, "GET");
    EXPECT_EQ(server().lastRequest(c.path).queryValue("last_move_id"), "");
    EXPECT_EQ(rows(), 4);  // spacer + 3 trips
    EXPECT_EQ(list_->minMoveId(), "120");
    EXPECT_EQ(list_->addFriendBtn()->isHidden(), !std::string(c.userId).empty());
    ASSERT_NE(list_->loadMoreTableFooterView(), nullptr);

    server().reply(c.path, page({trip(110), trip(100)}, false));
    server().stall(c.path);
    dragPastTheEnd();
    EXPECT_TRUE(list_->isLoading());
    server().release(c.path);
    settle();
    EXPECT_EQ(server().lastRequest(c.path).queryValue("last_move_id"), "120");
    EXPECT_EQ(rows(), 6);
    EXPECT_EQ(list_->minMoveId(), "100");
    EXPECT_FALSE(list_->isLoading());
    // Nothing more: the footer goes; a refresh makes it again.
    EXPECT_EQ(list_->loadMoreTableFooterView(), nullptr);
    server().reply(c.path, page({trip(150)}, true));
    server().stall(c.path);
    pullDown();
    EXPECT_TRUE(list_->isRefreshing());
    EXPECT_NE(list_->loadMoreTableFooterView(), nullptr);
    server().release(c.path);
    settle();
    EXPECT_EQ(rows(), 2);
    EXPECT_FALSE(list_->isRefreshing());
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

// The person's id comes from a server record: it names one user, never
// another path or a query.
TEST_F(PXTrackListViewControllerTest, SendsThePersonsIdAsOnePathSegment) {
  PXRawHttpRecorder recorder;
  PXLiteStorage::sharedInstance().setDomain_server(recorder.baseUrl());
  const std::pair<std::string, std::string> kCases[] = {
      {"7", "GET /user/7/tracks HTTP/1.1"},
      {"../x", "GET /user/..%2Fx/tracks HTTP/1.1"},
      {"a/b", "GET /user/a%2Fb/tracks HTTP/1.1"},
      {"1?x=2", "GET /user/1%3Fx%3D2/tracks HTTP/1.1"},
      {"..", "GET /user/%2E%2E/tracks HTTP/1.1"},
  };
  size_t index = 0;
  for (const auto& [id, line] : kCases) {
    SCOPED_TRACE(id);
    auto list = kit::ViewController::create<PXTrackListViewController>();
    list->setUserId(id);
    list_ = push(std::move(list));
    ASSERT_TRUE(env().runUntil([&] { return recorder.rawRequests().size() > index; }));
    const std::string raw = recorder.rawRequests()[index++];
    EXPECT_EQ(raw.substr(0, raw.find("\r\n")), line);
    settle();
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXTrackListViewControllerTest, EmptyListShowsThePlaceholderAndDropsTheFooter) {
  open("tracks", page({}, false));
  ASSERT_EQ(rows(), 1);
  EXPECT_DOUBLE_EQ(list_->heightForRow(*list_->tableView(), {0, 0}).value(),
                   list_->tableView()->frame().height);
  kit::TableViewCell* cell = list_->tableView()->cellForRow({0, 0});
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(list_->emptyView()->superview(), cell->contentView());
  EXPECT_FALSE(list_->emptyView()->isHidden());
  EXPECT_EQ(list_->loadMoreTableFooterView(), nullptr);

  // Trips, then nothing again: the placeholder comes back whole.
  server().reply("tracks", page({trip(140)}, false));
  list_->retryBtnClicked(nullptr);
  settle();
  EXPECT_EQ(rows(), 2);
  EXPECT_TRUE(list_->emptyView()->isHidden());
  EXPECT_EQ(list_->emptyView()->superview(), list_->baseView());
  server().reply("tracks", page({}, false));
  list_->retryBtnClicked(nullptr);
  settle();
  ASSERT_EQ(rows(), 1);
  cell = list_->tableView()->cellForRow({0, 0});
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(list_->emptyView()->superview(), cell->contentView());
  EXPECT_FALSE(list_->emptyView()->isHidden());
}

TEST_F(PXTrackListViewControllerTest, FailuresShowTheErrorPageAndEndLoadMore) {
  server().reply("tracks", PXFakeAppServer::Reply::envelope(500, "busy"));
  list_ = push(kit::ViewController::create<PXTrackListViewController>());
  settle();
  EXPECT_EQ(rows(), 1);  // the placeholder
  ASSERT_NE(list_->dataErrorView(), nullptr);
  EXPECT_FALSE(list_->dataErrorView()->isHidden());

  // Retry from the error page loads the first page.
  server().reply("tracks", page({trip(140), trip(130), trip(120)}, true));
  list_->retryBtnClicked(nullptr);
  settle();
  EXPECT_EQ(rows(), 4);
  EXPECT_TRUE(list_->dataErrorView()->isHidden());

  // A failed load-more ends its loading state, so the next drag asks again.
  server().reply("tracks", PXFakeAppServer::Reply::envelope(500, "busy"));
  dragPastTheEnd();
  settle();
  EXPECT_FALSE(list_->isLoading());
  EXPECT_EQ(rows(), 4);
  EXPECT_TRUE(list_->dataErrorView()->isHidden());
  server().reply("tracks", page({trip(110)}, false));
  dragPastTheEnd();
  settle();
  EXPECT_EQ(server().lastRequest("tracks").queryValue("last_move_id"), "120");
  EXPECT_EQ(rows(), 5);
}

TEST_F(PXTrackListViewControllerTest, AMemoryWarningAwayDropsTheListAndTheViewAsksAgain) {
  open("tracks", page({trip(140), trip(130)}, true));
  push(kit::ViewController::create<kit::ViewController>());
  server().clearRequests();
  list_->didReceiveMemoryWarning();
  EXPECT_FALSE(list_->trackInfos().has_value());
  EXPECT_EQ(list_->refreshHeaderView(), nullptr);
  EXPECT_EQ(list_->loadMoreTableFooterView(), nullptr);
  navigation().popViewController(false);
  env().runUntilIdle();
  settle();
  EXPECT_EQ(server().requestCount("tracks"), 1u);
  EXPECT_EQ(rows(), 3);
  EXPECT_NE(list_->refreshHeaderView(), nullptr);
  EXPECT_NE(list_->loadMoreTableFooterView(), nullptr);
}

TEST_F(PXTrackListViewControllerTest, Durations) {
  struct Case {
    int64_t seconds;
    const char* text;
  };
  for (const Case& c : {Case{59, "0分钟"}, Case{3600, "60分钟"}, Case{3661, "1小时1分钟"},
                        Case{9300, "2小时35分钟"}}) {
    EXPECT_EQ(PXTrackListViewController::getTimeHr(c.seconds), c.text) << c.seconds;
  }
}

TEST_F(PXTrackListViewControllerTest, RowsShowStatusTextsAndName) {
  struct Case {
    const char* name;
    kit::Dictionary extra;
    const char* icon;  // null: hidden
    const char* countdown;
    const char* place;
  };
  const Case kCases[] = {
      {"running, on time", {}, nullptr, "预计30分钟后到达", " 正在家"},
      {"alarm wins over the end",
       {{"status", 110}, {"alarm_status", 1}},
       "track_status_alarm",
       "已到达, 用时60分钟",
       " 在家退出"},
      {"delayed", {{"status", -3}}, "track_status_delay", "预计30分钟后到达", " 正在家"},
      {"timed out",
       {{"status", -100}, {"arrive_time", kit::Time::now().wholeSecondsSince1970() - 600}},
       "track_status_timeout",
       nullptr,
       " 正在家"},
      {"ended", {{"status", 100}}, "track_status_end", "已到达, 用时60分钟", " 在家退出"},
  };
  std::vector<kit::Value> trips;
  for (size_t i = 0; i < std::size(kCases); ++i)
    trips.push_back(trip(static_cast<int>(200 - i), kCases[i].extra));
  open("tracks", page(trips, false));
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.name);
    PXTrackItemTableViewCell* cell = cellAt(static_cast<int>(i) + 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->moveStatusView()->isHidden(), c.icon == nullptr);
    if (c.icon) {
      EXPECT_TRUE(cell->moveStatusView()->image().isSameObject(kit::Image::named(c.icon)));
    }
    if (c.countdown) {
      EXPECT_EQ(cell->countdownLbl()->text(), c.countdown);
    } else {
      EXPECT_NE(cell->countdownLbl()->text().find("已超时"), std::string::npos);
    }
    // No current position: the start place stands in.
    EXPECT_NE(cell->currentPosLbl()->text().find(c.place), std::string::npos)
        << cell->currentPosLbl()->text();
    EXPECT_EQ(cell->fullNameView()->text(), "by 王小明");
    EXPECT_EQ(cell->startLocNameLbl()->text(), "家");
    EXPECT_EQ(cell->endLocNameLbl()->text(), "公司");
    EXPECT_EQ(cell->nameView()->circleColor(), kit::Color::fromARGB(0xFF3E82F8));
  }
  // The finished trip's badge says so in words beside its check.
  PXTrackItemTableViewCell* ended = cellAt(static_cast<int>(std::size(kCases)));
  ASSERT_NE(ended, nullptr);
  env().fastForwardBy(1s);
  const kit::Rect row = ended->convertRectToView(ended->bounds(), nullptr);
  const kit::testing::GoldenResult golden =
      kit::testing::matchesGolden(screenshot().cropped({0, row.y, 320, 70}), "travel/track_row_ended");
  EXPECT_TRUE(golden) << golden.message;
}

TEST_F(PXTrackListViewControllerTest, KeepsTheLowestFinishedTripId) {
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  store.setMin_finish_move_id(0);
  open("tracks",
       page({trip(60), trip(50, {{"status", 100}}), trip(40, {{"status", 110}}), trip(30)}, true));
  EXPECT_EQ(store.min_finish_move_id(), 40);
  server().reply("tracks", page({trip(45, {{"status", 100}})}, false));
  pullDown();
  settle();
  EXPECT_EQ(store.min_finish_move_id(), 40);
}

TEST_F(PXTrackListViewControllerTest, ATapOpensTheTrackScreen) {
  server().reply("move/130/locs", PXFakeAppServer::Reply::envelope(0, "", trip(130)));
  open("tracks", page({trip(140), trip(130)}, false));
  list_->didSelectRow(*list_->tableView(), {0, 0});  // the spacer does nothing
  env().runUntilIdle();
  EXPECT_EQ(topScreenAs<PXTrackListViewController>(), list_);
  list_->didSelectRow(*list_->tableView(), {0, 2});
  env().runUntilIdle();
  auto* track = topScreenAs<PXTrackViewController>();
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->moveId(), "130");
  EXPECT_EQ(track->title(), "轨迹详情");
  ASSERT_NE(track->trackInfo(), nullptr);
  EXPECT_EQ(track->trackInfo()->move_info.move_id, "130");
  EXPECT_EQ(track->startLocationLbl()->text(), "家");
}

}  // namespace
