#include "travel/PXEndSearchViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "core/db/PXDBManager.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/Label.h"
#include "kit/gui/Screen.h"
#include "kit/gui/TextField.h"
#include "kit/net/HttpClient.h"
#include "kit/services/testing/FakeMapComponent.h"
#include "testsupport/PXFakeMapServer.h"
#include "testsupport/screen/PXScreenTest.h"
#include "travel/PXHistoryLocInfoManager.h"
#include "ui/alerts/PXProgressOverlay.h"
#include "ui/base/PXNavigationController.h"

namespace {

using ::testing::ElementsAre;
using Names = std::vector<std::string>;

// The trip screen as the delegate: what it was handed and whether the search was still up then.
class RecordingTrip : public PXEndSearchDelegate {
 public:
  explicit RecordingTrip(std::function<bool()> searchOpen) : searchOpen_(std::move(searchOpen)) {}
  void pickLocation(const PXUserBaiduLocInfo& place) override {
    picked.push_back(place.loc_name);
    openWhenTold.push_back(searchOpen_());
  }
  Names picked;
  std::vector<bool> openWhenTold;
  kit::WeakPtrFactory<PXEndSearchDelegate> weak{this};

 private:
  std::function<bool()> searchOpen_;
};

kit::MapPoiResult pois(int count) {
  kit::MapPoiResult result;
  for (int i = 0; i < count; ++i) {
    std::string name = "p" + std::to_string(i);
    result.poiInfoList.push_back({name, name + "路", {31.8 + i * 0.01, 117.2}, "合肥市"});
  }
  return result;
}

Names rowNames(PXEndSearchViewController* search) {
  Names names;
  kit::TableView* table = search->tipContentView();
  for (int row = 0; row < table->numberOfRows(0); ++row) {
    kit::TableViewCell* cell = table->cellForRow({0, row});
    auto* name = cell ? dynamic_cast<kit::Label*>(cell->viewWithTag(1)) : nullptr;
    names.push_back(name ? name->text() : cell ? "<clear row>" : "<not visible>");
  }
  return names;
}

class PXEndSearchViewControllerTest : public PXScreenTest {
 protected:
  PXEndSearchViewControllerTest() {
    PXDBManager::sharedInstance().setupDatabase();
    PXLiteStorage::sharedInstance().setUser_id("L1001");
    PXLiteStorage::sharedInstance().setCity_name("合肥市");  // where their last walk started
  }

  PXEndSearchViewController* present(const std::string& text = "") {
    auto search = kit::ViewController::create<PXEndSearchViewController>();
    search->delegate = trip_.weak.weakPtr();
    search->text = text;
    PXEndSearchViewController* raw = search.get();
    navigation().presentViewController(std::move(search), false);
    env().runUntilIdle();
    return raw;
  }
  bool searchOpen() { return navigation().presentedViewController() != nullptr; }
  void saveHistory(int count) {
    for (int i = 0; i < count; ++i) {
      env().clock().jumpBy(kit::seconds(1));
      PXUserBaiduLocInfo place;
      place.loc_name = "h" + std::to_string(i);
      place.lat = 31 + i * 0.01;
      PXHistoryLocInfoManager::sharedInstance().saveHistoryLocInfo(place);
    }
  }
  Names keywords() {
    Names words;
    for (const auto& s : map_.poiSearches()) words.push_back(s.option.keyword);
    return words;
  }

  kit::testing::FakeMapComponent& map_ = kit::testing::FakeMapComponent::install();
  RecordingTrip trip_{[this] { return searchOpen(); }};
};

TEST_F(PXEndSearchViewControllerTest, EmptyFieldShowsTheNewestTenAndClearsThem) {
  saveHistory(12);
  PXEndSearchViewController* search = present();
  EXPECT_EQ(search->tip_mode(), PXEndSearchViewController::kHistoryMode);
  EXPECT_TRUE(search->searchTextField()->isFirstResponder());
  Names history;
  for (const PXUserBaiduLocInfo& place : search->tipLocInfos()) history.push_back(place.loc_name);
  EXPECT_THAT(history, ElementsAre("h11", "h10", "h9", "h8", "h7", "h6", "h5", "h4", "h3", "h2"));
  EXPECT_EQ(search->tipContentView()->numberOfRows(0), 11);  // and the clear row
  EXPECT_EQ(rowNames(search).front(), "h11");
  EXPECT_TRUE(map_.poiSearches().empty());
  EXPECT_TRUE(search->noneHistoryView()->isHidden());

  search->didSelectRow(*search->tipContentView(), {0, 10});
  EXPECT_TRUE(search->tipLocInfos().empty());
  EXPECT_EQ(search->tipContentView()->numberOfRows(0), 0);
  EXPECT_TRUE(search->tipContentView()->isHidden());
  EXPECT_FALSE(search->noneHistoryView()->isHidden());
  EXPECT_TRUE(PXHistoryLocInfoManager::sharedInstance().getHistoryLocInfos(10).empty());
  EXPECT_TRUE(searchOpen());
}

TEST_F(PXEndSearchViewControllerTest, TypedWordsAreSearchedOnceInTheStoredCity) {
  PXEndSearchViewController* search = present("天鹅湖");
  // Searched on opening, and again as the field takes the focus.
  EXPECT_THAT(keywords(), ElementsAre("天鹅湖", "天鹅湖"));
  EXPECT_EQ(map_.poiSearches()[0].option.city, "合肥市");
  EXPECT_EQ(map_.poiSearches()[0].option.pageIndex, 0);
  EXPECT_EQ(map_.poiSearches()[0].option.pageCapacity, 10);

  map_.answerPoiSearch(1, pois(12));
  env().runUntilIdle();
  EXPECT_EQ(search->tip_mode(), PXEndSearchViewController::kSearchMode);
  EXPECT_EQ(search->tipContentView()->numberOfRows(0), 10);
  EXPECT_EQ(rowNames(search).front(), "p0");

  ASSERT_TRUE(typeText(search->searchTextField(), "a"));
  EXPECT_EQ(keywords().back(), "天鹅湖a");
  const size_t asked = map_.poiSearches().size();
  search->onSearchTextChange();  // the same word again
  EXPECT_EQ(map_.poiSearches().size(), asked);
  EXPECT_EQ(map_.poiSearches().size(), 3U);  // never a second page

  saveHistory(2);
  ASSERT_TRUE(search->searchTextField()->shouldClear(*search->searchTextField()));
  EXPECT_EQ(search->searchTextField()->text(), "");
  EXPECT_EQ(search->tip_mode(), PXEndSearchViewController::kHistoryMode);
  EXPECT_THAT(rowNames(search), ElementsAre("h1", "h0", "<clear row>"));
}

TEST_F(PXEndSearchViewControllerTest, TheListLeavesRoomForTheKeyboardOnlyWhileTheFieldIsFocused) {
  PXEndSearchViewController* search = present();
  kit::TextField* field = search->searchTextField();
  const double screen = kit::Screen::main().bounds().height;
  ASSERT_TRUE(field->isFirstResponder());
  EXPECT_EQ(search->tipContentView()->frame().y, 80);
  EXPECT_EQ(search->tipContentView()->frame().height, screen - 80 - 216 - 36);
  EXPECT_EQ(search->noneHistoryView()->frame(), search->tipContentView()->frame());

  ASSERT_TRUE(typeText(field, "湖"));
  EXPECT_TRUE(field->shouldReturn(*field));
  env().runUntilIdle();
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(search->tipContentView()->frame().height, screen - 80);
  EXPECT_EQ(keywords().back(), "湖");  // Return searches the field's text again
}

TEST_F(PXEndSearchViewControllerTest, FailedOrUnsentSearchShowsAnEmptyHiddenList) {
  PXEndSearchViewController* search = present();
  map_.setSearchStartResult(false);
  ASSERT_TRUE(typeText(search->searchTextField(), "x"));
  EXPECT_EQ(search->tip_mode(), PXEndSearchViewController::kSearchMode);
  EXPECT_TRUE(search->tipLocInfos().empty());
  EXPECT_TRUE(search->tipContentView()->isHidden());
  EXPECT_TRUE(search->noneHistoryView()->isHidden());

  map_.setSearchStartResult(true);
  ASSERT_TRUE(typeText(search->searchTextField(), "y"));
  map_.answerPoiSearch(map_.poiSearches().size() - 1, pois(3), 4);
  env().runUntilIdle();
  EXPECT_TRUE(search->tipLocInfos().empty());
}

TEST_F(PXEndSearchViewControllerTest, AChosenRowReachesTheTripAfterTheDismissalAndBackHandsNothing) {
  PXEndSearchViewController* search = present("湖");
  map_.answerPoiSearch(1, pois(3));
  env().runUntilIdle();
  search->didSelectRow(*search->tipContentView(), {0, 1});
  env().runUntilIdle();
  EXPECT_THAT(trip_.picked, ElementsAre("p1"));
  EXPECT_THAT(trip_.openWhenTold, ElementsAre(false));

  search = present();
  ASSERT_TRUE(tap(search->backButton()));
  env().runUntilIdle();
  EXPECT_FALSE(searchOpen());
  EXPECT_EQ(trip_.picked.size(), 1U);
}

// The way back must show on the white page: some of the back button's
// pixels are dark.
TEST_F(PXEndSearchViewControllerTest, TheBackArrowShowsOnTheWhitePage) {
  PXEndSearchViewController* search = present();
  const kit::Rect back = search->backButton()->convertRectToView(search->backButton()->bounds(), nullptr);
  const kit::Image shot = screenshot();
  int dark = 0;
  for (int y = static_cast<int>(back.y); y < static_cast<int>(back.maxY()); ++y) {
    for (int x = static_cast<int>(back.x); x < static_cast<int>(back.maxX()); ++x) {
      if ((shot.bitmap()->straightPixel(x, y) & 0xFF) < 0x80) ++dark;
    }
  }
  EXPECT_GT(dark, 10);
}

// The same screen on a place-search server.
class PXEndSearchOnMapServerTest : public PXScreenTest {
 protected:
  PXEndSearchOnMapServerTest() {
    PXDBManager::sharedInstance().setupDatabase();
    PXDBManager::configInstance().setupDatabase();
    PXLiteStorage::sharedInstance().setCity_name("合肥市");
    useMapServer(maps_);
  }
  PXFakeMapServer maps_;
};

TEST_F(PXEndSearchOnMapServerTest, ListsTheServersPlaces) {
  maps_.setSearchAnswer(R"([
    {"lat":"31.8404","lon":"117.2261","name":"天鹅湖","display_name":"天鹅湖, 蜀山区, 合肥市",
     "address":{"city":"合肥市"}},
    {"lat":"31.8521","lon":"117.2843","name":"天鹅湖大酒店","display_name":"天鹅湖大酒店, 政务区, 合肥市",
     "address":{"city":"合肥市"}}])");
  auto screen = kit::ViewController::create<PXEndSearchViewController>();
  screen->text = "天鹅湖";
  PXEndSearchViewController* search = screen.get();
  navigation().presentViewController(std::move(screen), false);
  // Searched on opening and again as the field takes the focus: the second
  // search waits for its turn on the server.
  env().runUntilIdle();
  env().fastForwardBy(kit::seconds(1));
  ASSERT_TRUE(env().runUntil([&] { return search->tipContentView()->numberOfRows(0) == 2; }));
  EXPECT_EQ(search->tip_mode(), PXEndSearchViewController::kSearchMode);
  EXPECT_THAT(rowNames(search), ElementsAre("天鹅湖", "天鹅湖大酒店"));
  // Near the stored city: a box around its centre.
  const PXFakeAppServer::Request request = maps_.server().lastRequest("search");
  EXPECT_EQ(request.queryValue("q"), "天鹅湖");
  EXPECT_EQ(request.queryValue("bounded"), "1");
  EXPECT_FALSE(request.queryValue("viewbox").empty());
}

// Typing "天" then "鹅" on a search server that answers the older word
// first: only the latest word fills the list and ends "加载中", and the
// server hears one word per second, not one per letter.
TEST_F(PXEndSearchOnMapServerTest, OnlyTheLatestWordFillsTheList) {
  const std::string lake =
      R"([{"lat":"31.84","lon":"117.22","name":"天鹅湖","display_name":"天鹅湖, 合肥市","address":{"city":"合肥市"}}])";
  const std::string station =
      R"([{"lat":"39.08","lon":"117.20","name":"天津站","display_name":"天津站, 天津市","address":{"city":"天津市"}}])";
  // The newer word's answer comes a byte at a time, so the older one's is
  // there first.
  maps_.server().replyBy("search", [lake, station](const PXFakeAppServer::Request& request) {
    const std::string word = request.queryValue("q");
    if (word == "天") return PXFakeAppServer::Reply::json(station);
    if (word == "天鹅") return PXFakeAppServer::Reply::trickle(lake, std::chrono::milliseconds(5));
    return PXFakeAppServer::Reply::json(lake);
  });
  std::atomic<int> answered{0};
  maps_.server().setAnswerLogger([&](const PXFakeAppServer::Request&, const PXFakeAppServer::Reply&) { ++answered; });
  auto loading = [](PXEndSearchViewController* search) {
    for (const auto& view : search->tipContentView()->subviews()) {
      if (dynamic_cast<PXProgressOverlay*>(view.get())) return true;
    }
    return false;
  };
  auto words = [&] {
    Names asked;
    for (const auto& request : maps_.server().requestsTo("search")) asked.push_back(request.queryValue("q"));
    return asked;
  };
  // Once the server has answered `count` requests and the client has taken
  // in all but `left` of them (a dropped search takes in nothing).
  auto settle = [&](int count, size_t left) {
    ASSERT_TRUE(env().runUntil([&] {
      return answered >= count && kit::HttpClient::current().transfersInFlight() <= left;
    }));
    env().fastForwardBy(kit::seconds(PXProgressOverlay::kFadeDuration));
  };

  auto screen = kit::ViewController::create<PXEndSearchViewController>();
  PXEndSearchViewController* search = screen.get();
  navigation().presentViewController(std::move(screen), false);
  env().runUntilIdle();
  maps_.server().stall("search");
  ASSERT_TRUE(typeText(search->searchTextField(), "天"));
  ASSERT_TRUE(env().runUntil([&] { return words().size() == 1; }));
  ASSERT_TRUE(typeText(search->searchTextField(), "鹅"));
  env().runUntilIdle();
  EXPECT_THAT(words(), ElementsAre("天"));  // the next word waits for its turn
  env().fastForwardBy(kit::seconds(1));
  ASSERT_TRUE(env().runUntil([&] { return words().size() == 2; }));
  EXPECT_THAT(words(), ElementsAre("天", "天鹅"));

  // The older word answers first: nothing changes, the newer one still loads.
  maps_.server().release("search");
  settle(1, 1);
  EXPECT_TRUE(loading(search));
  EXPECT_TRUE(search->tipLocInfos().empty());

  ASSERT_TRUE(env().runUntil([&] { return search->tipLocInfos().size() == 1; }));
  env().fastForwardBy(kit::seconds(PXProgressOverlay::kFadeDuration));
  EXPECT_THAT(rowNames(search), ElementsAre("天鹅湖"));
  EXPECT_FALSE(loading(search));

  // Emptied while a word is being searched: the history stays, whatever comes later.
  env().fastForwardBy(kit::seconds(1));
  maps_.server().stall("search");
  ASSERT_TRUE(typeText(search->searchTextField(), "湖"));
  ASSERT_TRUE(env().runUntil([&] { return words().size() == 3; }));
  ASSERT_TRUE(search->searchTextField()->shouldClear(*search->searchTextField()));
  maps_.server().release("search");
  settle(3, 0);
  env().runUntilIdle();
  EXPECT_EQ(search->tip_mode(), PXEndSearchViewController::kHistoryMode);
  EXPECT_TRUE(search->tipLocInfos().empty());
  EXPECT_FALSE(loading(search));
}

}  // namespace
