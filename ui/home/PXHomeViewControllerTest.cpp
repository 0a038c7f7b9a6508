#include "ui/home/PXHomeViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/PXNotification.h"
#include "core/db/PXDBManager.h"
#include "core/launch/PXFastLaunchService.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/messages/PXMessageHandler.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/NotificationCenter.h"
#include "kit/gui/AlertView.h"
#include "kit/gui/Application.h"
#include "kit/gui/NavigationBar.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/PXInterfaceKit.h"
#include "core/PXNotification.h"
#include "ui/messages/PXMessageBoxViewController.h"
#include "ui/news/PXNewsContentViewController.h"
#include "ui/news/PXNewsListController.h"
#include "kit/base/UserDefaults.h"
#include "kit/gui/Screen.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXPlaceholderViewController.h"
#include "ui/base/PXViewControllerScreen.h"

namespace {

std::string orderReply(const std::vector<std::string>& small, const std::string& hot = "便捷挪车") {
  std::string list;
  for (const std::string& name : small) list += (list.empty() ? "" : ",") + ("{\"name\":\"" + name + "\"}");
  return R"({"error":0,"message":"","data":[{"func_list":[{"name":")" + hot +
         R"(","desc":" 新版 "}]},{"func_list":[)" + list + "]}]}";
}

class PXHomeViewControllerTest : public PXScreenTest {
 protected:
  // The tips overlay has its own test; here it is confirmed already.
  // A plain root, so that popping to it leaves no home screen behind.
  PXHomeViewControllerTest() {
    kit::UserDefaults::standard().setBool(PXHomeViewController::kTipsKey, true);
    push(kit::ViewController::create<PXPlaceholderViewController>("root"));
  }

  PXHomeViewController* showHome(const std::string& reply) {
    server().reply("common/module/info", reply);
    PXHomeViewController* home = push(kit::ViewController::create<PXHomeViewController>());
    EXPECT_TRUE(env().runUntil([&] { return home->buttonOrderRequest()->isFinished(); }));
    return home;
  }
  std::vector<int> tags(PXHomeViewController* home) {
    std::vector<int> result{home->hotButton()->tag()};
    for (int i = 1; i <= 6; ++i) result.push_back(home->button(i)->tag());
    return result;
  }
  std::vector<std::string> names(PXHomeViewController* home) {
    std::vector<std::string> result{home->hotTitleLabel()->text()};
    for (int i = 1; i <= 6; ++i) result.push_back(home->buttonLabel(i)->text());
    return result;
  }
  const std::vector<int> kDefaultTags{101, 102, 103, 104, 105, 106, 107};
};

TEST_F(PXHomeViewControllerTest, AppliesAnOrderOfSevenNamesMovingTagsWithNames) {
  PXHomeViewController* home =
      showHome(orderReply({"快速报警", "违章查询", "身份验证", "驾照查分", "电话防诈骗", "安全出行"}, "安全出行"));
  EXPECT_EQ(tags(home), (std::vector<int>{106, 107, 103, 102, 104, 105, 106}));
  EXPECT_EQ(names(home)[1], "快速报警");
  EXPECT_EQ(home->hotDescriptionLabel()->text(), "新版");

  // Position 3 now shows 身份验证 and opens its screen (a placeholder until its subsystem exists).
  ASSERT_TRUE(tap(home->button(3)));
  env().fastForwardBy(std::chrono::seconds(1));
  auto* opened = topScreenAs<PXPlaceholderViewController>();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->screenName(), "PXIdentityRecogViewController");
}

TEST_F(PXHomeViewControllerTest, OrdersThatDoNotNameSevenKeepTheArrangement) {
  struct Case {
    const char* name;
    std::string reply;
    std::string description;
  };
  const Case kCases[] = {
      {"six names", orderReply({"快速报警", "违章查询", "身份验证", "驾照查分", "电话防诈骗"}), "新版"},
      {"eight names", orderReply({"快速报警", "违章查询", "身份验证", "驾照查分", "电话防诈骗", "安全出行", "便捷挪车"}),
       "新版"},
      {"a dictionary", R"({"error":0,"message":"","data":{"func_list":[]}})", ""},
      {"one group", R"({"error":0,"message":"","data":[{"func_list":[{"name":"x","desc":"d"}]}]})", ""},
      {"an error", R"({"error":60401,"message":"not ready"})", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PXHomeViewController* home = showHome(c.reply);
    EXPECT_EQ(tags(home), kDefaultTags);
    EXPECT_EQ(names(home)[0], "便捷挪车");
    EXPECT_EQ(home->hotDescriptionLabel()->text(), c.description);
    navigation().popToRootViewController(false);
    server().clearRequests();
  }
}

TEST_F(PXHomeViewControllerTest, TheLargeButtonShownIsWhite) {
  PXHomeViewController* home = showHome(orderReply({}));
  EXPECT_EQ(home->hotButton()->backgroundColor(), kit::Color::white());
  EXPECT_EQ(kit::testing::findViewWithName(home->view(), "hotButton"), home->hotButton());
}

// A screen opened from home may change the stack's bar; coming back, home shows its own.
TEST_F(PXHomeViewControllerTest, ComingBackHomeShowsTheClearTranslucentBar) {
  PXHomeViewController* home = showHome(orderReply({}));
  kit::NavigationBar* bar = navigation().navigationBar();
  push(kit::ViewController::create<PXPlaceholderViewController>("other"));
  bar->setBackgroundColor(kit::Color::fromARGB(0xFF00FF00));
  bar->setTranslucent(false);
  navigation().setNavigationBarHidden(true);
  kit::Application::shared().setStatusBarStyle(kit::StatusBarStyle::kDefault);

  navigation().popViewController(false);
  env().runUntilIdle();
  ASSERT_EQ(topScreenAs<PXHomeViewController>(), home);
  EXPECT_EQ(bar->backgroundColor(), kit::Color::clear());
  EXPECT_TRUE(bar->isTranslucent());
  EXPECT_FALSE(navigation().isNavigationBarHidden());
  EXPECT_EQ(kit::Application::shared().statusBarStyle(), kit::StatusBarStyle::kLightContent);
}

TEST_F(PXHomeViewControllerTest, NameOutsideTheTableRelabelsOnly) {
  PXHomeViewController* home =
      showHome(orderReply({"新功能", "违章查询", "驾照查分", "电话防诈骗", "安全出行", "快速报警"}));
  EXPECT_EQ(home->buttonLabel(1)->text(), "新功能");
  EXPECT_EQ(home->button(1)->tag(), 102);  // keeps its former tag
}

TEST_F(PXHomeViewControllerTest, EachButtonOpensItsRegisteredScreen) {
  std::vector<std::pair<std::string, kit::Value>> made;
  for (const PXHomeModule& module : PXHomeModule::defaultOrder()) {
    std::string name = module.screen;
    PXScreenRegistry::sharedInstance().registerScreen(name, [&made, name](const kit::Value& options) {
      made.emplace_back(name, options);
      return std::make_unique<PXViewControllerScreen>(kit::ViewController::create<PXPlaceholderViewController>(name));
    });
  }
  PXHomeViewController* home = showHome(R"({"error":1,"message":"x"})");
  std::vector<kit::Button*> buttons{home->hotButton()};
  for (int i = 1; i <= 6; ++i) buttons.push_back(home->button(i));
  for (size_t i = 0; i < buttons.size(); ++i) {
    ASSERT_TRUE(tap(buttons[i])) << i;
    env().fastForwardBy(std::chrono::seconds(1));
    ASSERT_EQ(made.size(), i + 1);
    EXPECT_EQ(made.back().first, PXHomeModule::defaultOrder()[i].screen);
    EXPECT_EQ(topScreenAs<PXPlaceholderViewController>()->screenName(), made.back().first);
    navigation().popViewController(false);
    env().runUntilIdle();
  }
  EXPECT_EQ(made.back().second, (kit::Value{{"isFromHomePage", true}}));
}

TEST_F(PXHomeViewControllerTest, UnreadDotSitsOverTheMessageButtonAndLeavesWithTheScreen) {
  PXHomeViewController* home = showHome(R"({"error":1,"message":"x"})");
  ASSERT_NE(home->menuDotView(), nullptr);
  EXPECT_EQ(home->menuDotView()->frame(), kit::Rect(305, 32, 6, 6));
  EXPECT_TRUE(home->menuDotView()->isHidden());  // no unread message stored
  home->menuListButtonClicked(104);
  env().fastForwardBy(std::chrono::seconds(1));
  EXPECT_EQ(home->menuDotView()->frame().y, -32);
}

}  // namespace

namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::Pair;

constexpr char kTypes[] = R"({"error":0,"message":"","data":{"area_code":"3201","news_type":[{"id":"5","type_name":"警讯"}]}})";
constexpr char kOneNews[] =
    R"({"error":0,"message":"","data":{"news_list":[{"news_id":"9","title":"标题","keywords":"关键","content":"n.example/9"}]}})";

class PXHomeNoticesTest : public PXHomeViewControllerTest {
 protected:
  PXHomeViewController* showHomeWith(std::vector<std::pair<std::string, std::string>> replies) {
    for (auto& [path, body] : replies) server().reply(path, body);
    PXHomeViewController* home = push(kit::ViewController::create<PXHomeViewController>());
    settle(home);
    return home;
  }
  void settle(PXHomeViewController* home) {
    EXPECT_TRUE(env().runUntil([&] { return !home->hasPendingRequests(); }));
    env().runUntilIdle();
  }
};

TEST_F(PXHomeNoticesTest, LoadingDotsStepEverySecondAndStopWhenTheLoadEnds) {
  server().stall("news/type/list");
  PXHomeViewController* home = push(kit::ViewController::create<PXHomeViewController>());
  EXPECT_EQ(home->loadingLabel()->text(), "数据载入中.");
  env().fastForwardBy(1s);
  EXPECT_EQ(home->loadingLabel()->text(), "数据载入中..");
  env().fastForwardBy(2s);
  EXPECT_EQ(home->loadingLabel()->text(), "数据载入中");
  env().fastForwardBy(1s);
  EXPECT_EQ(home->loadingLabel()->text(), "数据载入中.");
  env().fastForwardBy(500ms);
  home->beginLoadNews();  // a second start steps at once, then keeps one step a second
  EXPECT_EQ(home->loadingLabel()->text(), "数据载入中..");
  env().fastForwardBy(999ms);
  EXPECT_EQ(home->loadingLabel()->text(), "数据载入中..");

  struct Case {
    const char* name;
    std::string types;
  };
  const Case kCases[] = {
      {"error", R"({"error":60401,"message":"not ready"})"},
      {"no type", R"({"error":0,"message":"","data":{"area_code":"3201","news_type":[]}})"},
      {"no area code", R"({"error":0,"message":"","data":{"news_type":[{"id":"5"}]}})"},
      {"no type id", R"({"error":0,"message":"","data":{"area_code":"3201","news_type":[{"type_name":"x"}]}})"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().reply("news/type/list", c.types);
    server().release("news/type/list");
    home->loadingLabel()->setHidden(false);
    home->beginLoadNews();
    settle(home);
    EXPECT_FALSE(home->isLoadingTimerRunning());
    EXPECT_TRUE(home->loadingLabel()->isHidden());
    EXPECT_FALSE(home->loadingView()->isHidden());
    EXPECT_EQ(server().requestCount("news/list/3201/5"), 0u);
  }
}

TEST_F(PXHomeNoticesTest, NewsStripShowsTheNewestItemAndKeepsItOnAnEmptyList) {
  PXHomeViewController* home = showHomeWith({{"news/type/list", kTypes}, {"news/list/3201/5", kOneNews}});
  EXPECT_THAT(server().lastRequest("news/list/3201/5").queryParams, Contains(Pair("num", "1")));
  EXPECT_TRUE(home->loadingView()->isHidden());
  EXPECT_FALSE(home->isLoadingTimerRunning());
  EXPECT_EQ(home->latestNewsTitleLabel()->text(), "标题");
  EXPECT_EQ(home->latestNewsDigestLabel()->text(), "关键");

  server().reply("news/list/3201/5", R"({"error":0,"message":"","data":{"news_list":[]}})");
  kit::NotificationCenter::defaultCenter().post(PXNotification::kHomeNewsLoad);
  settle(home);
  EXPECT_EQ(home->latestNewsTitleLabel()->text(), "标题");
  EXPECT_EQ(home->newsURLString(), "n.example/9");
}

// The strip's article is open when the strip reloads to a newer one; a like
// on the older article changes only that article's copy.
TEST_F(PXHomeNoticesTest, ALikeOnAnOlderArticleLeavesTheStripsNewerOne) {
  server().reply("news/9/1", PXFakeAppServer::Reply::envelope(0));
  server().reply("news/10/1", PXFakeAppServer::Reply::envelope(0));
  PXHomeViewController* home = showHomeWith({{"news/type/list", kTypes}, {"news/list/3201/5", kOneNews}});
  ASSERT_TRUE(tap(home->latestNewsButton()));
  env().fastForwardBy(1s);
  auto* older = topScreenAs<PXNewsContentViewController>();
  ASSERT_NE(older, nullptr);

  server().reply("news/list/3201/5",
                 R"({"error":0,"message":"","data":{"news_list":[{"news_id":"10","title":"新标题","keywords":"新",)"
                 R"("content":"n.example/10","like_num":3,"liked":0}]}})");
  kit::NotificationCenter::defaultCenter().post(PXNotification::kHomeNewsLoad);
  settle(home);
  ASSERT_EQ(home->newsURLString(), "n.example/10");
  ASSERT_TRUE(tap(older->likeButton()));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("news/9/1") == 1 && older->likeButton()->isEnabled(); }));
  env().runUntilIdle();
  EXPECT_EQ(older->infoDic()["liked"].intValue(), 1);

  navigation().popViewController(false);
  env().runUntilIdle();
  ASSERT_TRUE(tap(home->latestNewsButton()));
  env().fastForwardBy(1s);
  auto* newer = topScreenAs<PXNewsContentViewController>();
  ASSERT_NE(newer, nullptr);
  EXPECT_EQ(newer->title(), "新标题");
  EXPECT_EQ(newer->infoDic()["news_id"].stringValue(), "10");
  EXPECT_EQ(newer->infoDic()["like_num"].intValue(), 3);
  ASSERT_TRUE(tap(newer->likeButton()));
  EXPECT_TRUE(env().runUntil([&] { return server().requestCount("news/10/1") == 1; }));
  EXPECT_EQ(server().requestCount("news/9/0"), 0u);
}

TEST_F(PXHomeNoticesTest, CarPanelShowsTheFirstCarWithAnIntegerViolationBinding) {
  struct Case {
    const char* name;
    std::string cars;
    std::optional<std::string> vioId;  // none: no summary is asked for
  };
  const Case kCases[] = {
      {"second car bound", R"([{"vio_id":-1},{"vio_id":7,"car_no":"苏A1"}])", "7"},
      {"numeric text", R"([{"vio_id":"12"}])", "12"},
      {"none bound", R"([{"vio_id":-1}])", std::nullopt},
      {"missing and not a number", R"([{"car_no":"苏A2"},{"vio_id":"abc"},{"vio_id":1.5}])", std::nullopt},
      {"no car", R"([])", std::nullopt},
  };
  server().reply("violation/record/result",
                 R"({"error":0,"message":"","data":{"hphm":"苏A1","punish_count":2,"punish_money":"200","punish_point":3}})");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    PXHomeViewController* home = showHomeWith({{"v2/car/mycars", R"({"error":0,"message":"","data":)" + c.cars + "}"}});
    if (c.vioId) {
      EXPECT_THAT(server().lastRequest("violation/record/result").queryParams, Contains(Pair("vio_id", *c.vioId)));
      EXPECT_FALSE(home->rightRectView()->isHidden());
      EXPECT_EQ(home->carNumberLabel()->text(), "苏A1");
      EXPECT_EQ(home->punishCountLabel()->text(), "2");
      EXPECT_EQ(home->punishPointLabel()->text(), "3分");
    } else {
      EXPECT_EQ(server().requestCount("violation/record/result"), 0u);
      EXPECT_TRUE(home->rightRectView()->isHidden());
    }
    navigation().popToRootViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXHomeNoticesTest, ABindingGoneOnTheServerIsRenewedThreeTimesThenReported) {
  server().reply("v2/car/mycars", R"({"error":0,"message":"","data":[{"vio_id":7,"car_no":"苏A1","engine_no":"A1234"}]})");
  server().reply("violation/record/result", R"({"error":6040,"message":"unbound"})");
  server().reply("violation/user/bind", R"({"error":0,"message":"","data":{"sid":"s1"}})");
  server().reply("violation/user/bindstatus", R"({"error":0,"message":"","data":{"vio_id":8}})");
  PXHomeViewController* home = showHomeWith({});
  EXPECT_EQ(server().requestCount("violation/user/bind"), 3u);
  EXPECT_EQ(server().requestCount("violation/record/result"), 4u);
  EXPECT_THAT(server().lastRequest("violation/user/bind").form, Contains(Pair("fdjh4", "1234")));
  EXPECT_THAT(server().lastRequest("violation/user/bind").form, Contains(Pair("hphm", "苏A1")));
  EXPECT_THAT(server().lastRequest("violation/record/result").queryParams, Contains(Pair("vio_id", "8")));
  EXPECT_THAT(PXFastServiceAlertView::sharedInstance().visibleText(), ::testing::HasSubstr("违章信息已解绑，请重新绑定"));
  EXPECT_EQ(home->vioBindRequestCount(), 0);
}

// A summary still on its way when the car list says no car is bound any more
// must not bring the panel back.
TEST_F(PXHomeNoticesTest, ALateSummaryDoesNotShowACarJustUnbound) {
  server().reply("violation/record/result",
                 R"({"error":0,"message":"","data":{"hphm":"苏A1","punish_count":2,"punish_money":"200","punish_point":3}})");
  server().stall("violation/record/result");
  server().reply("v2/car/mycars", R"({"error":0,"message":"","data":[{"vio_id":7,"car_no":"苏A1"}]})");
  PXHomeViewController* home = push(kit::ViewController::create<PXHomeViewController>());
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("violation/record/result") == 1; }));

  server().reply("v2/car/mycars", R"({"error":0,"message":"","data":[{"vio_id":-1,"car_no":"苏A1"}]})");
  push(kit::ViewController::create<PXBaseViewController>());
  navigation().popViewController(false);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("v2/car/mycars") == 2; }));
  server().release("violation/record/result");
  settle(home);
  ASSERT_TRUE(waitForReplies());
  EXPECT_TRUE(home->rightRectView()->isHidden());
}

// A refresh that cuts a rebinding short gets its own three rebindings.
TEST_F(PXHomeNoticesTest, ARebindingCutShortDoesNotCountAgainstTheNextRefresh) {
  server().reply("v2/car/mycars", R"({"error":0,"message":"","data":[{"vio_id":7,"car_no":"苏A1","engine_no":"A1234"}]})");
  server().reply("violation/record/result", R"({"error":6040,"message":"unbound"})");
  server().reply("violation/user/bind", R"({"error":0,"message":"","data":{"sid":"s1"}})");
  server().reply("violation/user/bindstatus", R"({"error":0,"message":"","data":{"vio_id":8}})");
  server().stall("violation/user/bind");
  PXHomeViewController* home = push(kit::ViewController::create<PXHomeViewController>());
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("violation/user/bind") == 1; }));

  push(kit::ViewController::create<PXBaseViewController>());
  navigation().popViewController(false);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("violation/user/bind") == 2; }));
  server().release("violation/user/bind");
  settle(home);
  EXPECT_EQ(server().requestCount("violation/user/bind"), 4u);  // one cut short, then three
  EXPECT_THAT(PXFastServiceAlertView::sharedInstance().visibleText(), ::testing::HasSubstr("违章信息已解绑，请重新绑定"));
}

TEST_F(PXHomeNoticesTest, NoRebindWithoutPlateOrLongEnoughEngineNumber) {
  server().reply("violation/record/result", R"({"error":6040,"message":"unbound"})");
  for (const char* car : {R"({"vio_id":7,"car_no":"苏A1","engine_no":"123"})", R"({"vio_id":7,"engine_no":"A1234"})"}) {
    SCOPED_TRACE(car);
    server().clearRequests();
    showHomeWith({{"v2/car/mycars", std::string(R"({"error":0,"message":"","data":[)") + car + "]}"}});
    EXPECT_EQ(server().requestCount("violation/record/result"), 1u);
    EXPECT_EQ(server().requestCount("violation/user/bind"), 0u);
    navigation().popToRootViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXHomeNoticesTest, UpgradePromptOnceWithTheButtonsTheAnswerAllows) {
  PXHomeViewController* home = showHomeWith({});
  kit::Value info{{"version", kit::Value{{"features", "新功能"}, {"latest", "3.0"}}}, {"force_upgrade", true}};
  kit::NotificationCenter::defaultCenter().post(PXNotification::kUpgradeNotification, info);
  ASSERT_NE(home->upgradeAlertView(), nullptr);
  EXPECT_EQ(home->upgradeAlertView()->numberOfButtons(), 1);
  EXPECT_EQ(home->upgradeAlertView()->message(), "新功能");
  kit::AlertView* first = home->upgradeAlertView();
  kit::NotificationCenter::defaultCenter().post(PXNotification::kUpgradeNotification, info);
  EXPECT_EQ(home->upgradeAlertView(), first);
  EXPECT_EQ(kit::SystemSheet::visibleSheets().size(), 1u);
  ASSERT_TRUE(tap(first->buttonAtIndex(0)));
  env().fastForwardBy(1s);
  EXPECT_EQ(home->upgradeAlertView(), nullptr);

  // Not forced: "不再提示" stores the version to ignore.
  info.mutableDictionary().set("force_upgrade", false);
  kit::NotificationCenter::defaultCenter().post(PXNotification::kUpgradeNotification, info);
  ASSERT_EQ(home->upgradeAlertView()->numberOfButtons(), 2);
  ASSERT_TRUE(tap(home->upgradeAlertView()->buttonAtIndex(1)));
  env().fastForwardBy(1s);
  EXPECT_EQ(PXLiteStorage::sharedInstance().ignore_upgrade_version(), "3.0");
}

TEST_F(PXHomeNoticesTest, UnreadDotFollowsTheStoreNotTheNotification) {
  PXDBManager::sharedInstance().setupDatabase();
  PXLiteStorage::sharedInstance().setUser_id("L1001");
  PXHomeViewController* home = showHomeWith({});
  kit::NotificationCenter::defaultCenter().post(PXNotification::kNewMessage, kit::Value{{"message_count", 3}});
  env().runUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_TRUE(home->menuDotView()->isHidden());
  PXPushMessage message;
  message.msg_id = 5;
  message.message_user_id = "L1001";
  PXMessageHandler::sharedInstance().saveMessage(message);
  kit::NotificationCenter::defaultCenter().post(PXNotification::kNewMessage);
  EXPECT_TRUE(env().runUntil([&] { return !home->menuDotView()->isHidden(); }));
}

TEST_F(PXHomeNoticesTest, TipsOverlayShowsUntilConfirmedAndSwallowsOtherTaps) {
  kit::UserDefaults::standard().setBool(PXHomeViewController::kTipsKey, false);
  PXHomeViewController* home = showHomeWith({});
  PXHomeTipsAlertView* tips = home->tipsAlertView();
  ASSERT_NE(tips, nullptr);
  EXPECT_FALSE(tips->window()->isHidden());
  EXPECT_EQ(tips->backgroundView()->frame().width, 280);
  kit::Label* confirm = tips->confirmButton()->titleLabel();
  tips->window()->layoutIfNeeded();
  EXPECT_EQ(confirm->text(), "知道了");
  EXPECT_GE(confirm->frame().width, confirm->sizeThatFits({0, 0}).width);  // the whole title, not cut
  // The picture says what the tips are about above "知道了".
  const kit::testing::GoldenResult golden = kit::testing::matchesGolden(screenshot(), "ui/home_tips");
  EXPECT_TRUE(golden) << golden.message;
  kit::Window* hitWindow = nullptr;
  // The news strip lies beside the panel, on the dimmed area.
  kit::Application::shared().hitTest(kit::testing::screenCenterOf(*home->latestNewsButton()), &hitWindow);
  EXPECT_EQ(hitWindow, tips->window());
  EXPECT_FALSE(tap(home->latestNewsButton()));
  EXPECT_FALSE(tips->window()->isHidden());
  EXPECT_EQ(topScreenAs<PXHomeViewController>(), home);
  ASSERT_TRUE(tap(tips->confirmButton()));
  EXPECT_TRUE(tips->window()->isHidden());
  EXPECT_TRUE(kit::UserDefaults::standard().boolForKey(PXHomeViewController::kTipsKey));
}

}  // namespace

namespace {

TEST_F(PXHomeNoticesTest, HomeLooksLikeTheGolden) {
  // The server's order, a news item and a car with a violation summary.
  PXHomeViewController* home = showHomeWith(
      {{"common/module/info",
        orderReply({"违章查询", "身份验证", "驾照查分", "电话防诈骗", "安全出行", "快速报警"}, "便捷挪车")},
       {"news/type/list", kTypes},
       {"news/list/3201/5", kOneNews},
       {"v2/car/mycars", R"({"error":0,"message":"","data":[{"vio_id":7,"car_no":"苏A1"}]})"},
       {"violation/record/result",
        R"({"error":0,"message":"","data":{"hphm":"苏A12345","punish_count":2,"punish_money":"200","punish_point":3}})"}});
  ASSERT_FALSE(home->rightRectView()->isHidden());
  env().fastForwardBy(5s);  // toasts and animations settle
  const kit::testing::GoldenResult result = kit::testing::matchesGolden(screenshot(), "ui/home");
  EXPECT_TRUE(result) << result.message;
}

}  // namespace

namespace {

TEST_F(PXHomeNoticesTest, SignedInStartShowsHomeWithTheServersOrder) {
  PXInterfaceKit::registerScreens();
  PXLiteStorage::sharedInstance().setUser_id("L1001");
  PXLiteStorage::sharedInstance().setToken("t");
  kit::UserDefaults::standard().setBool(PXFastLaunchService::kFirstLoadKey, true);
  kit::UserDefaults::standard().setBool(PXFastLaunchService::versionFirstLoadKey(), true);
  server().reply("common/module/info",
                 orderReply({"违章查询", "身份验证", "驾照查分", "电话防诈骗", "安全出行", "快速报警"}));
  PXWindow window;
  PXFastLaunchService::sharedInstance().setWindow(&window);
  PXFastLaunchService::sharedInstance().launchStartPageVC();
  ASSERT_EQ(window.rootViewController()->describe(), "PXNavigationController > PXHomeViewController");
  auto* stack = dynamic_cast<kit::NavigationController*>(
      dynamic_cast<PXViewControllerScreen*>(window.rootViewController())->controller());
  auto* home = dynamic_cast<PXHomeViewController*>(stack->topViewController());
  ASSERT_NE(home, nullptr);
  home->view();
  ASSERT_TRUE(env().runUntil([&] { return home->buttonOrderRequest()->isFinished(); }));
  EXPECT_EQ(home->button(1)->tag(), 103);
}

// Leaving a screen while its requests are in flight: the answers go nowhere.
TEST_F(PXHomeNoticesTest, ScreensLeftWithRequestsInFlightIgnoreTheirAnswers) {
  for (const char* path : {"common/module/info", "news/type/list", "v2/car/mycars", "messages"}) {
    server().stall(path);
  }
  push(kit::ViewController::create<PXHomeViewController>());
  push(kit::ViewController::create<PXMessageBoxViewController>());
  push(kit::ViewController::create<PXNewsListController>());
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("messages") == 1; }));
  navigation().popToRootViewController(false);
  env().runUntilIdle();
  for (const char* path : {"common/module/info", "news/type/list", "v2/car/mycars", "messages"}) {
    server().release(path);
  }
  ASSERT_TRUE(waitForReplies());
  env().fastForwardBy(std::chrono::seconds(5));
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
}

}  // namespace

namespace {

TEST_F(PXHomeNoticesTest, AKickedUserIsSentToSignInAtLoad) {
  PXWindow launchWindow;
  PXFastLaunchService::sharedInstance().setWindow(&launchWindow);
  PXLiteStorage::sharedInstance().setIs_user_kicked(true);
  push(kit::ViewController::create<PXHomeViewController>());
  EXPECT_NE(PXFastLaunchService::sharedInstance().loginNavi(), nullptr);
}

TEST_F(PXHomeNoticesTest, LostSignInGoesToSignIn) {
  PXWindow launchWindow;
  PXFastLaunchService::sharedInstance().setWindow(&launchWindow);
  showHomeWith({});
  EXPECT_EQ(PXFastLaunchService::sharedInstance().loginNavi(), nullptr);
  kit::NotificationCenter::defaultCenter().post(PXNotification::kUserMustLogin);
  EXPECT_NE(PXFastLaunchService::sharedInstance().loginNavi(), nullptr);
}

}  // namespace
