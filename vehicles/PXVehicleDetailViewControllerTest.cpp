#include "vehicles/PXVehicleDetailViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/PXNotification.h"
#include "core/move/PXMoveContext.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/Json.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/UserDefaults.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXBaseViewController.h"
#include "vehicles/PXVehicleDetailNoDataCell.h"
#include "vehicles/PXVehicleDetailTableViewCell.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Pair;
using namespace std::chrono_literals;

constexpr char kPlate[] = "皖A12345";

// A violation; `time` also tells violations apart for the banner.
kit::Value violation(int time, int deal, int pay, const std::string& address = "长江西路与潜山路交口",
                     const std::string& rule = "驾驶机动车违反道路交通信号灯通行的") {
  return kit::Value{{"time", time},       {"address", address}, {"rule_str", rule}, {"money", "200"},
                    {"point", 6},         {"deal_status", deal}, {"pay_status", pay}};
}

kit::Value summary(kit::Value::Array records, const std::string& plate = kPlate) {
  return kit::Value{{"vio_id", "88"},
                    {"hphm", plate},
                    {"punish_count", static_cast<int64_t>(records.size())},
                    {"records", kit::Value(std::move(records))}};
}

std::string ok(const kit::Value& data) { return R"({"error":0,"message":"","data":)" + kit::Json::write(data) + "}"; }
constexpr char kNotReady[] = R"({"error":60401,"message":"查询中"})";

class PXVehicleDetailViewControllerTest : public PXScreenTest {
 protected:
  PXVehicleDetailViewControllerTest() {
    server().reply("violation/record/queryid", R"({"error":0,"message":"","data":{}})");
    push(kit::ViewController::create<PXBaseViewController>());  // the list it was opened from
    refreshes_ = kit::NotificationCenter::defaultCenter().addObserver(
        PXNotification::kVehicleListRefresh, [this](const kit::Notification&) { ++listRefreshes_; });
  }

  PXVehicleDetailViewController* open(int pageSource, const std::string& vioId = "88") {
    PXViolationListItem item;
    item.vio_id = vioId;
    item.hphm = kPlate;
    auto screen = kit::ViewController::create<PXVehicleDetailViewController>(item);
    screen->setPage_source(pageSource);
    return push(std::move(screen));
  }
  // Waits for the `n`th request to `path` and for the screen to have its answer.
  void answered(PXVehicleDetailViewController* screen, const std::string& path, size_t n) {
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(path) >= n && !screen->isAsking(); })) << path;
  }
  static int rows(PXVehicleDetailViewController* screen) { return screen->tableView()->numberOfRows(0); }
  static PXVehicleDetailTableViewCell* row(PXVehicleDetailViewController* screen, int index) {
    return dynamic_cast<PXVehicleDetailTableViewCell*>(screen->tableView()->cellForRow({0, index}));
  }
  static void cache(const kit::Value& item) {
    PXLiteStorage::sharedInstance().setViolationResultData(kPlate, item.asDictionary());
  }
  static std::optional<kit::Dictionary> cached(const std::string& plate = kPlate) {
    return PXLiteStorage::sharedInstance().getViolatonResultData(plate);
  }
  // With the server answering 60401: lets each answer arrive and a second
  // pass, until the screen stops asking (at most 100 s); answers the seconds.
  int keepAnsweringNotReady(PXVehicleDetailViewController* screen) {
    int seconds = 0;
    for (; seconds < 100; ++seconds) {
      EXPECT_TRUE(env().runUntil([&] { return !screen->isAsking(); }));
      if (!screen->isRetryPending()) break;
      env().fastForwardBy(1s);
    }
    return seconds;
  }

  kit::ObserverToken refreshes_;
  int listRefreshes_ = 0;
};

TEST_F(PXVehicleDetailViewControllerTest, CachedRowsShowBeforeTheQueryAndTheResultReplacesThem) {
  cache(summary({violation(1431734400, 1, 1), violation(1431648000, 0, 0)}));
  server().stall("violation/record/queryid");
  PXVehicleDetailViewController* screen = open(1);
  EXPECT_EQ(screen->title(), kPlate);
  ASSERT_EQ(rows(screen), 2);
  EXPECT_EQ(row(screen, 1)->statusLabel()->text(), "未处理");

  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("violation/record/queryid") == 1; }));
  const PXFakeAppServer::Request query = server().lastRequest("violation/record/queryid");
  EXPECT_EQ(query.method, "POST");
  EXPECT_THAT(query.form, Contains(Pair("pos", "{}")));
  EXPECT_THAT(query.form, Contains(Pair("vio_id", "88")));
  EXPECT_THAT(query.form, Contains(Pair("force_update", "0")));
  EXPECT_EQ(server().requestCount("violation/record/result"), 0u);

  const kit::Value fresh = summary({violation(1431900000, 0, 0), violation(1431734400, 1, 1), violation(1, 1, 0)});
  server().reply("violation/record/result", ok(fresh));
  server().release("violation/record/queryid");
  answered(screen, "violation/record/result", 1);
  EXPECT_THAT(server().lastRequest("violation/record/result").queryParams, Contains(Pair("vio_id", "88")));
  EXPECT_EQ(rows(screen), 3);
  EXPECT_EQ(listRefreshes_, 1);
  ASSERT_TRUE(cached());
  EXPECT_EQ(kit::Value(*cached())["records"].asArray().size(), 3u);

  // The watchdog of an answered cycle does nothing.
  env().fastForwardBy(61s);
  EXPECT_EQ(toast(), "");
  EXPECT_EQ(server().requestCount("violation/record/result"), 1u);
}

TEST_F(PXVehicleDetailViewControllerTest, RightAfterABindingItAsksForTheResultOnceASecond) {
  for (int i = 0; i < 2; ++i) server().replyOnce("violation/record/result", PXFakeAppServer::Reply::json(kNotReady));
  server().reply("violation/record/result", ok(summary({})));
  PXVehicleDetailViewController* screen = open(0);
  answered(screen, "violation/record/result", 1);
  EXPECT_TRUE(screen->isRetryPending());
  env().fastForwardBy(999ms);
  EXPECT_EQ(server().requestCount("violation/record/result"), 1u);
  env().fastForwardBy(1ms);
  answered(screen, "violation/record/result", 2);
  env().fastForwardBy(1s);
  answered(screen, "violation/record/result", 3);
  EXPECT_EQ(server().requestCount("violation/record/queryid"), 0u);
  EXPECT_FALSE(screen->isRetryPending());

  // No violations: the no-data row, as high as the content area.
  ASSERT_EQ(rows(screen), 1);
  auto* empty = dynamic_cast<PXVehicleDetailNoDataCell*>(screen->tableView()->cellForRow({0, 0}));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->textLabelView()->text(), "近期没有任何违章信息\n或交管局未录入");
  EXPECT_EQ(empty->frame().height, screen->baseView()->frame().height);
}

TEST_F(PXVehicleDetailViewControllerTest, StillQueryingAfterAMinuteTimesOutThenAPullStartsAFreshMinute) {
  cache(summary({violation(1431734400, 1, 1)}));
  server().reply("violation/record/result", kNotReady);
  PXVehicleDetailViewController* screen = open(1);
  answered(screen, "violation/record/queryid", 1);
  EXPECT_EQ(keepAnsweringNotReady(screen), 60);
  EXPECT_THAT(toast(), HasSubstr("请求超时，请稍后重试"));
  const size_t asks = server().requestCount("violation/record/result");
  env().fastForwardBy(5s);
  EXPECT_EQ(server().requestCount("violation/record/result"), asks);  // no further request
  EXPECT_EQ(rows(screen), 1);  // the cached summary stays, and so does the cache
  EXPECT_EQ(kit::Value(*cached())["records"].asArray().size(), 1u);
  EXPECT_EQ(listRefreshes_, 0);

  // A pull forces a fresh query, and the minute starts again.
  kit::testing::drag(screen->tableView(), {0, 120});
  EXPECT_TRUE(screen->isRefreshing());
  answered(screen, "violation/record/queryid", 2);
  EXPECT_THAT(server().lastRequest("violation/record/queryid").form, Contains(Pair("force_update", "1")));
  env().fastForwardBy(5s);
  EXPECT_EQ(toast(), "");
  EXPECT_EQ(keepAnsweringNotReady(screen), 55);
  EXPECT_THAT(toast(), HasSubstr("请求超时，请稍后重试"));
  EXPECT_FALSE(screen->isRefreshing());
}

TEST_F(PXVehicleDetailViewControllerTest, FailuresEndTheCycleQuietly) {
  struct Case {
    const char* name;
    const char* path;
    std::string reply;
  };
  const Case kCases[] = {
      {"query refused", "violation/record/queryid", R"({"error":500,"message":"x"})"},
      {"result refused", "violation/record/result", R"({"error":60402,"message":"y"})"},
      {"result not JSON", "violation/record/result", "<html>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().reply(c.path, c.reply);
    PXVehicleDetailViewController* screen = open(1);
    answered(screen, c.path, 1);
    EXPECT_TRUE(screen->isRquestFinish());
    EXPECT_FALSE(screen->isRetryPending());
    EXPECT_EQ(rows(screen), 1);  // the no-data row
    EXPECT_EQ(toast(), "");
    EXPECT_FALSE(cached());
    navigation().popViewController(false);
    env().fastForwardBy(61s);
    server().reply("violation/record/queryid", R"({"error":0,"message":"","data":{}})");
    server().clearRequests();
  }
  EXPECT_EQ(listRefreshes_, 0);
}

TEST_F(PXVehicleDetailViewControllerTest, WithoutABindingNothingIsAskedAndTheMinuteEndsIt) {
  PXVehicleDetailViewController* screen = open(1, "");
  env().fastForwardBy(59s);
  EXPECT_EQ(rows(screen), 0);
  env().fastForwardBy(1s);
  EXPECT_THAT(toast(), HasSubstr("请求超时"));
  EXPECT_EQ(rows(screen), 1);
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(PXVehicleDetailViewControllerTest, BannerComparesTheNewSummaryWithTheOneBefore) {
  using Screen = PXVehicleDetailViewController;
  auto of = [](kit::Value::Array records) { return PXJSONModel::fromValue<PXViolationListItem>(summary(records)); };
  const std::optional<PXViolationListItem> none;
  const std::optional<PXViolationListItem> empty = of({});
  const std::optional<PXViolationListItem> three = of({violation(30, 0, 0), violation(20, 0, 0), violation(10, 0, 0)});
  const std::optional<PXViolationListItem> four = of({violation(40, 0, 0), violation(30, 0, 0), violation(20, 0, 0),
                                                      violation(10, 0, 0)});
  const std::optional<PXViolationListItem> otherThree = of({violation(31, 0, 0), violation(20, 0, 0),
                                                            violation(10, 0, 0)});
  struct Case {
    const char* name;
    const std::optional<PXViolationListItem>& old;
    const std::optional<PXViolationListItem>& now;
    std::optional<std::string> text;
  };
  const Case kCases[] = {
      {"no new summary", three, none, std::nullopt},
      {"first result with violations", none, three, std::nullopt},
      {"first result without", none, empty, Screen::kNoNewViolationsText},
      {"one more", three, four, Screen::kNewViolationsText},
      {"one fewer", four, three, Screen::kNewViolationsText},
      {"same count, same first time", three, three, Screen::kNoNewViolationsText},
      {"same count, another first time", three, otherThree, Screen::kNewViolationsText},
      {"both without", empty, empty, Screen::kNoNewViolationsText},
      {"some before, none now", three, empty, Screen::kNewViolationsText},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Screen::showToastWhenUpdateData(c.old, c.now), c.text);
  }
}

TEST_F(PXVehicleDetailViewControllerTest, BannerSlidesOutFromUnderTheBarAndBack) {
  cache(summary({violation(10, 0, 0)}));
  server().reply("violation/record/result", ok(summary({violation(20, 0, 0), violation(10, 0, 0)})));
  PXVehicleDetailViewController* screen = open(0);
  answered(screen, "violation/record/result", 1);
  EXPECT_EQ(screen->noNewInfoTipView(), nullptr);
  env().fastForwardBy(200ms);
  kit::Label* banner = screen->noNewInfoTipView();
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->text(), "哎呀，您有新的违章");
  EXPECT_EQ(banner->frame(), (kit::Rect{0, 64, 320, 35}));
  EXPECT_EQ(banner->backgroundColor(), kit::Color::fromARGB(0xCC929292));
  // Under the bar image: the image is in front of it.
  EXPECT_GT(screen->view()->indexOfSubview(screen->naviImageView()), screen->view()->indexOfSubview(banner));
  env().fastForwardBy(1400ms);
  EXPECT_EQ(banner->frame().y, 64);  // 0.5 s in, 1.0 s staying
  env().fastForwardBy(200ms);
  EXPECT_EQ(banner->frame().y, 64 - 35);
}

TEST_F(PXVehicleDetailViewControllerTest, LeavingWithAnAskPendingEndsEverything) {
  server().stall("violation/record/result");
  server().reply("violation/record/result", ok(summary({violation(10, 0, 0)})));
  PXVehicleDetailViewController* screen = open(0);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("violation/record/result") == 1; }));
  ASSERT_TRUE(tap(screen->navigationItem().leftBarButtonItem()->customView()));
  env().fastForwardBy(1s);
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
  server().release("violation/record/result");
  ASSERT_TRUE(waitForReplies());
  env().fastForwardBy(61s);
  EXPECT_EQ(listRefreshes_, 0);
  EXPECT_FALSE(cached());
  EXPECT_EQ(toast(), "");
  EXPECT_EQ(server().requestCount("violation/record/result"), 1u);
}

TEST_F(PXVehicleDetailViewControllerTest, TheCacheNeverOverwritesAnotherSetting) {
  PXMoveContext& context = PXMoveContext::sharedInstance();
  context.setMove_id(31);
  context.setType(1);
  context.synchronize();
  const kit::Value trip = kit::UserDefaults::standard().objectForKey(PXMoveContext::kDefaultsKey);
  ASSERT_TRUE(trip.isDictionary());

  server().reply("violation/record/result", ok(summary({violation(10, 0, 0)}, "PX_MOVE_CONTEXT")));
  PXVehicleDetailViewController* screen = open(0);
  answered(screen, "violation/record/result", 1);
  EXPECT_EQ(kit::UserDefaults::standard().objectForKey(PXMoveContext::kDefaultsKey), trip);
  ASSERT_TRUE(cached("PX_MOVE_CONTEXT"));
  EXPECT_EQ(kit::Value(*cached("PX_MOVE_CONTEXT"))["hphm"], kit::Value("PX_MOVE_CONTEXT"));
}

TEST_F(PXVehicleDetailViewControllerTest, RowsGrowWithTheirTextsAndLookLikeTheGolden) {
  const std::string longAddress(
      "合肥市蜀山区长江西路与潜山路交口往东约一百五十米处的公交专用道上，靠近省立医院西区南门的路段");
  server().reply("violation/record/result",
                 ok(summary({violation(1431734400, 1, 1, longAddress), violation(1431648000, 1, 0, "", "")})));
  PXVehicleDetailViewController* screen = open(0);
  answered(screen, "violation/record/result", 1);
  env().fastForwardBy(3s);  // the header closes, the banner comes and goes
  ASSERT_EQ(rows(screen), 2);
  PXVehicleDetailTableViewCell* handled = row(screen, 0);
  PXVehicleDetailTableViewCell* unhandled = row(screen, 1);
  ASSERT_TRUE(handled && unhandled);
  handled->layoutIfNeeded();
  EXPECT_GT(handled->frame().height, unhandled->frame().height);
  EXPECT_EQ(handled->frame().height, handled->ruleLabel()->frame().height +
                                         handled->addressLabel()->frame().height + 125);
  EXPECT_EQ(handled->statusLabel()->text(), "已处理");
  EXPECT_EQ(handled->statusLabel()->backgroundColor(), kit::Color::fromARGB(0xFFE6E6E6));
  EXPECT_EQ(unhandled->statusLabel()->text(), "未处理");  // dealt with but not paid
  EXPECT_EQ(unhandled->statusLabel()->textColor(), kit::Color::fromARGB(0xFFF28960));
  EXPECT_EQ(unhandled->addressLabel()->text(), "");
  EXPECT_EQ(handled->timeLabel()->text(), "2015年05月16日 周六 08:00");
  EXPECT_EQ(handled->moneyLabel()->text(), "200");
  EXPECT_EQ(handled->pointLabel()->text(), "6");

  const kit::testing::GoldenResult result = kit::testing::matchesGolden(screenshot(), "vehicles/violations");
  EXPECT_TRUE(result) << result.message;
}

TEST_F(PXVehicleDetailViewControllerTest, BecomingActiveScrollsBackToTheTop) {
  server().reply("violation/record/result", ok(summary({violation(1, 0, 0), violation(2, 0, 0), violation(3, 0, 0),
                                                        violation(4, 0, 0)})));
  PXVehicleDetailViewController* screen = open(0);
  answered(screen, "violation/record/result", 1);
  env().fastForwardBy(1s);
  screen->tableView()->setContentOffset({0, 120});
  enterForeground();
  EXPECT_EQ(screen->tableView()->contentOffset(), (kit::Point{0, 0}));
}

TEST_F(PXVehicleDetailViewControllerTest, AMemoryWarningWhileCoveredKeepsTheCycleAndTheRows) {
  cache(summary({violation(10, 0, 0)}));
  server().stall("violation/record/result");
  server().reply("violation/record/result", ok(summary({violation(20, 0, 0), violation(10, 0, 0)})));
  PXVehicleDetailViewController* screen = open(0);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("violation/record/result") == 1; }));
  push(kit::ViewController::create<PXBaseViewController>());
  screen->didReceiveMemoryWarning();
  EXPECT_EQ(screen->viewIfLoaded(), nullptr);
  navigation().popViewController(false);
  env().runUntilIdle();
  ASSERT_NE(screen->viewIfLoaded(), nullptr);
  EXPECT_EQ(rows(screen), 1);
  server().release("violation/record/result");
  answered(screen, "violation/record/result", 1);
  EXPECT_EQ(rows(screen), 2);
  env().fastForwardBy(300ms);
  ASSERT_NE(screen->noNewInfoTipView(), nullptr);
  EXPECT_EQ(screen->noNewInfoTipView()->window(), screen->view()->window());
  EXPECT_EQ(kit::testing::findViews(screen->baseView(), [](kit::View& v) { return dynamic_cast<kit::TableView*>(&v); })
                .size(),
            1u);
}

}  // namespace

TEST_F(PXVehicleDetailViewControllerTest, RowHeightsKeptByTextAreTheHeightsMeasuredRowByRow) {
  const std::string longAddress(
      "合肥市蜀山区长江西路与潜山路交口往东约一百五十米处的公交专用道上，靠近省立医院西区南门的路段");
  const std::string texts[] = {"", "长江西路", longAddress, "机动车违反禁止标线指示的", longAddress + "东"};
  PXVehicleDetailTableViewCell::RowHeights heights;
  // Two widths, the first again after the second: a kept height never outlives its width.
  for (double width : {320.0, 414.0, 320.0}) {
    for (const std::string& address : texts) {
      for (const std::string& rule : texts) {
        PXViolationDetailItem item;
        item.address = address;
        item.rule_str = rule;
        SCOPED_TRACE(address + " / " + rule + " at " + std::to_string(width));
        EXPECT_EQ(heights.rowHeightForItem(item, width), PXVehicleDetailTableViewCell::rowHeightForItem(item, width));
      }
    }
  }
}
