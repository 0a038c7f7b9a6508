// The application composed as app/ composes it, driven headlessly against
// the fake application server: the fixture every end-to-end test file uses.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/PXAppLifecycle.h"
#include "account/PXLoginViewController.h"
#include "account/PXModifyBaseInfoViewController.h"
#include "account/PXModifyUserInfoViewController.h"
#include "account/PXSettingViewController.h"
#include "app/PXAppScreens.h"
#include "core/location/PXMapPlaces.h"
#include "core/PXNotification.h"
#include "core/db/PXDBManager.h"
#include "core/launch/AppDelegate.h"
#include "core/launch/PXFastLaunchService.h"
#include "core/launch/PXFastServiceManager.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/messages/PXMessageHandler.h"
#include "core/messages/PXMessageScreen.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXFastServiceRequest.h"
#include "core/net/PXOwedRequests.h"
#include "core/net/PXGenericRequest.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/RunLoop.h"
#include "kit/base/UserDefaults.h"
#include "kit/base/WorkerQueue.h"
#include "kit/gui/AlertView.h"
#include "kit/gui/Screen.h"
#include "kit/linux/LinuxPushService.h"
#include "reports/PXAlarmEvidence.h"
#include "reports/PXAlarmViewController.h"
#include "reports/PXReportListViewController.h"
#include "kit/net/testing/FakeReachability.h"
#include "kit/services/testing/FakeAudioService.h"
#include "kit/services/OfflineMapComponent.h"
#include "kit/services/testing/FakeMapComponent.h"
#include "kit/services/testing/FakePushService.h"
#include "kit/services/testing/FakeSmsComposer.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/TestEnvironment.h"
#include "testsupport/PXFakeAppServer.h"
#include "testsupport/PXReplyFolder.h"
#include "ui/PXInterfaceKit.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/alerts/PXMaskAlertViewManager.h"
#include "ui/base/PXScreenWindowBridge.h"
#include "ui/base/PXViewControllerScreen.h"
#include "ui/guide/PXLaunchGuidePageController.h"
#include "ui/guide/PXLaunchGuideRootController.h"
#include "ui/home/PXHomeModule.h"
#include "ui/home/PXHomeViewController.h"
#include "ui/messages/PXMessageBoxViewController.h"
#include "ui/messages/PXMessageCategoryViewController.h"
#include "ui/base/PXPlaceholderViewController.h"
#include "movecar/PXMoveCarAndStatusViewController.h"
#include "travel/PXTrackListViewController.h"
#include "travel/PXTrackViewController.h"
#include "vehicles/PXVehicleDetailViewController.h"
#include "vehicles/PXVehicleListViewController.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Button.h"

namespace tollan_e2e {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using Reply = PXFakeAppServer::Reply;

inline constexpr char kUserId[] = "L1001";
inline constexpr char kToken[] = "session-abcTOKEN";
// The window's first page: home, or the sign-in page.
inline constexpr char kHomeRoot[] = "PXNavigationController > PXHomeViewController";
inline constexpr char kSignInRoot[] = "PXNavigationController > PXLoginViewController";

// A message as the server lists it in "messages".
inline kit::Value serverMessage(int64_t id, int type, const std::string& content) {
  return kit::Value{{"msg_id", id}, {"msg_type", type}, {"content", content}, {"user_id", kUserId}};
}

// The ways the server fails; a stalled one never answers until released.
struct ServerFailure {
  const char* name;
  Reply reply;
  bool stall;
};
inline const std::vector<ServerFailure>& serverFailures() {
  static const std::vector<ServerFailure> kFailures{
      {"stall", Reply::envelope(0), true},
      {"reset", Reply::reset(), false},
      {"not JSON", Reply::raw("<html>busy</html>", "text/html"), false},
      {"HTTP 500", Reply::raw("Internal Server Error", "text/plain", 500), false},
      {"truncated", Reply::truncated(R"({"error":0,"data":[{"msg_id":99,"msg_type":2017}]})"), false},
  };
  return kFailures;
}

class TollanEndToEndTest : public ::testing::Test {
 protected:
  enum class Push { kFake, kLocalSocket };
  // Choices a road makes for every start of the application.
  struct Platform {
    // The fake map component (map_) instead of the offline one: the test answers each search.
    bool fakeMap;
    // The offline map knowing the cities of config.db, as app/ installs it (else it knows none).
    bool cityMap = false;
  };

  TollanEndToEndTest() : TollanEndToEndTest(Platform{.fakeMap = false}) {}
  explicit TollanEndToEndTest(Platform platform) : platform_(platform) {
    installPlatform(Push::kFake);
    server_.reply("common/active", Reply::envelope(0, "", kit::Value::dictionary()));
    server_.reply("v2/common/pinit", Reply::envelope(0, "", kit::Value::dictionary()));
    server_.reply("common/ack", Reply::envelope(0));
    server_.reply("messages", Reply::envelope(0, "", kit::Value(kit::Value::Array{})));
  }
  ~TollanEndToEndTest() override {
    PXFastServiceRequest* queue = kit::AppContext::current().existingSingleton<PXFastServiceRequest>();
    if (queue) queue->setPassObserverForTesting(nullptr);
    screens_.reset();
    delegate_.reset();
    env_.runUntilIdle();
  }

  // What app/ installs before start-up, with the platform's fakes: the
  // network, push, the interface kit and the screen registry.
  void installPlatform(Push push) {
    kit::Screen::main().configure({320, 568}, 2);
    network_ = &kit::testing::FakeReachabilityProvider::install();
    if (push == Push::kFake) {
      push_ = &kit::testing::FakePushService::install();
      push_->setRegistered(true);  // notifications on: no reminder to turn them on
    } else {
      push_ = nullptr;
      kit::PushService::install(std::make_unique<kit::LinuxPushService>(env_.homePath()));
    }
    // Before the screens: services made with them keep the map component they found.
    map_ = platform_.fakeMap ? &kit::testing::FakeMapComponent::install() : nullptr;
    if (platform_.cityMap && !platform_.fakeMap) {
      kit::MapComponent::install(
          std::make_unique<kit::OfflineMapComponent>(&PXMapPlaces::cityCentres, &PXMapPlaces::deviceFixToMap));
    }
    PXLiteStorage::sharedInstance().setDomain_server(server_.baseUrl());
    PXInterfaceKit::install();
    PXRegisterAppScreens();
  }

  // Somebody who has seen the launch guide and home's tips, signed out.
  static void seedGuideSeen() {
    kit::UserDefaults::standard().setBool(PXFastLaunchService::kFirstLoadKey, true);
    kit::UserDefaults::standard().setBool(PXHomeViewController::kTipsKey, true);
  }
  // The same person, signed in.
  void seedSignedInUser() {
    seedGuideSeen();
    PXLiteStorage& store = PXLiteStorage::sharedInstance();
    store.setUser_id(kUserId);
    store.setToken(kToken);
    store.synchronize();
  }

  // The demo's canned replies (resources/demo) on the fake server; a fatal
  // failure when one does not load (call with ASSERT_NO_FATAL_FAILURE).
  void loadDemoReplies() {
    std::string error;
    ASSERT_TRUE(PXReplyFolder::load(server_, TOLLAN_DEMO_REPLIES, &error)) << error;
  }

  // The program's start-up, up to the first activation, and the lazy
  // services finished (they run on the worker queue). `waitForWorker` false:
  // a replay pass of archives seeded for the launch runs there, waiting for
  // virtual time; the caller moves it.
  void launch(bool waitForWorker = true) {
    delegate_ = std::make_unique<AppDelegate>();
    PXAppLaunch(*delegate_);
    settle();
    screens_ = std::make_unique<PXScreenWindowBridge>(*delegate_->window());
    settle();
    if (!waitForWorker) return;
    // The lazy start runs on the worker queue: the databases are there after it.
    kit::WorkerQueue::shared().waitUntilIdle();
    env_.runUntilIdle();
  }
  // Not waiting for the worker queue: a replay pass there waits for virtual time.
  void activate() {
    PXAppBecomeActive(*delegate_, /*fromBackground=*/true);
    settle();
  }
  // Runs what is due and shows the start-up window's root, as the desktop
  // window does before it draws; the shown screen then loads and appears.
  void settle() {
    env_.runUntilIdle();
    if (!screens_) return;
    screens_->update();
    env_.runUntilIdle();
  }
  // Moves virtual time (the animations) on and shows what is due.
  void pass(kit::TimeDelta time = 1s) {
    env_.fastForwardBy(time);
    settle();
  }
  void enterBackground() {
    PXAppEnterBackground(*delegate_);
    env_.runUntilIdle();
  }
  // The process ends and starts again on the same home folder.
  void restart(Push push = Push::kFake) {
    kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kWillTerminate);
    kill(push);
  }
  // The process is killed (no orderly end) and starts again on the same home folder.
  void kill(Push push = Push::kFake) {
    screens_.reset();
    delegate_.reset();
    env_.restartContext();
    env_.runUntilIdle();
    installPlatform(push);
  }

  std::string firstPage() const {
    PXWindow* window = delegate_ ? delegate_->window() : nullptr;
    return window && window->rootViewController() ? window->rootViewController()->describe() : "";
  }
  // The screen on top of the home stack, by name.
  std::string topOfHome() const {
    PXScreen* home = PXFastLaunchService::sharedInstance().homeNavi();
    if (!home || !home->navigationStack()) return "";
    return home->navigationStack()->topScreen()->screenName();
  }

  // The sign-in page when the window shows the sign-in stack.
  PXLoginViewController* loginScreen() const {
    auto* stack = delegate_ ? dynamic_cast<PXViewControllerScreen*>(delegate_->window()->rootViewController()) : nullptr;
    auto* navigation = stack ? dynamic_cast<kit::NavigationController*>(stack->controller()) : nullptr;
    return navigation ? dynamic_cast<PXLoginViewController*>(navigation->rootViewController()) : nullptr;
  }

  // The server's answer to a sign-in as `uid`.
  static Reply userReply(const std::string& uid, const std::string& token, const std::string& phone) {
    return Reply::envelope(0, "", kit::Value{{"uid", uid}, {"token", token}, {"user_name", "李雷"},
                                             {"user_phone", phone}, {"gender", 1}});
  }

  // Types the number on the real sign-in page, asks for a code, types it and
  // signs in; returns once the server has answered.
  void signInOnThePage(const std::string& phone, const std::string& code) {
    PXLoginViewController* login = loginScreen();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(kit::testing::typeText(login->phoneTextField(), phone));
    settle();
    const size_t codes = server_.requestCount("common/smscode");
    ASSERT_TRUE(kit::testing::tap(login->verifyButton()));
    ASSERT_TRUE(env_.runUntil([&] { return login->passwordTextField()->isFirstResponder(); }));
    EXPECT_EQ(server_.requestCount("common/smscode"), codes + 1);
    // The code button counts down while the code is typed.
    const std::string counted = login->verifyButton()->currentTitle();
    env_.fastForwardBy(1s);
    EXPECT_TRUE(counted.ends_with("秒")) << counted;
    EXPECT_NE(login->verifyButton()->currentTitle(), counted);
    EXPECT_FALSE(login->verifyButton()->isEnabled());
    ASSERT_TRUE(kit::testing::typeText(code));
    settle();
    const size_t signIns = server_.requestCount("v2/user/login");
    ASSERT_TRUE(kit::testing::tap(login->loginButton()));
    ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("v2/user/login") == signIns + 1; }));
    EXPECT_EQ(server_.lastRequest("v2/user/login").formValue("phone_number"), phone);
    EXPECT_EQ(server_.lastRequest("v2/user/login").formValue("code"), code);
  }
  // Whether the window comes to show `page` first (kHomeRoot, kSignInRoot).
  bool reachesFirstPage(const std::string& page) {
    return env_.runUntil([&] {
      settle();
      return firstPage() == page;
    });
  }

  kit::NavigationController* homeNavigation() const {
    auto* stack = dynamic_cast<PXViewControllerScreen*>(PXFastLaunchService::sharedInstance().homeNavi());
    return stack ? dynamic_cast<kit::NavigationController*>(stack->controller()) : nullptr;
  }
  PXHomeViewController* homeScreen() const {
    kit::NavigationController* navigation = homeNavigation();
    return navigation ? dynamic_cast<PXHomeViewController*>(navigation->rootViewController()) : nullptr;
  }
  // Home's button that opens the module with `tag` (or `name`): one of the
  // six, else the hot one; null when home shows none.
  kit::Button* homeButton(int tag) const {
    PXHomeViewController* home = homeScreen();
    if (!home) return nullptr;
    for (int i = 1; i <= 6; ++i) {
      if (home->button(i) && home->button(i)->tag() == tag) return home->button(i);
    }
    return home->hotButton() && home->hotButton()->tag() == tag ? home->hotButton() : nullptr;
  }
  kit::Button* homeButton(const char* name) const {
    const PXHomeModule* module = PXHomeModule::withName(name);
    return module ? homeButton(module->tag) : nullptr;
  }
  // The controller on top of the home stack, as T.
  template <typename T>
  T* topOfHomeAs() const {
    kit::NavigationController* navigation = homeNavigation();
    return navigation ? dynamic_cast<T*>(navigation->topViewController()) : nullptr;
  }
  // A signed-in person who has seen the alarm's first hint, a recorder with
  // a microphone or without, and the composer the alarm's sheet will use.
  kit::testing::FakeSmsComposer& readyForAnAlarm(bool microphone = true) {
    kit::testing::FakeAudioService::install().setHasInputDevice(microphone);
    kit::testing::FakeSmsComposer& sms = kit::testing::FakeSmsComposer::install();
    seedSignedInUser();
    kit::UserDefaults::standard().setBool(PXAlarmViewController::kFirstHintKey, true);
    return sms;
  }
  // From home's alarm button to the press of "发送" in `sms`'s sheet: the
  // alarm screen, or null (with a failure) when a step could not be taken.
  PXAlarmViewController* pressSendFromHome(kit::testing::FakeSmsComposer& sms) {
    if (!tapAndSettle(homeButton(107), 300ms)) {
      ADD_FAILURE() << "home's alarm button";
      return nullptr;
    }
    auto* alarm = topOfHomeAs<PXAlarmViewController>();
    if (!alarm || !kit::testing::tap(alarm->alarmButton())) {
      ADD_FAILURE() << "the alarm screen's button";
      return nullptr;
    }
    env_.fastForwardBy(300ms);
    if (!sms.pressSend()) {
      ADD_FAILURE() << "发送 in the message sheet";
      return nullptr;
    }
    return alarm;
  }
  size_t homeStackSize() const {
    kit::NavigationController* navigation = homeNavigation();
    return navigation ? navigation->viewControllers().size() : 0;
  }
  // "个人基本信息" on home, `name` typed and submitted.
  void submitNickname(const std::string& name) {
    homeNavigation()->pushViewController(kit::ViewController::create<PXModifyBaseInfoViewController>(), false);
    pass();
    auto* profile = topOfHomeAs<PXModifyBaseInfoViewController>();
    ASSERT_NE(profile, nullptr);
    profile->nickNameTextField()->setText(name);
    ASSERT_TRUE(kit::testing::tap(profile->confirmButton()));
  }
  // Home's left button: the account screen.
  PXModifyUserInfoViewController* openAccount() {
    PXHomeViewController* home = homeScreen();
    if (!home) return nullptr;
    EXPECT_TRUE(kit::testing::tap(home->navigationItem().leftBarButtonItem()->customView()));
    pass();

    return topOfHomeAs<PXModifyUserInfoViewController>();
  }
  static kit::Button* entry(PXModifyUserInfoViewController& account, const std::string& title) {
    for (kit::Button* button : account.entryButtons()) {
      if (button->name() == title) return button;
    }
    return nullptr;
  }
  PXSettingViewController* openSettings() {
    PXModifyUserInfoViewController* account = openAccount();
    if (!account || !kit::testing::tap(entry(*account, "设置"))) return nullptr;
    pass();
    return topOfHomeAs<PXSettingViewController>();
  }
  // The newest action sheet's destructive button.
  void confirmSheet() {
    std::vector<kit::SystemSheet*> sheets = kit::SystemSheet::visibleSheets();
    ASSERT_FALSE(sheets.empty());
    auto* sheet = dynamic_cast<kit::ActionSheet*>(sheets.back());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(kit::testing::tap(sheet->buttonAtIndex(sheet->destructiveButtonIndex())));
    settle();
  }
  // The signed-in person logs out in the settings, and the person `uid`
  // signs in next on the real page with `phone`, the server giving `token`.
  void handOverTo(const std::string& uid, const std::string& token, const std::string& phone) {
    server_.reply("user/logout", Reply::envelope(0));
    server_.reply("common/smscode", Reply::envelope(0));
    server_.reply("v2/user/login", userReply(uid, token, phone));
    PXSettingViewController* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(kit::testing::tap(settings->logoutButton()));
    ASSERT_NO_FATAL_FAILURE(confirmSheet());
    ASSERT_TRUE(reachesFirstPage(kSignInRoot));
    ASSERT_NO_FATAL_FAILURE(signInOnThePage(phone, "1234"));
    ASSERT_TRUE(reachesFirstPage(kHomeRoot));
    ASSERT_EQ(PXLiteStorage::sharedInstance().user_id(), uid);
  }
  // The "signed in elsewhere" push (message `id`) for the sign-in whose token
  // ends with `tokenTail`, as it arrives.
  void pushSignedInElsewhere(int64_t id, const std::string& tokenTail) {
    push_->deliverPayload(kit::Value{
        {"id", id}, {"type", -10}, {"token", tokenTail}, {"aps", kit::Value{{"alert", "您的账号在别处登录"}}}});
  }
  // The same, answered with 确定: the sign-in page follows.
  void signedInElsewhere(int64_t id, const std::string& tokenTail) {
    pushSignedInElsewhere(id, tokenTail);
    ASSERT_TRUE(runUntilWithTime([&] { return !alerts().empty(); }));
    ASSERT_TRUE(tapAlertButton(0));
    ASSERT_TRUE(reachesFirstPage(kSignInRoot));
  }
  // The person leaves the alarm screen (and whatever lies between it and home).
  void leaveTheAlarm() {
    homeNavigation()->popToRootViewController(false);
    settle();
  }
  // While the alarm's sheet holds the message just sent in `sms`, the phone
  // hears its raiser is signed in elsewhere (message `id`, for the sign-in
  // whose token ends with `tokenTail`): nothing shows over the sheet. The
  // message goes, the person leaves the alarm, and only then the prompt
  // shows; 确定 brings the sign-in page.
  void signedInElsewhereDuringTheAlarm(int64_t id, const std::string& tokenTail, kit::testing::FakeSmsComposer& sms,
                                       kit::MessageDelivery delivery = kit::MessageDelivery::kSent) {
    pushSignedInElsewhere(id, tokenTail);
    pass();
    ASSERT_EQ(PXMaskAlertViewManager::sharedInstance().shownAlertView(), nullptr) << "a prompt over the alarm's sheet";
    ASSERT_TRUE(sms.finish(kit::MessageComposeResult::kSent, delivery));
    leaveTheAlarm();
    ASSERT_TRUE(runUntilWithTime([&] { return PXMaskAlertViewManager::sharedInstance().shownAlertView() != nullptr; }));
    ASSERT_EQ(alertMessage(), "您的账号在别处登录");
    ASSERT_TRUE(tapAlertButton(0));
    ASSERT_TRUE(reachesFirstPage(kSignInRoot));
  }
  // From home, 发送 in `sms`'s sheet while the server holds the alarm; the
  // phone then hears its raiser is signed in elsewhere, and the server,
  // released, refuses the alarm as sent with the replaced token (6002): the
  // alert that it is kept for their next sign-in is left on screen.
  void raiseAnAlarmRefusedForASignInReplacedElsewhere(kit::testing::FakeSmsComposer& sms) {
    server_.stall("alarm");
    ASSERT_NE(pressSendFromHome(sms), nullptr);
    ASSERT_NO_FATAL_FAILURE(signedInElsewhereDuringTheAlarm(91, "abcTOKEN", sms));
    ASSERT_TRUE(env_.runUntil([&] { return server_.heldRequests() == 1; }));
    server_.replyBy("alarm", [](const PXFakeAppServer::Request& request) {
      return request.header("token") == kToken ? Reply::envelope(6002, "登录已失效") : Reply::envelope(0);
    });
    server_.release("alarm");
    ASSERT_TRUE(env_.runUntil([&] { return alertMessage() == PXAlarmEvidence::kKeptForSignInText; }));
  }
  // A payload the user opens from the notification centre while the app is behind.
  void openFromNotificationCentre(const kit::Value& payload) {
    enterBackground();
    push_->deliverPayload(payload);
    activate();
    pass();
  }

  // Taps `view` hit-tested and lets `wait` of virtual time pass; false when
  // the tap reached nothing.
  bool tapAndSettle(kit::View* view, kit::TimeDelta wait = 1s) {
    const bool reached = kit::testing::tap(view);
    pass(wait);
    return reached;
  }
  // Home's quick alarm, then its wanted persons' list: the list returned as
  // it opens (perhaps still loading), or null with a failure recorded.
  PXReportListViewController* openWantedList() {
    if (!tapAndSettle(homeButton("快速报警"))) {
      ADD_FAILURE() << "home shows no quick alarm";
      return nullptr;
    }
    auto* alarm = topOfHomeAs<PXAlarmViewController>();
    if (!alarm || !tapAndSettle(alarm->reportButton())) {
      ADD_FAILURE() << "the alarm screen did not open its wanted list";
      return nullptr;
    }
    auto* list = topOfHomeAs<PXReportListViewController>();
    if (!list) ADD_FAILURE() << "no wanted list on top of home";
    return list;
  }

  // The friends' trips list on top of home, once it has loaded: its first
  // trip opened, and that trip's track returned.
  PXTrackViewController* openFirstListedTrack() {
    auto* list = topOfHomeAs<PXTrackListViewController>();
    if (!list) {
      ADD_FAILURE() << "no trips list on top of home";
      return nullptr;
    }
    if (!runUntilWithTime([&] { return list->trackInfos() && !list->trackInfos()->empty(); })) {
      ADD_FAILURE() << "the trips list stayed empty";
      return nullptr;
    }
    list->didSelectRow(*list->tableView(), {0, 1});
    settle();
    return topOfHomeAs<PXTrackViewController>();
  }

  std::vector<PXMaskAlertView*> alerts() const { return PXMaskAlertViewManager::sharedInstance().alertViews(); }
  std::string alertMessage() const {
    PXMaskAlertView* top = PXMaskAlertViewManager::sharedInstance().topAlertView();
    return top ? top->message() : "";
  }
  // Taps button `index` (0 = cancel) of the newest alert, hit-tested.
  bool tapAlertButton(int index) {
    PXMaskAlertView* top = PXMaskAlertViewManager::sharedInstance().topAlertView();
    if (!top || index < 0 || index >= static_cast<int>(top->buttons().size())) return false;
    const bool reached = kit::testing::tap(top->buttons()[static_cast<size_t>(index)]);
    settle();
    return reached;
  }

  PXDBManager& db() { return PXDBManager::sharedInstance(); }
  int64_t storedMessages() { return db().count("select count(1) from app_messages"); }
  std::vector<int64_t> unacknowledged() { return PXMessageHandler::sharedInstance().queryUnacknowledgedMessageIds(); }

  // Runs the loop, moving virtual time in steps of `step`, until `done` holds
  // (for work that waits on both other threads and main-loop timers).
  // Time moves on even when no other thread posts anything, since another
  // thread may itself be waiting for virtual time; each step waits for the
  // replies on their way first (as every move of virtual time does).
  bool runUntilWithTime(const std::function<bool()>& done, kit::TimeDelta step = 100ms) {
    const auto until = std::chrono::steady_clock::now() + kGuard;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      env_.fastForwardBy(step);
      env_.runUntil(done, 5ms);
    }
    return true;
  }
  // Runs the loop (virtual time standing still) until every request in flight
  // is answered, but for those a server holds on purpose.
  bool waitForReplies() { return env_.waitForReplies(); }
  // Only against a hang: a passing test never waits this long.
  static constexpr std::chrono::seconds kGuard{30};

  kit::testing::TestEnvironment env_;  // First: made first, destroyed last.
  PXFakeAppServer server_;
  kit::testing::FakeReachabilityProvider* network_ = nullptr;
  kit::testing::FakePushService* push_ = nullptr;
  Platform platform_;
  kit::testing::FakeMapComponent* map_ = nullptr;  // with Platform::fakeMap
  std::unique_ptr<AppDelegate> delegate_;
  std::unique_ptr<PXScreenWindowBridge> screens_;  // Follows the delegate's window: goes first.
};

// Follows the retry queue's passes, moving virtual time through their waits.
class TollanReplayTest : public TollanEndToEndTest {
 protected:
  using TollanEndToEndTest::TollanEndToEndTest;
  void observePasses() {
    PXFastServiceRequest::sharedInstance().setPassObserverForTesting([this](const std::string& event) {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
      kit::RunLoop::postToMainFromAnyThread([] {});  // wakes the waiting loop
    });
  }
  // Runs until a pass ends, moving virtual time through each wait; returns the files it sent.
  // `onSend` runs as each send starts.
  std::vector<std::string> followPass(const std::function<void()>& onSend = {}) {
    std::vector<std::string> sent;
    for (;;) {
      std::string event;
      const bool arrived = env_.runUntil([&] {
        std::lock_guard lock(mutex_);
        if (events_.empty()) return false;
        event = events_.front();
        events_.erase(events_.begin());
        return true;
      });
      if (!arrived) {
        ADD_FAILURE() << "the pass reported nothing";
        return sent;
      }
      if (event == "end") return sent;
      if (event.starts_with("wait ")) {
        env_.fastForwardBy(kit::seconds(std::stoi(event.substr(5))));
      } else {
        sent.push_back(event);
        if (onSend) onSend();
      }
    }
  }
  // What is kept to be sent again: the retry queue's archives and the outbox's records.
  std::vector<std::string> archives() {
    std::vector<std::string> names;
    for (const std::string& folder :
         {PXFastServiceRequest::sharedInstance().cacheDirectoryName(), PXOwedRequests::sharedInstance().folder()}) {
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".110") names.push_back(entry.path().filename().string());
      }
    }
    return names;
  }

  std::mutex mutex_;
  std::vector<std::string> events_;
};

}  // namespace tollan_e2e
