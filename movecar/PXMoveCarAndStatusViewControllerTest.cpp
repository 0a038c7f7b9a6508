#include "movecar/PXMoveCarAndStatusViewController.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/PXBuildConstants.h"
#include "core/PXNotification.h"
#include "core/launch/AppDelegate.h"
#include "core/launch/PXFastLaunchService.h"
#include "core/launch/PXWindow.h"
#include "core/messages/PXMessageHandler.h"
#include "core/social/PXSNSOpenHandle.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/location/PXUserLocInfo.h"
#include "core/messages/PXMessageScreen.h"
#include "core/net/PXRequestKeeper.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/Log.h"
#include "kit/base/NotificationCenter.h"
#include "kit/services/StatisticsClient.h"
#include "kit/gui/NavigationController.h"
#include "kit/net/testing/FakeReachability.h"
#include "kit/services/testing/FakeQQClient.h"
#include "kit/services/testing/FakeWechatClient.h"
#include "kit/services/testing/FakeWeiboClient.h"
#include "movecar/PXMoveCarCommentView.h"
#include "movecar/PXMoveCarScreens.h"
#include "movecar/PXMoveCarStatusViewController.h"
#include "movecar/PXMoveCarViewController.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/PXInterfaceKit.h"
#include "ui/base/PXViewControllerScreen.h"

namespace {

using Screen = PXMoveCarAndStatusViewController;

constexpr char kState[] = "user/status/shift";
constexpr char kStatus[] = "v2/car/shift/status";
constexpr char kComplete[] = "car/shift/complete";
constexpr char kOk[] = R"({"error":0,"message":"","data":{}})";

std::string stateAnswer(const std::string& data) { return R"({"error":0,"message":"","data":)" + data + "}"; }

std::string statusAnswer(int status) {
  return stateAnswer(R"({"shift":{"sid":"s1","car_no":"苏A12345","status":)" + std::to_string(status) +
                     R"(,"desc":"d"},"talk":{"comments_new_count":0,"avatar":""}})");
}

bool idle(const PXGenericRequest* request) { return !request || request->isFinished(); }

class PXMoveCarAndStatusViewControllerTest : public PXScreenTest {
 protected:
  PXMoveCarAndStatusViewControllerTest() {
    PXMoveCarScreens::registerScreens();
    // The home screen's place.
    push(std::make_unique<PXBaseViewController>());
    server().reply(kStatus, statusAnswer(2));  // contacting the owner
    server().reply(kComplete, kOk);
    server().reply("car/shift/comments", R"({"error":0,"message":"","data":{"session_flag":1,"comments":[]}})");
  }

  // Opens the container as home's button does (options: a push message).
  Screen* open(const kit::Value& options = {}) {
    screen_ = dynamic_cast<Screen*>(push(PXViewControllerScreen::controllerOf(
        PXScreenRegistry::sharedInstance().create(PXMessageScreen::kMoveCarAndStatus, options))));
    EXPECT_NE(screen_, nullptr);
    settle();
    return screen_;
  }
  void settle() {
    ASSERT_TRUE(env().runUntil([&] {
      env().runUntilIdle();
      return idle(screen_->request()) && idle(screen_->handleRequest()) &&
             (!screen_->statusVC() || idle(screen_->statusVC()->request()));
    }));
    env().runUntilIdle();
  }
  std::vector<std::string> alertMessages() const {
    std::vector<std::string> out;
    for (PXMaskAlertView* a : alerts()) out.push_back(a->message());
    return out;
  }
  std::vector<std::pair<std::string, std::string>> completions() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& r : server().requestsTo(kComplete)) out.emplace_back(r.formValue("sid"), r.formValue("succ"));
    return out;
  }
  void post(const char* name, kit::Value object = {}) {
    kit::NotificationCenter::defaultCenter().post(name, kit::Value(), std::move(object));
    env().runUntilIdle();
  }

  bool tapRightButton() {
    const bool hit = tap(screen_->navigationItem().rightBarButtonItem()->customView());
    env().runUntilIdle();
    return hit;
  }

  Screen* screen_ = nullptr;
};

// MARK: - The state table

struct StateCase {
  const char* name;
  std::string reply;
  bool statusPage;
  std::vector<std::string> alerts;
};

class PXMoveCarStateTableTest : public PXMoveCarAndStatusViewControllerTest,
                                public testing::WithParamInterface<StateCase> {};

TEST_P(PXMoveCarStateTableTest, ChoosesThePageAndTheAlert) {
  const StateCase& c = GetParam();
  server().reply(kState, c.reply);
  open();
  ASSERT_EQ(screen_->statusVC() != nullptr, c.statusPage);
  ASSERT_EQ(screen_->moveCarVC() != nullptr, !c.statusPage);
  EXPECT_EQ(screen_->pageViewController()->currentViewController(),
            c.statusPage ? static_cast<kit::ViewController*>(screen_->statusVC()) : screen_->moveCarVC());
  EXPECT_EQ(screen_->title(), c.statusPage ? Screen::kStatusTitle : Screen::kFormTitle);
  // The spinner stops with the form, or when the status page's first poll is answered.
  ASSERT_NE(screen_->indicatorView(), nullptr);
  EXPECT_FALSE(screen_->indicatorView()->isAnimating());
  EXPECT_EQ(screen_->indicatorView()->superview(), navigation().view());
  EXPECT_EQ(alertMessages(), c.alerts);
  EXPECT_EQ(screen_->giveupButton() != nullptr, c.statusPage);
}

const std::vector<std::string> kTimes{Screen::kTimesMessage};
const std::vector<std::string> kQuestion{Screen::kOutOfTimeQuestion};

INSTANTIATE_TEST_SUITE_P(
    States, PXMoveCarStateTableTest,
    testing::Values(
        StateCase{"NoLastNoTimesUnverified", stateAnswer(R"({"times":0,"attest_status":false})"), false, kTimes},
        StateCase{"NoLastNoTimesVerified", stateAnswer(R"({"times":0,"attest_status":true})"), false, {}},
        StateCase{"Done5", stateAnswer(R"({"times":0,"attest_status":false,"last":{"sid":"a","status":5}})"), false,
                  kTimes},
        StateCase{"Closed15WithTimesLeft", stateAnswer(R"({"times":2,"last":{"sid":"a","status":15}})"), false, {}},
        StateCase{"OutOfTime25", stateAnswer(R"({"times":0,"attest_status":false,"last":{"sid":"a","status":25}})"),
                  false, kQuestion},
        StateCase{"Running3", stateAnswer(R"({"times":0,"last":{"sid":"a","status":3}})"), true, {}},
        StateCase{"LastWithoutStatus", stateAnswer(R"({"times":0,"last":{"sid":"a"}})"), true, {}},
        StateCase{"FailedRequest", R"({"error":60001,"message":"服务繁忙"})", false, {}},
        // No record to choose by: as a failure, not a spinner turning for good.
        StateCase{"AnswerWithoutData", R"({"error":0,"message":""})", false, {}}),
    [](const testing::TestParamInfo<StateCase>& param) { return std::string(param.param.name); });

// MARK: - The allowance

TEST_F(PXMoveCarAndStatusViewControllerTest, AllowanceAlertCancelLeavesTheScreen) {
  server().reply(kState, stateAnswer(R"({"times":0,"attest_status":false})"));
  open();
  ASSERT_TRUE(tapAlertButton(0));
  env().runUntilIdle();
  EXPECT_EQ(topScreenAs<Screen>(), nullptr);
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
}

TEST_F(PXMoveCarAndStatusViewControllerTest, AllowanceAlertComesBackAfterBindingUntilACarIsAddedOrMemoryRunsLow) {
  for (const bool byMemoryWarning : {false, true}) {
    SCOPED_TRACE(byMemoryWarning ? "memory warning" : "car added");
    server().reply(kState, stateAnswer(R"({"times":0,"attest_status":false})"));
    open();
    ASSERT_TRUE(tapAlertButton(1));
    env().runUntilIdle();
    EXPECT_EQ(navigation().viewControllers().size(), 3u);
    EXPECT_TRUE(screen_->shouldShowAlertView());
    navigation().popViewController(false);
    env().runUntilIdle();
    EXPECT_EQ(alertMessages(), kTimes);  // again on the way back
    ASSERT_TRUE(tapAlertButton(1));
    env().runUntilIdle();
    if (byMemoryWarning) {
      screen_->handleMemoryWarning();
    } else {
      post(PXNotification::kAddCarSuccess, kit::Value(1));
    }
    EXPECT_FALSE(screen_->shouldShowAlertView());
    navigation().popViewController(false);
    env().runUntilIdle();
    EXPECT_TRUE(alerts().empty());
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXMoveCarAndStatusViewControllerTest, AMemoryWarningBehindAnotherScreenKeepsThePageShown) {
  for (const char* state : {R"({"times":0,"attest_status":false})", R"({"times":3,"last":{"sid":"s1","status":3}})"}) {
    SCOPED_TRACE(state);
    server().reply(kState, stateAnswer(state));
    open();
    kit::ViewController* page = screen_->pageViewController()->currentViewController();
    ASSERT_NE(page, nullptr);
    const size_t stateRequests = server().requestCount(kState);
    push(std::make_unique<PXBaseViewController>());
    screen_->didReceiveMemoryWarning();
    EXPECT_FALSE(screen_->isViewLoaded());
    EXPECT_FALSE(screen_->shouldShowAlertView());
    navigation().popViewController(false);
    settle();
    EXPECT_EQ(screen_->pageViewController()->currentViewController(), page);
    EXPECT_TRUE(page->view()->isDescendantOf(screen_->view()));
    EXPECT_EQ(server().requestCount(kState), stateRequests);
    for (PXMaskAlertView* alert : alerts()) alert->hide();
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXMoveCarAndStatusViewControllerTest, VerificationLiftsTheLimitOnlyInAContainerFromHome) {
  server().reply(kState, stateAnswer(R"({"times":0,"attest_status":false})"));
  open();
  tapAlertButton(0);  // leave
  env().runUntilIdle();
  open();
  post(PXNotification::kCarVerifyResult, kit::Value(2));
  EXPECT_EQ(screen_->moveCarDataModel()->times, 0);
  post(PXNotification::kCarVerifyResult, kit::Value(1));
  EXPECT_EQ(screen_->moveCarDataModel()->times, -1);

  PXPushMessage message;
  message.msg_type = 2018;
  message.sid = "s1";
  open(kit::Value{{"pushMessage", message.toDictionary()}});
  post(PXNotification::kCarVerifyResult, kit::Value(1));
  EXPECT_EQ(screen_->moveCarDataModel()->times, 0);
}

// MARK: - The 30-minute question

TEST_F(PXMoveCarAndStatusViewControllerTest, OutOfTimeAnswersSendTheirOutcomeThenCheckTheAllowance) {
  struct Case {
    int button;
    const char* succ;
    const char* reply;
  };
  for (const Case c : {Case{0, "0", kOk}, Case{1, "1", kOk}, Case{1, "1", R"({"error":60001,"message":"x"})"}}) {
    SCOPED_TRACE(std::string(c.succ) + c.reply);
    server().clearRequests();
    server().reply(kComplete, c.reply);
    server().reply(kState, stateAnswer(R"({"times":0,"attest_status":false,"last":{"sid":"a","status":25}})"));
    open();
    ASSERT_EQ(alertMessages(), kQuestion);
    const std::vector<std::string> expectedTitles{"唉，太糟糕了", "嗯，已经挪了"};
    EXPECT_EQ(alerts().back()->cancelTitle(), expectedTitles[0]);
    ASSERT_TRUE(tapAlertButton(c.button));
    settle();
    EXPECT_EQ(completions(), (std::vector<std::pair<std::string, std::string>>{{"a", c.succ}}));
    EXPECT_EQ(server().requestCount(kState), 1u);
    EXPECT_EQ(alertMessages(), kTimes);  // the follow-up, on any answer
    tapAlertButton(0);
    env().runUntilIdle();
  }
}

TEST_F(PXMoveCarAndStatusViewControllerTest, AfterAnOutOfTimeReportEveryCompletionAsksForTheStateAgain) {
  server().reply(kState, stateAnswer(R"({"times":3,"last":{"sid":"s1","status":3}})"));
  open();
  ASSERT_NE(screen_->statusVC(), nullptr);
  screen_->didOutOfTime("s1", std::nullopt, true);
  env().runUntilIdle();
  EXPECT_TRUE(screen_->needRefresh());
  ASSERT_NE(screen_->moveCarVC(), nullptr);
  ASSERT_EQ(alertMessages(), kQuestion);
  server().reply(kState, stateAnswer(R"({"times":3,"last":{"sid":"s1","status":5}})"));
  ASSERT_TRUE(tapAlertButton(1));
  settle();
  EXPECT_EQ(completions(), (std::vector<std::pair<std::string, std::string>>{{"s1", "1"}}));
  EXPECT_EQ(server().requestCount(kState), 2u);
  EXPECT_NE(screen_->moveCarVC(), nullptr);

  // A server notice: one button, its completion is "not moved".
  screen_->didOutOfTime("s2", std::string("对方已拒绝"), false);
  env().runUntilIdle();
  ASSERT_EQ(alertMessages(), std::vector<std::string>{"对方已拒绝"});
  ASSERT_TRUE(tapAlertButton(0));
  settle();
  EXPECT_EQ(completions().back(), (std::pair<std::string, std::string>{"s2", "0"}));
  EXPECT_EQ(server().requestCount(kState), 3u);
}

// The user answers (a give-up, the 30-minute question) and leaves the form at
// once: the answer still reaches the server, and its follow-up (the state or
// the allowance alert) belongs to the screen that has gone.
TEST_F(PXMoveCarAndStatusViewControllerTest, ACompletionOutlivesTheScreenLeftRightAfterIt) {
  struct Case {
    const char* name;
    std::string state;
    bool giveup;
    std::pair<std::string, std::string> completion;  // sid, succ
  };
  const Case kCases[] = {
      {"give-up", stateAnswer(R"({"times":0,"attest_status":false,"last":{"sid":"g","status":3}})"), true, {"g", "0"}},
      {"moved after 30 minutes", stateAnswer(R"({"times":0,"attest_status":false,"last":{"sid":"m","status":25}})"),
       false, {"m", "1"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    server().reply(kState, c.state);
    server().stall(kComplete);
    open();
    if (c.giveup) {
      ASSERT_TRUE(tapRightButton());
    }
    ASSERT_TRUE(tapAlertButton(1));
    ASSERT_NE(screen_->moveCarVC(), nullptr);
    kit::Control back;
    screen_->backBarButtonItemPressed(back);  // an untouched form: no question
    env().fastForwardBy(std::chrono::seconds(1));  // the pop's animation, then the screen goes
    ASSERT_EQ(topScreenAs<Screen>(), nullptr);
    screen_ = nullptr;
    ASSERT_TRUE(outlivesItsScreen(kComplete));
    EXPECT_EQ(completions(), (std::vector<std::pair<std::string, std::string>>{c.completion}));
    env().fastForwardBy(std::chrono::seconds(1));
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(server().requestCount(kState), 1u);
  }
}

// MARK: - Give-up and the bar buttons

TEST_F(PXMoveCarAndStatusViewControllerTest, GiveupNeedsANetworkAndShowsTheForm) {
  server().reply(kState, stateAnswer(R"({"times":3,"last":{"sid":"s1","status":3}})"));
  open();
  ASSERT_NE(screen_->giveupButton(), nullptr);
  EXPECT_EQ(screen_->giveupButton()->currentTitle(), "取消挪车");

  network().setStatus(kit::NetworkStatus::kNotReachable);
  env().runUntilIdle();
  ASSERT_TRUE(tapRightButton());
  ASSERT_EQ(alertMessages(), std::vector<std::string>{"要取消挪车吗？"});
  ASSERT_TRUE(tapAlertButton(1));
  env().runUntilIdle();
  EXPECT_EQ(PXFastServiceAlertView::sharedInstance().visibleText(), "  您的网络不通，请稍后重试！  ");
  EXPECT_NE(screen_->statusVC(), nullptr);
  EXPECT_TRUE(completions().empty());

  network().setStatus(kit::NetworkStatus::kReachableViaWiFi);
  env().runUntilIdle();
  ASSERT_TRUE(tapRightButton());
  ASSERT_TRUE(tapAlertButton(1));
  settle();
  EXPECT_EQ(completions(), (std::vector<std::pair<std::string, std::string>>{{"s1", "0"}}));
  ASSERT_NE(screen_->moveCarVC(), nullptr);
  EXPECT_EQ(screen_->statusVC(), nullptr);
  EXPECT_EQ(screen_->giveupButton(), nullptr);
  EXPECT_EQ(screen_->title(), Screen::kFormTitle);
}

TEST_F(PXMoveCarAndStatusViewControllerTest, GiveupFromAPushNamesTheRequestOnScreen) {
  // The message is about request A; the user's latest is B.
  server().reply(kState, stateAnswer(R"({"times":3,"last":{"sid":"B","status":3}})"));
  PXPushMessage message;
  message.msg_type = 2018;
  message.sid = "A";
  open(kit::Value{{"pushMessage", message.toDictionary()}});
  ASSERT_NE(screen_->statusVC(), nullptr);
  EXPECT_EQ(screen_->moveCarDataModel()->last->sid, "B");
  EXPECT_EQ(server().lastRequest(kStatus).queryValue("sid"), "A");
  ASSERT_TRUE(tapRightButton());
  ASSERT_TRUE(tapAlertButton(1));
  settle();
  EXPECT_EQ(completions(), (std::vector<std::pair<std::string, std::string>>{{"A", "0"}}));
}

// Through the app's own home stack: a message about another request opens
// that request's screen instead of refreshing or opening the conversation of
// the one on top; a message about the one on top stays with it.
TEST_F(PXMoveCarAndStatusViewControllerTest, MessagesReachTheScreenOfTheirOwnRequest) {
  // The user's latest request is still running: each screen stays on the request of its message.
  server().reply(kState, stateAnswer(R"({"times":3,"last":{"sid":"Z","status":3}})"));
  // The messages name nobody: they are the signed-in person's.
  PXLiteStorage::sharedInstance().setUser_id("10001");
  PXWindow launchWindow;
  PXInterfaceKit::registerScreens();
  PXMoveCarScreens::registerScreens();
  PXFastLaunchService& launch = PXFastLaunchService::sharedInstance();
  launch.setWindow(&launchWindow);
  launch.initHomePage();
  env().runUntilIdle();
  auto* homeScreen = dynamic_cast<PXViewControllerScreen*>(launch.homeNavi());
  ASSERT_NE(homeScreen, nullptr);
  auto* home = dynamic_cast<kit::NavigationController*>(homeScreen->controller());
  ASSERT_NE(home, nullptr);
  const size_t depth = home->viewControllers().size();
  auto message = [](int64_t id, int type, const std::string& sid) {
    return kit::Value{{"id", id}, {"type", type}, {"sid", sid}, {"aps", kit::Value{{"alert", "挪车消息"}}}};
  };
  const auto top = [&] { return dynamic_cast<Screen*>(home->topViewController()); };
  // The launch window is never shown: a screen's view loads when it is asked for.
  const auto settleTop = [&] {
    ASSERT_NE(top(), nullptr);
    top()->view();
    ASSERT_TRUE(env().runUntil([&] {
      env().runUntilIdle();
      return top() && idle(top()->request()) && (!top()->statusVC() || idle(top()->statusVC()->request()));
    }));
  };

  PXMessageHandler::sharedInstance().dispatchMessage(message(1, 2018, "A"), /*fromClick=*/true);
  settleTop();
  ASSERT_EQ(home->viewControllers().size(), depth + 1);
  Screen* first = top();
  EXPECT_EQ(first->moveCarSid(), "A");

  PXMessageHandler::sharedInstance().dispatchMessage(message(2, 2021, "B"), /*fromClick=*/true);
  settleTop();
  ASSERT_EQ(home->viewControllers().size(), depth + 2);
  EXPECT_EQ(top()->moveCarSid(), "B");
  EXPECT_EQ(first->statusVC()->commentView(), nullptr);

  PXMessageHandler::sharedInstance().dispatchMessage(message(3, 2018, "B"), /*fromClick=*/true);
  settleTop();
  EXPECT_EQ(home->viewControllers().size(), depth + 2);
  launch.setWindow(nullptr);
}

TEST_F(PXMoveCarAndStatusViewControllerTest, AFailedStateRequestReplacesAPushesStatusPageByTheForm) {
  server().reply(kState, R"({"error":60001,"message":"服务繁忙"})");
  PXPushMessage message;
  message.msg_type = 2021;
  message.sid = "A";
  open(kit::Value{{"pushMessage", message.toDictionary()}});
  EXPECT_EQ(screen_->statusVC(), nullptr);
  ASSERT_NE(screen_->moveCarVC(), nullptr);
  EXPECT_EQ(screen_->title(), Screen::kFormTitle);
  EXPECT_EQ(screen_->indicatorView(), nullptr);  // no spinner for a push
}

TEST_F(PXMoveCarAndStatusViewControllerTest, AStateAnswerWithoutDataKeepsAPushesStatusPage) {
  server().reply(kState, R"({"error":0,"message":""})");
  PXPushMessage message;
  message.msg_type = 2018;
  message.sid = "A";
  open(kit::Value{{"pushMessage", message.toDictionary()}});
  ASSERT_EQ(server().requestCount(kState), 1u);
  ASSERT_NE(screen_->statusVC(), nullptr);
  EXPECT_EQ(screen_->pageViewController()->currentViewController(), screen_->statusVC());
  EXPECT_EQ(screen_->moveCarVC(), nullptr);
  EXPECT_EQ(screen_->title(), Screen::kStatusTitle);
  EXPECT_NE(screen_->giveupButton(), nullptr);
}

TEST_F(PXMoveCarAndStatusViewControllerTest, LeavingWithTheStateRequestInFlightTakesTheSpinnerAlong) {
  server().stall(kState);
  screen_ = dynamic_cast<Screen*>(push(PXViewControllerScreen::controllerOf(
      PXScreenRegistry::sharedInstance().create(PXMessageScreen::kMoveCarAndStatus))));
  ASSERT_NE(screen_, nullptr);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kState) == 1; }));
  ASSERT_NE(screen_->indicatorView(), nullptr);
  EXPECT_TRUE(screen_->indicatorView()->isAnimating());
  const size_t overlays = navigation().view()->subviews().size();
  navigation().popViewController(false);
  env().runUntilIdle();
  EXPECT_EQ(navigation().view()->subviews().size(), overlays - 1);
  server().release(kState);
  env().fastForwardBy(std::chrono::seconds(1));
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
}

// Every page view the statistics service hears of ends: the container's and
// its page's when another screen covers them and when the screen goes, and a
// page's when the other page replaces it.
TEST_F(PXMoveCarAndStatusViewControllerTest, EveryPageViewReportedEndsAlsoWhenThePageIsReplaced) {
  std::vector<std::string> lines;
  const int sink = kit::Log::addSink([&](kit::LogLevel, const std::string& line) {
    const size_t at = line.find("statistics: page ");
    if (at != std::string::npos && line.find("PXMoveCar") != std::string::npos) lines.push_back(line.substr(at + 17));
  });
  kit::StatisticsClient::sharedInstance().startWithAppId("test");
  server().reply(kState, stateAnswer(R"({"times":3,"last":{"sid":"s1","status":3}})"));
  open();
  push(std::make_unique<PXBaseViewController>());
  navigation().popViewController(false);
  env().runUntilIdle();
  // The give-up shows the form in place of the status page.
  ASSERT_TRUE(tapRightButton());
  ASSERT_TRUE(tapAlertButton(1));
  settle();
  ASSERT_NE(screen_->moveCarVC(), nullptr);
  navigation().popViewController(false);
  env().runUntilIdle();
  kit::Log::removeSink(sink);

  constexpr char kContainer[] = "PXMoveCarAndStatusViewController";
  constexpr char kStatusPage[] = "PXMoveCarStatusViewController";
  constexpr char kForm[] = "PXMoveCarViewController";
  std::map<std::string, int> running;
  std::map<std::string, int> started;
  for (const std::string& line : lines) {
    const bool start = line.starts_with("start ");
    const std::string page = line.substr(line.find(' ') + 1);
    running[page] += start ? 1 : -1;
    if (start) ++started[page];
    EXPECT_GE(running[page], 0) << "an end without a start: " << line;
    EXPECT_LE(running[page], 1) << "a second start: " << line;
  }
  for (const auto& [page, open] : running) EXPECT_EQ(open, 0) << page << " never ended";
  EXPECT_EQ(started[kContainer], 2);
  EXPECT_EQ(started[kStatusPage], 2);
  EXPECT_EQ(started[kForm], 1);
}

TEST_F(PXMoveCarAndStatusViewControllerTest, BackAsksOnlyForAnEditedForm) {
  server().reply(kState, stateAnswer(R"({"times":3})"));
  open();
  ASSERT_NE(screen_->moveCarVC(), nullptr);
  kit::Control dummy;
  screen_->backBarButtonItemPressed(dummy);
  env().runUntilIdle();
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(topScreenAs<Screen>(), nullptr);

  open();
  ASSERT_TRUE(typeText(screen_->moveCarVC()->carNumberTextField(), "A1"));
  screen_->backBarButtonItemPressed(dummy);
  env().runUntilIdle();
  ASSERT_EQ(alertMessages(), std::vector<std::string>{"确定放弃本次挪车吗？"});
  ASSERT_TRUE(tapAlertButton(0));
  env().runUntilIdle();
  EXPECT_EQ(topScreenAs<Screen>(), screen_);
  screen_->backBarButtonItemPressed(dummy);
  ASSERT_TRUE(tapAlertButton(1));
  env().runUntilIdle();
  EXPECT_EQ(topScreenAs<Screen>(), nullptr);
}

TEST_F(PXMoveCarAndStatusViewControllerTest, ACreatedRequestTakesTheStatesAllowanceOrNone) {
  for (const bool withState : {true, false}) {
    SCOPED_TRACE(withState ? "state" : "no state");
    server().reply(kState, withState ? stateAnswer(R"({"times":4,"attest_status":true,"tips":"t"})")
                                     : std::string(R"({"error":60001,"message":"x"})"));
    open();
    auto created = std::make_shared<PXMoveCar>();
    created->last.emplace();
    created->last->sid = "n1";
    created->times = 9;
    screen_->didCreateNewMoveCar(created);
    settle();
    ASSERT_NE(screen_->statusVC(), nullptr);
    EXPECT_EQ(screen_->moveCarVC(), nullptr);
    EXPECT_EQ(screen_->moveCarDataModel(), created);
    EXPECT_EQ(created->times, withState ? 4 : -1);
    EXPECT_EQ(created->attest_status, withState);
    EXPECT_EQ(created->tips, withState ? "t" : "");
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

// A move-car request or a reply sent just before the user leaves (a pop
// without animation, so the pages go at once) still reaches the server and
// ends without the pages. A reply is stored as unsent as the pages go; once
// the server has it, it is taken out, so that it is never offered twice; a
// refused one stays to be offered again.
TEST_F(PXMoveCarAndStatusViewControllerTest, WhatTheUserSentOutlivesThePages) {
  constexpr char kApply[] = "car/shift/apply";
  constexpr char kReply[] = "car/shift/comment";
  struct Case {
    const char* name;
    const char* path;
    std::string answer;
    size_t storedAfter;  // replies stored for "s1" once the answer has come
  };
  const Case kCases[] = {
      {"move-car request", kApply, R"({"error":0,"message":"","data":{"sid":"n1"}})", 0},
      {"reply taken", kReply, kOk, 0},
      {"reply refused", kReply, R"({"error":60010,"message":"回复失败"})", 1},
  };
  const auto stored = [] {
    const std::optional<kit::Value> replies = PXLiteStorage::sharedInstance().getMoveCarCommentFailedData("s1");
    return replies && replies->isArray() ? replies->asArray().size() : 0u;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    server().reply(c.path, c.answer);
    server().stall(c.path);
    const bool form = c.path == std::string(kApply);
    server().reply(kState, stateAnswer(form ? R"({"times":3})" : R"({"times":0,"last":{"sid":"s1","status":3}})"));
    server().reply(kStatus, statusAnswer(3));
    open();
    if (form) {
      PXMoveCarViewController* page = screen_->moveCarVC();
      ASSERT_NE(page, nullptr);
      ASSERT_TRUE(typeText(page->carNumberTextField(), "A12345"));
      PXUserBaiduLocInfo place = PXUserBaiduLocInfo::create({31.83, 117.23});
      place.loc_name = "天鹅湖";
      page->didSelectAddress(&place);
      ASSERT_TRUE(tap(page->confirmButton()));
      ASSERT_TRUE(tapAlertButton(1));
    } else {
      ASSERT_NE(screen_->statusVC(), nullptr);
      ASSERT_TRUE(tap(screen_->statusVC()->commentsButton()));
      PXMoveCarCommentView* panel = screen_->statusVC()->commentView();
      ASSERT_NE(panel, nullptr);
      ASSERT_TRUE(env().runUntil([&] { return panel->request() && panel->request()->isFinished(); }));
      panel->commentTextField()->setText("马上来");
      panel->sendCommentData();
      ASSERT_EQ(panel->sendsInFlight(), 1u);
    }
    navigation().popViewController(false);
    env().runUntilIdle();
    ASSERT_EQ(topScreenAs<Screen>(), nullptr);
    screen_ = nullptr;
    if (!form) {
      EXPECT_EQ(stored(), 1u) << "stored as unsent while on its way";
    }
    ASSERT_TRUE(outlivesItsScreen(c.path));
    EXPECT_EQ(server().requestCount(c.path), 1u);
    EXPECT_EQ(PXRequestKeeper::sharedInstance().pendingCount(), 0u);
    EXPECT_EQ(stored(), c.storedAfter);
    env().fastForwardBy(std::chrono::seconds(2));
    PXLiteStorage::sharedInstance().removeMoveCarCommentFailedData("s1");
  }
}

// MARK: - Sharing

class PXMoveCarShareTest : public PXMoveCarAndStatusViewControllerTest {
 protected:
  void shareTo(int tag) {
    ASSERT_TRUE(tapRightButton());
    ASSERT_TRUE(tapShareTarget(screen_->share().shareAlertView(), tag));
  }

  kit::testing::FakeWechatClient& wechat_ = kit::testing::FakeWechatClient::install();
  kit::testing::FakeQQClient& qq_ = kit::testing::FakeQQClient::install();
  kit::testing::FakeWeiboClient& weibo_ = kit::testing::FakeWeiboClient::install();
};

TEST_F(PXMoveCarShareTest, TheFormsRightButtonSharesToEachTarget) {
  server().reply(kState, stateAnswer(R"({"times":3})"));
  open();
  ASSERT_NE(screen_->moveCarVC(), nullptr);
  EXPECT_EQ(screen_->giveupButton(), nullptr);
  AppDelegate app;

  shareTo(PXSettingShareAlertView::kTagWechatFriend);
  shareTo(PXSettingShareAlertView::kTagWechatMoments);
  ASSERT_EQ(wechat_.sentWebPages().size(), 2u);
  const kit::WechatWebPage& page = wechat_.sentWebPages()[0];
  EXPECT_EQ(page.pageUrl, kPXDownloadURL);
  EXPECT_EQ(page.title, "车子被堵再也不用急了，用Tollan自助挪车");
  EXPECT_EQ(page.description, "不需要对方号码也可以完成挪车，还可以实时交流哦");
  EXPECT_FALSE(page.thumbData.empty());
  EXPECT_EQ(page.scene, kit::WechatWebPage::kSceneChat);
  EXPECT_EQ(wechat_.sentWebPages()[1].scene, kit::WechatWebPage::kSceneMoments);

  shareTo(PXSettingShareAlertView::kTagQQ);
  ASSERT_EQ(qq_.sentNews().size(), 1u);
  EXPECT_EQ(qq_.sentNews()[0].description, "不需要对方号码也可以完成挪车，还可以实时交流哦");
  EXPECT_EQ(qq_.sentNews()[0].url, kPXDownloadURL);

  // Weibo signs in first and posts once signed in.
  shareTo(PXSettingShareAlertView::kTagWeibo);
  EXPECT_EQ(PXSNSOpenHandle::sharedInstance().shareType(), PXSNSOpenHandle::kShareTypeWeibo);
  ASSERT_EQ(weibo_.authorizeRequests().size(), 1u);
  EXPECT_TRUE(weibo_.postedStatuses().empty());
  app.openURL(weibo_.callbackURL(kit::WeiboAnswer{kit::WeiboAnswer::Kind::kAuthorize, 0, "UID", "TOKEN"}));
  env().runUntilIdle();
  ASSERT_EQ(weibo_.postedStatuses().size(), 1u);
  EXPECT_EQ(weibo_.postedStatuses()[0].text,
            std::string(kPXPublisherName) +
                "Tollan，不留电话也能挪车哦！更有身份验证、违章查询、安全出行、驾照查分等功能，非常好用！下载地址：" +
                kPXDownloadURL);
  EXPECT_TRUE(weibo_.postedStatuses()[0].imageData.has_value());
}

}  // namespace
