// The whole application as app/ composes it (start-up, request layer,
// databases, push, the interface kit's alerts and the registered screens),
// run headlessly against the fake application server.

#include "e2e/TollanEndToEndFixture.h"

#include <utility>

#include "core/move/PXMoveContextService.h"
#include "core/net/PXSignInAlert.h"
#include "core/push/PXServiceXG.h"
#include "kit/base/Files.h"
#include "kit/base/Time.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Application.h"
#include "reports/PXAlarmEvidence.h"
#include "ui/news/PXNewsShareService.h"

namespace {

using namespace tollan_e2e;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using Reply = PXFakeAppServer::Reply;

TEST_F(TollanEndToEndTest, FirstLaunchShowsTheGuideThenSignIn) {
  launch();
  EXPECT_EQ(firstPage(), PXScreenRegistry::kLaunchGuide);
  // Through the four pages to the end button, with nobody signed in.
  auto* screen = dynamic_cast<PXViewControllerScreen*>(delegate_->window()->rootViewController());
  ASSERT_NE(screen, nullptr);
  auto* guide = dynamic_cast<PXLaunchGuideRootController*>(screen->controller());
  ASSERT_NE(guide, nullptr);
  for (int i = 0; i < 3; ++i) {
    kit::testing::drag(guide->view(), {-200, 0});
    env_.fastForwardBy(1s);  // the page slides in; on the last, the end button fades in
  }
  ASSERT_TRUE(kit::testing::tap(guide->currentPage()->bottomButton()));
  settle();
  EXPECT_EQ(firstPage(), "PXNavigationController > PXLoginViewController");
  // The real page, on screen and ready for a number.
  PXLoginViewController* login = loginScreen();
  ASSERT_NE(login, nullptr);
  EXPECT_TRUE(login->isFromHome());
  EXPECT_TRUE(kit::testing::isReachable(*login->phoneTextField()));
  EXPECT_TRUE(kit::testing::isReachable(*login->verifyButton()));

  // The guide shows once per installation.
  restart();
  launch();
  EXPECT_EQ(firstPage(), "PXNavigationController > PXLoginViewController");
}

TEST_F(TollanEndToEndTest, SignInWithAnSmsCodeOpensHomeAndANewStartStaysSignedIn) {
  seedGuideSeen();
  server_.reply("common/smscode", Reply::envelope(0));
  server_.reply("v2/user/login", Reply::envelope(0, "", kit::Value{{"uid", kUserId}, {"token", kToken},
                                                                   {"user_name", "演示"}, {"gender", 1}}));
  launch();
  PXLoginViewController* login = loginScreen();
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(kit::testing::typeText(login->phoneTextField(), "13800138000"));
  settle();
  ASSERT_TRUE(kit::testing::tap(login->verifyButton()));
  ASSERT_TRUE(env_.runUntil([&] { return login->passwordTextField()->isFirstResponder(); }));
  EXPECT_EQ(server_.lastRequest("common/smscode").formValue("cause"), "1");
  ASSERT_TRUE(kit::testing::typeText("246810"));
  settle();
  ASSERT_TRUE(kit::testing::tap(login->loginButton()));
  ASSERT_TRUE(env_.runUntil([&] {
    settle();
    return firstPage() == "PXNavigationController > PXHomeViewController";
  }));
  EXPECT_EQ(server_.lastRequest("v2/user/login").formValue("code"), "246810");
  EXPECT_EQ(PXLiteStorage::sharedInstance().user_id(), kUserId);

  restart();
  launch();
  EXPECT_EQ(firstPage(), "PXNavigationController > PXHomeViewController");
}

TEST_F(TollanEndToEndTest, SignedInStartShowsHomeInTheServersOrderAndEachButtonOpensItsScreen) {
  seedSignedInUser();
  server_.reply("common/module/info",
                R"({"error":0,"message":"","data":[{"func_list":[{"name":"安全出行","desc":"新版"}]},)"
                R"({"func_list":[{"name":"快速报警"},{"name":"违章查询"},{"name":"身份验证"},)"
                R"({"name":"驾照查分"},{"name":"电话防诈骗"},{"name":"安全出行"}]}]})");
  launch();
  EXPECT_EQ(firstPage(), "PXNavigationController > PXHomeViewController");
  // Sent on the network thread: it reaches the server a little later, once.
  EXPECT_TRUE(env_.runUntil([&] { return server_.requestCount("common/active") >= 1; }));
  EXPECT_TRUE(waitForReplies());
  EXPECT_EQ(server_.requestCount("common/active"), 1u);
  PXHomeViewController* home = homeScreen();
  ASSERT_NE(home, nullptr);
  ASSERT_TRUE(env_.runUntil([&] { return home->buttonOrderRequest() && home->buttonOrderRequest()->isFinished(); }));
  settle();

  std::vector<kit::Button*> buttons{home->hotButton()};
  for (int i = 1; i <= 6; ++i) buttons.push_back(home->button(i));
  std::vector<int> tags;
  for (kit::Button* button : buttons) tags.push_back(button->tag());
  EXPECT_EQ(tags, (std::vector<int>{106, 107, 103, 102, 104, 105, 106}));
  for (kit::Button* button : buttons) {
    SCOPED_TRACE(button->tag());
    ASSERT_TRUE(kit::testing::tap(button));
    pass();
    EXPECT_EQ(topOfHome(), PXHomeModule::withTag(button->tag())->screen);
    if (button->tag() == 107) {
      // The alarm's first-use hint: "继续" stays on the alarm screen.
      EXPECT_EQ(alertMessage(), PXAlarmViewController::kFirstHintMessage);
      ASSERT_TRUE(tapAlertButton(1));
    }
    PXFastLaunchService::sharedInstance().homeNavi()->navigationStack()->popScreen(false);
    settle();
    ASSERT_EQ(topOfHome(), PXScreenRegistry::kHome);
  }
}

TEST_F(TollanEndToEndTest, ActivationPullsMissedMessagesStoresAndAcknowledgesThem) {
  seedSignedInUser();
  server_.reply("common/active", Reply::envelope(0, "", kit::Value{{"message_count", 2}}));
  server_.reply("messages", Reply::envelope(0, "", kit::Value(kit::Value::Array{serverMessage(41, 2017, "车辆审核"),
                                                                                 serverMessage(42, 303, "邀请已读")})));
  launch();
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("common/ack") >= 1 && unacknowledged().empty(); }));
  EXPECT_EQ(storedMessages(), 2);
  EXPECT_EQ(server_.lastRequest("common/ack").formValue("msg_ids"), "41,42");
  EXPECT_EQ(PXMessageHandler::sharedInstance().queryUnreadMessageCount(), 2);
  EXPECT_TRUE(alerts().empty());  // these types are stored silently

  // Home shows the unread dot; the message box lists what is stored, one row per category.
  PXHomeViewController* home = homeScreen();
  ASSERT_NE(home, nullptr);
  home->showMessageHint();
  ASSERT_TRUE(env_.runUntil([&] { return home->menuDotView() && !home->menuDotView()->isHidden(); }));
  home->rightBarButtonItemPressed(*home->hotButton());
  pass();
  ASSERT_EQ(topOfHome(), "PXMessageBoxViewController");
  auto* box = dynamic_cast<PXMessageBoxViewController*>(
      dynamic_cast<kit::NavigationController*>(
          dynamic_cast<PXViewControllerScreen*>(PXFastLaunchService::sharedInstance().homeNavi())->controller())
          ->topViewController());
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(env_.runUntil([&] { return box->isEverLoaded() && !box->messageList().empty(); }));
  EXPECT_EQ(box->messageList().size(), PXMessageHandler::sharedInstance().queryMessageCategoryFromDB()->size());
  PXFastLaunchService::sharedInstance().homeNavi()->navigationStack()->popScreen(false);
  settle();

  // The next activation pulls again; what is stored already is not stored twice.
  activate();
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("messages") >= 2; }));
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("common/ack") >= 1 && unacknowledged().empty(); }));
  EXPECT_EQ(storedMessages(), 2);
}

// Every message reaches the server's ears exactly once: the pulled ones with
// the one presented among them, and a burst of pushes arriving while
// acknowledgements are in flight.
TEST_F(TollanEndToEndTest, EachMessageIsAcknowledgedOnceAndOnlyAfterTheServerHeardOfIt) {
  seedSignedInUser();
  server_.reply("common/active", Reply::envelope(0, "", kit::Value{{"message_count", 5}}));
  kit::Value::Array pulled;
  for (int64_t id = 41; id <= 45; ++id) pulled.push_back(serverMessage(id, id == 43 ? 2015 : 2017, "消息"));
  server_.reply("messages", Reply::envelope(0, "", kit::Value(std::move(pulled))));
  server_.stall("common/ack");
  launch();
  ASSERT_TRUE(runUntilWithTime([&] { return storedMessages() == 5 && !alerts().empty(); }));
  // Presented and stored, but the server has not answered: nothing counts as told.
  EXPECT_EQ(unacknowledged().size(), 5u);
  server_.release("common/ack");
  ASSERT_TRUE(runUntilWithTime([&] { return unacknowledged().empty(); }));

  ASSERT_NE(push_, nullptr);
  constexpr int64_t kPushes = 200;
  for (int64_t id = 1000; id < 1000 + kPushes; ++id) {
    push_->deliverPayload(kit::Value{{"id", id}, {"type", 2017}, {"aps", kit::Value{{"alert", "审核"}}}});
    if (id % 7 == 0) env_.runUntilIdle();  // some arrive while an acknowledgement is in flight
  }
  ASSERT_TRUE(runUntilWithTime([&] { return storedMessages() == 5 + kPushes && unacknowledged().empty(); }));
  env_.runUntilIdle();

  std::map<std::string, int> told;
  for (const PXFakeAppServer::Request& r : server_.requestsTo("common/ack")) {
    std::string ids = r.formValue("msg_ids");
    for (size_t start = 0; start <= ids.size();) {
      const size_t comma = std::min(ids.find(',', start), ids.size());
      ++told[ids.substr(start, comma - start)];
      start = comma + 1;
    }
  }
  EXPECT_EQ(told.size(), static_cast<size_t>(5 + kPushes));
  for (const auto& [id, times] : told) EXPECT_EQ(times, 1) << "id " << id;
}

TEST_F(TollanEndToEndTest, PushInTheForegroundPromptsAndInTheBackgroundOpensItsScreen) {
  seedSignedInUser();
  launch();
  ASSERT_NE(push_, nullptr);

  // In front: the message is stored and the user is asked.
  push_->deliverPayload(kit::Value{{"id", 51}, {"type", 2015}, {"aps", kit::Value{{"alert", "认证结果"}}}});
  env_.fastForwardBy(1s);
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alertMessage(), std::string("认证结果") + PXMessageHandler::kOpenQuestion);
  ASSERT_TRUE(env_.runUntil([&] { return unacknowledged().empty() && storedMessages() == 1; }));
  // "查看" opens the message's screen on the home stack.
  ASSERT_TRUE(tapAlertButton(1));
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(topOfHome(), PXMessageScreen::kIdentityResult);

  // Behind: the user opened the notification; it is stored and its screen
  // opens without a question as the app comes to the front.
  PXFastLaunchService::sharedInstance().homeNavi()->navigationStack()->popScreen(false);
  env_.runUntilIdle();
  ASSERT_EQ(topOfHome(), PXScreenRegistry::kHome);
  enterBackground();
  push_->deliverPayload(kit::Value{{"id", 52}, {"type", 2015}, {"aps", kit::Value{{"alert", "再次认证"}}}});
  activate();
  env_.fastForwardBy(1s);
  EXPECT_TRUE(alerts().empty());
  ASSERT_TRUE(env_.runUntil([&] { return storedMessages() == 2; }));
  EXPECT_EQ(topOfHome(), PXMessageScreen::kIdentityResult);
}

// A trip screen as routing meets it on the home stack: a real controller
// that answers routing's calls (the trip screens come with their own subsystem).
class TripScreenStandIn final : public PXPlaceholderViewController, public PXMessageScreen {
 public:
  TripScreenStandIn(std::string name, std::string moveId)
      : PXPlaceholderViewController(std::move(name)), moveId_(std::move(moveId)) {}
  std::string moveId() const override { return moveId_; }
  void refreshByPushMessage() override { calls.push_back("refresh"); }
  void notifyStartRecord(int64_t msgId) override { calls.push_back("record " + std::to_string(msgId)); }

  std::vector<std::string> calls;

 private:
  std::string moveId_;
};

TEST_F(TollanEndToEndTest, RoutingSpeaksToTheRealScreenOnTopOfHome) {
  for (const char* name : {PXMessageScreen::kTrack, PXMessageScreen::kWalkNight}) {
    PXScreenRegistry::sharedInstance().registerScreen(name, [name](const kit::Value& options) {
      return std::make_unique<PXViewControllerScreen>(
          kit::ViewController::create<TripScreenStandIn>(name, options["moveId"].stringValue()));
    });
  }
  seedSignedInUser();
  launch();
  ASSERT_NE(push_, nullptr);
  int vibrations = 0;
  PXMessageHandler::sharedInstance().playVibration = [&] { ++vibrations; };
  PXMoveContext::sharedInstance().setMove_id(7);
  PXMoveContext::sharedInstance().setType(1);

  // Opened from the notification centre, a trip message opens its track screen.
  openFromNotificationCentre(kit::Value{{"id", 71}, {"type", 1}, {"mid", 7}, {"aps", kit::Value{{"alert", "行程开始"}}}});
  auto* track = topOfHomeAs<TripScreenStandIn>();
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->screenName(), PXMessageScreen::kTrack);
  ASSERT_EQ(homeStackSize(), 2u);

  // In front, the next message of that trip refreshes it: no prompt, no vibration, no new screen.
  push_->deliverPayload(kit::Value{{"id", 72}, {"type", 2}, {"mid", 7}, {"aps", kit::Value{{"alert", "行程更新"}}}});
  pass();
  EXPECT_THAT(track->calls, ElementsAre("refresh"));
  EXPECT_EQ(vibrations, 0);
  EXPECT_TRUE(alerts().empty()) << alertMessage();
  EXPECT_EQ(homeStackSize(), 2u);

  // A recording request opens the running trip's screen, which is told to record.
  openFromNotificationCentre(kit::Value{{"id", 73}, {"type", 901}, {"mid", 7}, {"aps", kit::Value{{"alert", "录音"}}}});
  auto* walk = topOfHomeAs<TripScreenStandIn>();
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(walk->screenName(), PXMessageScreen::kWalkNight);
  EXPECT_THAT(walk->calls, ElementsAre("record 73"));
}

TEST_F(TollanEndToEndTest, ATappedCategoryMessageOpensItsListAndRefreshesItWhenOnTop) {
  seedSignedInUser();
  launch();
  ASSERT_NE(push_, nullptr);
  openFromNotificationCentre(
      kit::Value{{"id", 81}, {"type", 2017}, {"cate", 4}, {"aps", kit::Value{{"alert", "车辆审核通过"}}}});
  auto* list = topOfHomeAs<PXMessageCategoryViewController>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->categoryMessage().msg_id, 81);
  ASSERT_EQ(list->messageList().size(), 1u);
  EXPECT_EQ(list->messageList()[0].content, "车辆审核通过");
  ASSERT_EQ(homeStackSize(), 2u);

  // With the list on top, the next one refreshes it instead of stacking another list.
  openFromNotificationCentre(kit::Value{
      {"id", 82}, {"type", 2019}, {"cate", 4}, {"status", 1}, {"aps", kit::Value{{"alert", "车辆审核未通过"}}}});
  EXPECT_EQ(topOfHomeAs<PXMessageCategoryViewController>(), list);
  EXPECT_EQ(homeStackSize(), 2u);
  ASSERT_EQ(list->messageList().size(), 2u);
  EXPECT_EQ(list->messageList()[0].msg_id, 82);
  EXPECT_EQ(list->messageList()[1].msg_id, 81);
}

TEST_F(TollanEndToEndTest, AMessageWaitsWhileTheAlarmRecordsAndComesWithinFiveSecondsOfItsEnd) {
  struct Case {
    const char* name;
    bool microphone;
    kit::TimeDelta quiet;  // from the message's arrival: no question yet
    kit::TimeDelta asked;  // from the message's arrival: the question is there
  };
  // Delivered 5 s into the recording, which ends 60 s into it.
  for (const Case& c : {Case{"recording", true, 55s - 100ms, 60s}, Case{"no input device", false, 0s, 5s}}) {
    SCOPED_TRACE(c.name);
    restart();
    server_.clearRequests();
    kit::testing::FakeSmsComposer& sms = readyForAnAlarm(c.microphone);
    server_.reply("alarm", Reply::envelope(0));
    server_.reply("move/0/upload", Reply::envelope(0));
    launch();

    // Home's alarm button, as the user taps it.
    PXHomeViewController* home = homeScreen();
    ASSERT_NE(home, nullptr);
    kit::Button* alarmButton = homeButton(107);
    ASSERT_NE(alarmButton, nullptr);
    ASSERT_TRUE(kit::testing::tap(alarmButton));
    pass();
    ASSERT_EQ(topOfHome(), PXMessageScreen::kAlarm);
    auto* alarm = dynamic_cast<PXAlarmViewController*>(home->navigationController()->topViewController());
    ASSERT_NE(alarm, nullptr);
    ASSERT_TRUE(kit::testing::tap(alarm->alarmButton()));
    env_.fastForwardBy(300ms);
    ASSERT_TRUE(sms.finish(kit::MessageComposeResult::kSent));
    ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("alarm") == 1; }));
    env_.fastForwardBy(1500ms);
    EXPECT_EQ(alarm->isRecording(), c.microphone);
    // Routing asks the screen on top of the real home stack.
    PXScreen* top = PXFastLaunchService::sharedInstance().homeNavi()->navigationStack()->topScreen();
    ASSERT_NE(top->messageScreen(), nullptr);
    EXPECT_EQ(top->messageScreen()->isRecording(), c.microphone);

    env_.fastForwardBy(5s);
    push_->deliverPayload(kit::Value{{"id", 71}, {"type", 2015}, {"aps", kit::Value{{"alert", "认证结果"}}}});
    if (c.quiet > 0s) {
      env_.fastForwardBy(c.quiet);
      EXPECT_TRUE(alerts().empty());
      EXPECT_EQ(storedMessages(), 0);
      EXPECT_TRUE(alarm->isRecording());
    }
    env_.fastForwardBy(c.asked - c.quiet);
    EXPECT_FALSE(alarm->isRecording());
    ASSERT_TRUE(env_.runUntil([&] { return storedMessages() == 1; }));
    // Its question waits while the alarm screen is open, and comes as the person leaves it.
    env_.fastForwardBy(5s);
    EXPECT_TRUE(alerts().empty()) << alertMessage();
    leaveTheAlarm();
    EXPECT_EQ(alertMessage(), std::string("认证结果") + PXMessageHandler::kOpenQuestion);
    // Answered: it is not put again at the next start.
    ASSERT_TRUE(tapAlertButton(0));
  }
}

// "发送" pressed while the phone still holds the text message; then the
// sign-in is lost, the way the app takes it (signed in elsewhere, or a 6002):
// nothing is told over the sheet; the sheet ends (the message sent, or kept
// by the phone with no outcome ever), the person leaves the alarm, and the
// loss, answered with 确定, brings the sign-in page. The alarm went at the
// press, as the person who raised it, and nothing of the sign-in's loss or the
// message's outcome (or its absence) sends it again or takes it back.
TEST_F(TollanEndToEndTest, AnAlarmSentBeforeTheSignInIsLostGoesThoughItsScreenHasGone) {
  struct Case {
    const char* name;
    bool signedInElsewhere;  // else a 6002
    bool outcome;            // else none ever
  };
  for (const Case& c : {Case{"signed in elsewhere, then sent", true, true},
                        Case{"6002, then no outcome", false, false}}) {
    SCOPED_TRACE(c.name);
    restart();
    server_.clearRequests();
    kit::testing::FakeSmsComposer& sms = readyForAnAlarm();
    server_.reply("alarm", Reply::envelope(0));
    server_.reply("messages", Reply::envelope(0, "", kit::Value(kit::Value::Array{})));
    PXLiteStorage::sharedInstance().setIs_user_kicked(false);  // signed in again since the last case
    launch();

    PXAlarmViewController* alarm = pressSendFromHome(sms);
    ASSERT_NE(alarm, nullptr);
    const kit::WeakPtr<PXAlarmViewController> screen = alarm->weakPtrForTesting();
    ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("alarm") == 1; })) << "not sent at 发送";
    ASSERT_TRUE(env_.runUntil([] { return PXAlarmEvidence::sharedInstance().pendingAlarmRequests() == 0; }));

    const kit::MessageDelivery delivery = c.outcome ? kit::MessageDelivery::kSent : kit::MessageDelivery::kSending;
    if (c.signedInElsewhere) {
      ASSERT_NO_FATAL_FAILURE(signedInElsewhereDuringTheAlarm(91, "abcTOKEN", sms, delivery));
    } else {
      server_.reply("messages", Reply::envelope(6002, "token invalid"));
      PXMessageHandler::sharedInstance().pullMessageRequest();
      ASSERT_TRUE(env_.runUntil([] { return !PXLiteStorage::sharedInstance().token(); }));
      pass();
      ASSERT_EQ(PXMaskAlertViewManager::sharedInstance().shownAlertView(), nullptr) << "an alert over the sheet";
      ASSERT_TRUE(sms.finish(kit::MessageComposeResult::kSent, delivery));
      leaveTheAlarm();
      ASSERT_TRUE(runUntilWithTime([&] { return !alerts().empty(); }));
      ASSERT_TRUE(tapAlertButton(0));
      settle();
    }
    ASSERT_EQ(firstPage(), "PXNavigationController > PXLoginViewController");
    EXPECT_EQ(screen.get(), nullptr) << "the alarm screen outlived the sign-in";
    EXPECT_EQ(sms.composer(), nullptr);

    env_.fastForwardBy(PXAlarmEvidence::kLongestComposerWait + kit::seconds(1));
    env_.runUntilIdle();
    EXPECT_EQ(server_.requestCount("alarm"), 1u);
    EXPECT_EQ(server_.lastRequest("alarm").header("uid"), kUserId);
    EXPECT_EQ(server_.lastRequest("alarm").header("token"), kToken);
    EXPECT_EQ(PXLiteStorage::sharedInstance().token(), std::nullopt);
    ASSERT_TRUE(env_.runUntil([] { return PXAlarmEvidence::sharedInstance().pendingAlarmRequests() == 0; }));
  }
}

// The app's orderly end (SIGTERM, SIGHUP, the window's close) 150 ms after
// 发送, on a link where the alarm's answer takes a second: the end waits for
// the server's answer to every alarm of the run, whether the phone could
// store it or not, and the app ends once the server has it; with nothing
// owed it ends at once.
TEST_F(TollanEndToEndTest, AnOrderlyEndWaitsForAnAlarmThePhoneCouldNotStore) {
  for (const bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "stored" : "not stored");
    restart();
    server_.clearRequests();
    kit::testing::FakeSmsComposer& sms = readyForAnAlarm();
    const std::string caches = kit::AppContext::current().sandbox().cachesPath();
    const std::vector<std::string> places{PXOwedRequests::folderBesideCaches(caches),
                                          PXOwedRequests::spareFolderBesideCaches(caches)};
    for (const std::string& place : places) {
      kit::removeTree(place);
      // Files where both folders go: nothing on the phone can hold it.
      if (!stored) ASSERT_TRUE(kit::writeFileAtomically(place, "in the way"));
    }
    Reply slow = Reply::envelope(0);
    slow.delay = 1s;
    server_.reply("alarm", slow);
    launch();

    ASSERT_NE(pressSendFromHome(sms), nullptr);
    env_.fastForwardBy(150ms);
    EXPECT_EQ(PXAlarmEvidence::sharedInstance().pendingAlarmRequests(), 1u);

    bool ended = false;
    size_t unansweredAtEnd = 0;
    PXAppTerminate([&] {
      ended = true;
      unansweredAtEnd = PXAlarmEvidence::sharedInstance().pendingAlarmRequests();
    });
    env_.runUntilIdle();
    EXPECT_FALSE(ended) << "ended at once";
    EXPECT_TRUE(PXAlarmEvidence::sharedInstance().isWaitingBeforeEndForTesting());
    ASSERT_TRUE(env_.runUntil([&] { return ended; }));
    EXPECT_EQ(unansweredAtEnd, 0u) << "the app ended before the server had the alarm";
    EXPECT_EQ(server_.requestCount("alarm"), 1u);
    for (const std::string& place : places) kit::removeTree(place);
  }
  restart();
  seedSignedInUser();
  launch();
  bool ended = false;
  PXAppTerminate([&] { ended = true; });
  env_.runUntilIdle();
  EXPECT_TRUE(ended) << "nothing owed, and the end waited";
}

// An alarm refused for a sign-in replaced elsewhere (6002) is kept for its
// raiser's next sign-in, on a phone whose outbox cannot hold it (a file where
// its folder goes); the app is then closed in order before they sign in
// again. It cannot go before that sign-in, so the end does not wait for it,
// and it must not be lost: the next start keeps it for them too, and their
// sign-in there sends it with their new token, once, under its one key.
TEST_F(TollanEndToEndTest, AnAlarmKeptForTheRaisersSignInGoesAtThatSignInAfterACloseAndAStart) {
  kit::testing::FakeSmsComposer& sms = readyForAnAlarm();
  const std::string outbox = PXOwedRequests::folderBesideCaches(kit::AppContext::current().sandbox().cachesPath());
  kit::removeTree(outbox);
  ASSERT_TRUE(kit::writeFileAtomically(outbox, "in the way"));
  launch();
  ASSERT_NO_FATAL_FAILURE(raiseAnAlarmRefusedForASignInReplacedElsewhere(sms));
  ASSERT_TRUE(tapAlertButton(0));

  bool ended = false;
  PXAppTerminate([&] { ended = true; });
  ASSERT_TRUE(env_.runUntil([&] { return ended; }));
  EXPECT_FALSE(PXAlarmEvidence::sharedInstance().hasAlarmOnlyInMemory());
  restart();
  launch();
  ASSERT_TRUE(reachesFirstPage(kSignInRoot));
  // Taken up and tried with the token it was made with: refused again, and
  // kept for the raiser's sign-in (nobody is signed in to be told).
  ASSERT_TRUE(env_.runUntil([] { return PXOwedRequests::sharedInstance().keptForSignInCountForTesting() == 1; }));
  pass(1min);
  EXPECT_EQ(server_.requestCount("alarm"), 2u);
  server_.reply("common/smscode", Reply::envelope(0));
  server_.reply("v2/user/login", userReply(kUserId, "tk-new", "13800138000"));
  ASSERT_NO_FATAL_FAILURE(signInOnThePage("13800138000", "8642"));
  ASSERT_TRUE(reachesFirstPage(kHomeRoot));
  ASSERT_TRUE(env_.runUntil([&] {
    const std::vector<PXFakeAppServer::Request> sent = server_.requestsTo("alarm");
    return !sent.empty() && sent.back().header("token") == "tk-new";
  })) << "not sent at the raiser's sign-in";
  ASSERT_TRUE(env_.runUntil([] { return PXAlarmEvidence::sharedInstance().pendingAlarmRequests() == 0; }));
  pass(1min);
  const std::vector<PXFakeAppServer::Request> sent = server_.requestsTo("alarm");
  size_t withNewToken = 0;
  for (const PXFakeAppServer::Request& request : sent) {
    EXPECT_EQ(request.header("uid"), kUserId);
    EXPECT_EQ(request.header(PXGenericRequest::kIdempotencyKeyHeader),
              sent[0].header(PXGenericRequest::kIdempotencyKeyHeader));
    if (request.header("token") == "tk-new") ++withNewToken;
  }
  EXPECT_EQ(withNewToken, 1u);
}

// The alarm on its way when the phone hears it is signed in elsewhere: the
// server, which honours the push, refuses it as its raiser (6002). The person
// is told both to call and that it goes once they sign in again; signing in
// again on the sign-in page sends it with their new token, once.
TEST_F(TollanEndToEndTest, AnAlarmRefusedForASignInReplacedElsewhereGoesAtTheRaisersNextSignIn) {
  kit::testing::FakeSmsComposer& sms = readyForAnAlarm();
  launch();
  ASSERT_NO_FATAL_FAILURE(raiseAnAlarmRefusedForASignInReplacedElsewhere(sms));
  EXPECT_THAT(alertMessage(), ::testing::HasSubstr("请直接拨打报警电话"));
  EXPECT_THAT(alertMessage(), ::testing::HasSubstr("重新登录后"));
  EXPECT_EQ(server_.lastRequest("alarm").header("uid"), kUserId);
  ASSERT_TRUE(tapAlertButton(0));
  pass(1min);
  EXPECT_EQ(server_.requestCount("alarm"), 1u);
  EXPECT_EQ(PXAlarmEvidence::sharedInstance().pendingAlarmRequests(), 1u);

  server_.reply("common/smscode", Reply::envelope(0));
  server_.reply("v2/user/login", userReply(kUserId, "tk-new", "13800138000"));
  ASSERT_NO_FATAL_FAILURE(signInOnThePage("13800138000", "8642"));
  ASSERT_TRUE(reachesFirstPage(kHomeRoot));
  ASSERT_TRUE(env_.runUntil([] { return PXAlarmEvidence::sharedInstance().pendingAlarmRequests() == 0; }));
  pass(1min);
  const std::vector<PXFakeAppServer::Request> sent = server_.requestsTo("alarm");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].header("uid"), kUserId);
  EXPECT_EQ(sent[1].header("token"), "tk-new");
  EXPECT_EQ(sent[1].header(PXGenericRequest::kIdempotencyKeyHeader),
            sent[0].header(PXGenericRequest::kIdempotencyKeyHeader));
}

TEST_F(TollanEndToEndTest, PushThroughTheLocalSocketReachesTheRunningApp) {
  restart(Push::kLocalSocket);
  seedSignedInUser();
  launch();
  std::string error;
  ASSERT_TRUE(kit::LinuxPushService::send(env_.homePath(), R"({"id":61,"type":2015,"aps":{"alert":"认证结果"}})",
                                          &error))
      << error;
  ASSERT_TRUE(runUntilWithTime([&] { return !alerts().empty(); }));
  EXPECT_EQ(alertMessage(), std::string("认证结果") + PXMessageHandler::kOpenQuestion);
  ASSERT_TRUE(env_.runUntil([&] { return storedMessages() == 1; }));
}

TEST_F(TollanEndToEndTest, LostSignInShowsOneAlertThenSignIn) {
  seedSignedInUser();
  launch();
  std::vector<std::string> posted;
  kit::ObserverToken observer = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kUserMustLogin, [&](const kit::Notification& n) { posted.push_back(n.name); });

  // Two requests of the signed-in user meet the lost sign-in.
  server_.reply("common/active", Reply::envelope(6002, "token invalid"));
  server_.reply("messages", Reply::envelope(6002, "token invalid"));
  activate();
  PXMessageHandler::sharedInstance().pullMessageRequest();
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("messages") == 1 && !alerts().empty(); }));
  env_.runUntilIdle();
  EXPECT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alertMessage(), "登陆已失效，请重新登陆");
  EXPECT_EQ(PXLiteStorage::sharedInstance().user_id(), std::nullopt);
  EXPECT_EQ(PXLiteStorage::sharedInstance().token(), std::nullopt);

  ASSERT_TRUE(tapAlertButton(0));
  EXPECT_THAT(posted, ElementsAre(PXNotification::kUserMustLogin));
  EXPECT_TRUE(alerts().empty());
  // The home screen answers with the sign-in page.
  settle();
  EXPECT_EQ(firstPage(), "PXNavigationController > PXLoginViewController");
}


// A message prompt still up when the sign-in is lost: the way to sign-in
// takes it down with the home stack, so it never comes back over the sign-in
// page with a button that would open a screen on a stack that is gone.
TEST_F(TollanEndToEndTest, LeavingForSignInClearsTheAlertsQueuedOverHome) {
  seedSignedInUser();
  launch();
  ASSERT_NE(push_, nullptr);
  push_->deliverPayload(kit::Value{{"id", 61}, {"type", 2015}, {"aps", kit::Value{{"alert", "认证结果"}}}});
  env_.fastForwardBy(1s);
  ASSERT_EQ(alerts().size(), 1u);

  server_.reply("messages", Reply::envelope(6002, "token invalid"));
  PXMessageHandler::sharedInstance().pullMessageRequest();
  ASSERT_TRUE(env_.runUntil([&] { return alerts().size() == 2; }));
  EXPECT_EQ(alertMessage(), "登陆已失效，请重新登陆");
  ASSERT_TRUE(tapAlertButton(0));
  pass();
  EXPECT_EQ(firstPage(), "PXNavigationController > PXLoginViewController");
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(PXFastLaunchService::sharedInstance().homeNavi(), nullptr);
}

// The hooks the services call into and the screens other parts open by name
// are filled by the application's own wiring (what app/ installs), not only
// by the tests of each service.
TEST_F(TollanEndToEndTest, TheApplicationsWiringFillsEveryHookItsServicesCall) {
  seedSignedInUser();
  launch();
  EXPECT_TRUE(PXFastLaunchService::sharedInstance().clearAlertViews);
  const PXStartUpHooks& hooks = PXFastServiceManager::sharedInstance().hooks();
  const std::pair<const char*, bool> kStartUp[] = {
      {"setStatusBarStyle", bool(hooks.setStatusBarStyle)},
      {"setTranslucentNavigationBar", bool(hooks.setTranslucentNavigationBar)},
      {"setupXGPush", bool(hooks.setupXGPush)},
      {"restoreMoveContext", bool(hooks.restoreMoveContext)},
      {"createCommonRemoteService", bool(hooks.createCommonRemoteService)},
      {"createLogFile", bool(hooks.createLogFile)},
      {"swizzleMethods", bool(hooks.swizzleMethods)},
      {"setupLocationService", bool(hooks.setupLocationService)},
      {"setupRequest", bool(hooks.setupRequest)},
      {"setupMainDatabase", bool(hooks.setupMainDatabase)},
      {"setupConfigDatabase", bool(hooks.setupConfigDatabase)},
  };
  for (const auto& [name, set] : kStartUp) EXPECT_TRUE(set) << name;
  EXPECT_EQ(kit::Application::shared().statusBarStyle(), kit::StatusBarStyle::kLightContent);
  EXPECT_TRUE(PXMessageHandler::sharedInstance().notifyWillArrive);
  EXPECT_TRUE(PXMoveContextService::sharedInstance().autoQuitInBackground);
  // Given to the trip context as start-up restores it.
  EXPECT_TRUE(PXMoveContext::sharedInstance().onQuitUnknownTrip);
  EXPECT_TRUE(PXServiceXG::sharedInstance().isNeedShowNotificationAlert);
  EXPECT_NE(PXNewsShareService::current(), nullptr);
  // The sign-in alert's presenter answers for the home stack in the window.
  EXPECT_TRUE(PXSignInAlert::rootIsNavigationStack());

  std::vector<std::string> names;
  for (const PXHomeModule& module : PXHomeModule::defaultOrder()) names.push_back(module.screen);
  for (const char* name :
       {PXMessageScreen::kTrack, PXMessageScreen::kSendInvitation, PXMessageScreen::kWalkNight, PXMessageScreen::kCar,
        PXMessageScreen::kIdentityResult, PXMessageScreen::kMyIdentityRecognize, PXMessageScreen::kMessageCategory,
        PXMessageScreen::kMoveCarAndStatus, PXMessageScreen::kMyDriveLicense, PXMessageScreen::kAlarm,
        // Opened by name from home's menus, settings, the trips and the reports.
        "PXLoginViewController", "PXLaunchGuideRootController", "PXHomeViewController", "PXMessageBoxViewController",
        "PXCircleViewController", "PXSettingViewController", "PXModifyUserInfoViewController",
        "PXModifyBaseInfoViewController", "PXChangePhoneNumberViewController", "PXAboutUSViewController",
        "PXCarBindingBaseViewController", "PXInviteHolderViewController", "PXTrackListViewController",
        "PXReportListViewController", "PXReportCluesDetailViewController", "PXReportSupportClueViewController",
        "PXReportSearchViewController", "PXReportMyCluesViewController", "PXReportCityListViewController",
        "PXReportLevelFilterViewController"}) {
    names.emplace_back(name);
  }
  for (const std::string& name : names) EXPECT_TRUE(PXScreenRegistry::sharedInstance().hasScreen(name)) << name;
}


TEST_F(TollanReplayTest, ArchivesMadeOfflineAreReplayedOnceInLevelOrderAfterARestart) {
  seedSignedInUser();
  network_->setStatus(kit::NetworkStatus::kNotReachable);
  launch();

  // Refused for want of network, a profile change (level 2) and an upload
  // (level 10) no owner takes up are archived by their callers; the upload first.
  std::vector<std::unique_ptr<PXGenericRequest>> refused;
  const auto refuse = [&](std::unique_ptr<PXGenericRequest> request, int level) {
    PXGenericRequest* self = request.get();
    request->onError = [self, level](int code, const std::string&) {
      if (code == PXGenericRequest::kNoNetwork) PXFastServiceRequest::sharedInstance().cacheFailedRequest(*self, level);
    };
    refused.push_back(std::move(request));
    return self;
  };
  refuse(PXGenericRequest::create("ask/3/rec", PXParams{{"move_id", 3}}), 10)
      ->doUploadFile(kit::Value(kit::Value::Data{'A', 'M', 'R'}), "file");
  refuse(PXGenericRequest::create("user/3/profile", PXParams{{"lat", 30.25}}), 2)->doPost();
  env_.runUntilIdle();
  ASSERT_EQ(archives().size(), 2u) << ::testing::PrintToString(archives());
  refused.clear();

  restart();
  network_->setStatus(kit::NetworkStatus::kNotReachable);
  server_.reply("user/3/profile", Reply::envelope(0));
  server_.reply("ask/3/rec", Reply::envelope(0));
  launch();
  observePasses();
  EXPECT_TRUE(server_.requestsTo("user/3/profile").empty());

  network_->setStatus(kit::NetworkStatus::kReachableViaWiFi);
  const std::vector<std::string> sent = followPass();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(sent[0].starts_with("send 2_")) << sent[0];
  EXPECT_TRUE(sent[1].starts_with("send 10_")) << sent[1];
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("ask/3/rec") == 1; }));
  std::vector<std::string> order;
  for (const PXFakeAppServer::Request& r : server_.requests()) {
    if (r.path == "user/3/profile" || r.path == "ask/3/rec") order.push_back(r.path);
  }
  EXPECT_THAT(order, ElementsAre("user/3/profile", "ask/3/rec"));
  EXPECT_EQ(server_.lastRequest("user/3/profile").formValue("lat"), "30.25");
  EXPECT_TRUE(archives().empty());

  // Nothing is sent twice: the next activation finds no archive.
  activate();
  EXPECT_TRUE(followPass().empty());
  EXPECT_EQ(server_.requestCount("user/3/profile"), 1u);
  EXPECT_EQ(server_.requestCount("ask/3/rec"), 1u);
}

// With a steady network, an archive of an earlier run goes out at start-up,
// without waiting for a change of network or a return from the background.
TEST_F(TollanReplayTest, AnArchiveOfAnEarlierRunIsReplayedAtStartUp) {
  seedSignedInUser();
  launch();
  auto end = PXGenericRequest::create("move/3/end", PXParams{{"lat", 30.25}});
  end->setMethod(PXGenericRequest::kPost);
  ASSERT_TRUE(PXFastServiceRequest::sharedInstance().cacheFailedRequest(*end, 2));
  end.reset();

  restart();
  server_.reply("move/3/end", Reply::envelope(0));
  server_.stall("move/3/end");
  launch(/*waitForWorker=*/false);
  ASSERT_TRUE(runUntilWithTime([&] { return server_.requestCount("move/3/end") == 1; }));
  EXPECT_EQ(server_.lastRequest("move/3/end").formValue("lat"), "30.25");
  // Its record, now the outbox's, stays until the server's answer reaches it.
  EXPECT_EQ(archives().size(), 1u);
  server_.release("move/3/end");
  EXPECT_TRUE(env_.runUntil([&] {
    return PXOwedRequests::sharedInstance().pendingCount("move/3/end") == 0 && archives().empty();
  })) << ::testing::PrintToString(archives());
}

// An archived trip end whose replay meets a failing server stays archived
// and reaches the server on a later pass.
TEST_F(TollanReplayTest, AnArchivedTripEndOutlivesAFailingServer) {
  seedSignedInUser();
  launch();
  observePasses();
  for (const ServerFailure& c : serverFailures()) {
    SCOPED_TRACE(c.name);
    server_.clearRequests();
    auto end = PXGenericRequest::create("move/3/end", PXParams{{"lat", 30.25}});
    ASSERT_TRUE(PXFastServiceRequest::sharedInstance().cacheFailedRequest(*end, 2));
    if (c.stall) {
      server_.stall("move/3/end");
    } else {
      server_.reply("move/3/end", c.reply);
    }
    activate();
    EXPECT_EQ(followPass([&] {
                if (!c.stall) return;
                // The request's own time-out ends the replay.
                ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("move/3/end") == 1; }));
                env_.fastForwardBy(kit::seconds(PXGenericRequest::kDefaultTimeOut + 1));
              }).size(),
              1u);
    if (c.stall) server_.release("move/3/end");
    env_.runUntilIdle();
    ASSERT_EQ(archives().size(), 1u);
    EXPECT_TRUE(archives()[0].starts_with("7_")) << archives()[0];

    server_.reply("move/3/end", Reply::envelope(0));
    activate();
    EXPECT_EQ(followPass().size(), 1u);
    EXPECT_TRUE(archives().empty());
    EXPECT_EQ(server_.requestCount("move/3/end"), 2u);
  }
}

// The server fails the pull of missed messages in each way it can; the
// stored messages stay, and the app pulls again once the server is back.
TEST_F(TollanEndToEndTest, ServerFailuresLoseNothingAndTheAppKeepsWorking) {
  seedSignedInUser();
  server_.reply("common/active", Reply::envelope(0, "", kit::Value{{"message_count", 1}}));
  server_.reply("messages", Reply::envelope(0, "", kit::Value(kit::Value::Array{serverMessage(41, 2017, "车辆审核")})));
  launch();
  ASSERT_TRUE(env_.runUntil([&] { return storedMessages() == 1 && unacknowledged().empty(); }));

  int64_t nextId = 42;
  for (const ServerFailure& c : serverFailures()) {
    SCOPED_TRACE(c.name);
    const size_t pulls = server_.requestCount("messages");
    if (c.stall) {
      server_.stall("messages");
    } else {
      server_.reply("messages", c.reply);
    }
    activate();
    ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("messages") >= pulls + 1; }));
    if (c.stall) {
      env_.fastForwardBy(kit::seconds(PXGenericRequest::kDefaultTimeOut + 1));
      server_.release("messages");
    }
    // The failed pull has ended, so what is checked is what it left.
    ASSERT_TRUE(waitForReplies());
    env_.runUntilIdle();
    EXPECT_EQ(storedMessages(), nextId - 41);
    EXPECT_TRUE(alerts().empty()) << alertMessage();

    // Back to normal: the next activation stores and acknowledges the new message.
    server_.reply("messages",
                  Reply::envelope(0, "", kit::Value(kit::Value::Array{serverMessage(nextId, 2017, "新消息")})));
    activate();
    ASSERT_TRUE(env_.runUntil([&] { return storedMessages() == nextId - 40 && unacknowledged().empty(); }));
    ++nextId;
  }
}

// Home's car panel opens its car's violations, and the violations button the
// queried cars, each as the real screen asking the server.
TEST_F(TollanEndToEndTest, HomeOpensTheQueriedCarsAndItsCarsViolations) {
  seedSignedInUser();
  const kit::Value summary{{"vio_id", "7"},
                           {"hphm", "皖A12345"},
                           {"punish_count", 1},
                           {"punish_money", "200"},
                           {"punish_point", 6},
                           {"records", kit::Value::Array{kit::Value{{"time", 1431734400}, {"address", "长江西路"}}}}};
  server_.reply("v2/car/mycars", Reply::envelope(0, "", kit::Value::Array{kit::Value{{"vio_id", 7}, {"car_no", "皖A12345"}}}));
  server_.reply("violation/record/result", Reply::envelope(0, "", summary));
  server_.reply("violation/record/queryid", Reply::envelope(0, "", kit::Value::dictionary()));
  server_.reply("violation/user/status",
                Reply::envelope(0, "", kit::Value{{"desc", ""}, {"vios", kit::Value::Array{summary}}}));
  launch();
  PXHomeViewController* home = homeScreen();
  ASSERT_NE(home, nullptr);
  ASSERT_TRUE(env_.runUntil([&] { return home->carNumberLabel()->text() == "皖A12345"; }));

  home->checkViolationButtonClicked();
  pass();
  auto* violations = topOfHomeAs<PXVehicleDetailViewController>();
  ASSERT_NE(violations, nullptr);
  EXPECT_EQ(violations->title(), "皖A12345");
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("violation/record/result") >= 2 && !violations->isAsking(); }));
  EXPECT_THAT(server_.lastRequest("violation/record/queryid").form, ::testing::Contains(::testing::Pair("vio_id", "7")));
  EXPECT_EQ(violations->tableView()->numberOfRows(0), 1);
  PXFastLaunchService::sharedInstance().homeNavi()->navigationStack()->popScreen(false);
  settle();

  home->menuListButtonClicked(103);
  pass();
  auto* list = topOfHomeAs<PXVehicleListViewController>();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(env_.runUntil([&] { return list->request() && list->request()->isFinished(); }));
  EXPECT_EQ(list->tableView()->numberOfRows(0), 1);
}

TEST_F(TollanEndToEndTest, MoveCarMessagesOpenTheContainerOnceAndItsConversation) {
  server_.reply("user/status/shift",
                R"({"error":0,"message":"","data":{"times":3,"last":{"sid":"A","status":2}}})");
  server_.reply("v2/car/shift/status",
                R"({"error":0,"message":"","data":{"shift":{"sid":"A","car_no":"苏A12345","status":2,"desc":"d"},)"
                R"("talk":{"comments_new_count":0,"avatar":""}}})");
  server_.reply("car/shift/comments", R"({"error":0,"message":"","data":{"session_flag":1,"comments":[]}})");
  seedSignedInUser();
  launch();
  ASSERT_NE(push_, nullptr);
  const auto moveCarMessage = [](int id, int type) {
    return kit::Value{{"id", id}, {"type", type}, {"sid", "A"}, {"aps", kit::Value{{"alert", "挪车"}}}};
  };
  const auto answered = [&](PXMoveCarAndStatusViewController* container) {
    ASSERT_TRUE(env_.runUntil([&] {
      env_.runUntilIdle();
      PXMoveCarStatusViewController* status = container->statusVC();
      return container->request()->isFinished() && status && status->request() && status->request()->isFinished();
    }));
    pass();
  };

  // A status change opens the status page at once; its first poll asks for the full state.
  openFromNotificationCentre(moveCarMessage(81, 2018));
  auto* container = topOfHomeAs<PXMoveCarAndStatusViewController>();
  ASSERT_NE(container, nullptr);
  ASSERT_NE(container->statusVC(), nullptr);
  EXPECT_EQ(container->title(), "挪车详情");
  answered(container);
  // The message also asks the page to poll at once, which replaces its first
  // poll (which may or may not have reached the server): every poll up to the
  // first answer asks for the full state.
  const auto statusPolls = server_.requestsTo("v2/car/shift/status");
  ASSERT_FALSE(statusPolls.empty());
  for (const auto& poll : statusPolls) {
    EXPECT_EQ(poll.queryValue("sid"), "A");
    EXPECT_EQ(poll.queryValue("last_status"), "-1");
  }
  EXPECT_EQ(container->statusVC()->commentView(), nullptr);

  // With the container on top: a status change pushes nothing and the page polls at once.
  const size_t polls = server_.requestCount("v2/car/shift/status");
  openFromNotificationCentre(moveCarMessage(82, 2018));
  answered(container);
  EXPECT_EQ(homeStackSize(), 2u);
  EXPECT_GT(server_.requestCount("v2/car/shift/status"), polls);

  // A new reply opens the conversation in the container on top, not a second container.
  openFromNotificationCentre(moveCarMessage(83, 2021));
  pass(2s);
  EXPECT_EQ(homeStackSize(), 2u);
  EXPECT_NE(container->statusVC()->commentView(), nullptr);

  // From home, a new reply opens a container whose conversation opens after the first answer.
  PXFastLaunchService::sharedInstance().homeNavi()->navigationStack()->popScreen(false);
  pass();
  ASSERT_EQ(homeStackSize(), 1u);
  openFromNotificationCentre(moveCarMessage(84, 2021));
  container = topOfHomeAs<PXMoveCarAndStatusViewController>();
  ASSERT_NE(container, nullptr);
  EXPECT_TRUE(container->statusVC()->needShowCommentImmediately);
  answered(container);
  pass(2s);
  EXPECT_NE(container->statusVC()->commentView(), nullptr);
}

}  // namespace
