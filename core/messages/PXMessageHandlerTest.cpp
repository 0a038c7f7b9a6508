#include "core/messages/PXMessageHandler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/PXNotification.h"
#include "core/db/PXDBManager.h"
#include "core/launch/PXFastLaunchService.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/launch/PXWindow.h"
#include "core/messages/PXMessageScreen.h"
#include "core/move/PXMoveContext.h"
#include "core/storage/PXLiteStorage.h"
#include "core/system/PXAlarmGate.h"
#include "kit/base/Json.h"
#include "testsupport/PXRequestTest.h"

namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the feature screens were asked, as "<screen>.<call>".
struct ScreenLog {
  std::vector<std::string> calls;
  bool recording = false;
};

class RecordingScreen final : public PXScreen, public PXMessageScreen {
 public:
  RecordingScreen(std::string name, kit::Value options, std::shared_ptr<ScreenLog> log)
      : name_(std::move(name)), options_(std::move(options)), log_(std::move(log)) {}

  std::string screenName() const override { return name_; }
  const kit::Value& options() const { return options_; }

  std::string moveId() const override { return options_["moveId"].stringValue(); }
  void refreshByPushMessage() override { record("refreshByPushMessage"); }
  void setMessageData(const PXPushMessage& message) override {
    record("setMessageData " + std::to_string(message.msg_id));
  }
  void refreshView() override { record("refreshView"); }
  void showMoveCarCommentWhenNoti() override { record("showMoveCarCommentWhenNoti"); }
  void notifyStartRecord(int64_t msgId) override { record("notifyStartRecord " + std::to_string(msgId)); }
  bool isRecording() const override { return log_->recording; }
  void setCategoryMessage(const PXPushMessage& message) override {
    record("setCategoryMessage " + std::to_string(message.category));
  }
  void refreshData() override { record("refreshData"); }

 private:
  void record(const std::string& call) { log_->calls.push_back(name_ + "." + call); }

  std::string name_;
  kit::Value options_;
  std::shared_ptr<ScreenLog> log_;
};

// A home stack of recording screens, a signed-in user with a running walking
// trip 7, the message database, and the server acknowledging everything.
class PXMessageHandlerTest : public PXRequestTest {
 protected:
  PXMessageHandlerTest() {
    PXDBManager::sharedInstance().setupDatabase();
    PXLiteStorage& store = PXLiteStorage::sharedInstance();
    store.setUser_id("L1001");
    store.setToken("session-abcTOKEN");
    PXMoveContext::sharedInstance().setMove_id(7);
    PXMoveContext::sharedInstance().setType(1);
    server().reply("common/ack", PXFakeAppServer::Reply::envelope(0));

    PXScreenRegistry& registry = PXScreenRegistry::sharedInstance();
    for (const char* name :
         {PXMessageScreen::kTrack, PXMessageScreen::kSendInvitation, PXMessageScreen::kWalkNight,
          PXMessageScreen::kCar, PXMessageScreen::kIdentityResult, PXMessageScreen::kMyIdentityRecognize,
          PXMessageScreen::kMessageCategory, PXMessageScreen::kMoveCarAndStatus, PXMessageScreen::kMyDriveLicense,
          PXMessageScreen::kAlarm}) {
      registry.registerScreen(name, [this, name](const kit::Value& options) {
        return std::make_unique<RecordingScreen>(name, options, log_);
      });
    }
    PXFastLaunchService::sharedInstance().setWindow(&window_);
    PXFastLaunchService::sharedInstance().initHomePage();

    handler().playVibration = [this] { ++vibrations_; };
    for (const char* name : {PXNotification::kNewMessage, PXNotification::kNewTrack, PXNotification::kTrackOver,
                             PXNotification::kTrackChange, PXNotification::kIdAuthSuccess,
                             PXNotification::kMoveCarStatusRefresh, PXNotification::kCarVerifyResult,
                             PXNotification::kMoveCarComment, PXNotification::kUserMustLogin}) {
      observers_.push_back(kit::NotificationCenter::defaultCenter().addObserver(
          name, [this](const kit::Notification& n) { posted_.push_back(describe(n)); }));
    }
  }

  static std::string describe(const kit::Notification& n) {
    std::string text = n.name;
    if (!n.userInfo.isNull()) text += " " + kit::Json::write(n.userInfo);
    if (!n.object.isNull()) text += " object " + kit::Json::write(n.object);
    return text;
  }

  PXMessageHandler& handler() { return PXMessageHandler::sharedInstance(); }
  PXPlaceholderNavigationController& stack() {
    return *static_cast<PXPlaceholderNavigationController*>(PXFastLaunchService::sharedInstance().homeNavi());
  }
  std::string topName() { return stack().topScreen()->screenName(); }
  const RecordingScreen& top() { return *dynamic_cast<const RecordingScreen*>(stack().topScreen()); }
  void openOnTop(const std::string& name, kit::Value options = kit::Value()) {
    stack().pushScreen(std::make_unique<RecordingScreen>(name, std::move(options), log_), false);
  }

  // A payload as the push service sends it.
  static kit::Value payload(int64_t id, int type, kit::Dictionary extra = {}) {
    kit::Value p{{"id", id}, {"type", type}, {"mid", 7}, {"eid", 70}, {"oid", 11}, {"tid", 12},
                 {"aps", kit::Value{{"alert", "内容"}}}};
    for (const auto& [key, value] : extra) p.set(key, value);
    return p;
  }
  void dispatch(const kit::Value& p, bool fromClick) {
    handler().dispatchMessage(p, fromClick);
    env().runUntilIdle();
  }
  void waitForAcks(size_t n) {
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount("common/ack") >= n; }));
  }
  std::vector<std::string> ackedIds() {
    std::vector<std::string> ids;
    for (const auto& r : server().requestsTo("common/ack")) ids.push_back(r.formValue("msg_ids"));
    return ids;
  }
  // "read" or "unread" for a stored message, "absent" otherwise.
  std::string row(int64_t msgId) {
    std::optional<std::string> read =
        PXDBManager::sharedInstance().queryText("select is_read from app_messages where msg_id=?", {msgId});
    return !read ? "absent" : *read == "1" ? "read" : "unread";
  }

  // The sign-in ends and `uid` signs in.
  void signIn(const std::string& uid) {
    PXLiteStorage& store = PXLiteStorage::sharedInstance();
    store.endSignIn();
    store.setToken("session-" + uid);
    store.setUser_id(uid);
  }
  // An activation's answer: what waited for the alarm comes then.
  void activationAnswered() {
    kit::NotificationCenter::defaultCenter().post(PXNotification::kGetLatestMoveId, kit::Value::dictionary());
    env().runUntilIdle();
  }
  // The words of every prompt shown, oldest first.
  std::vector<std::string> prompted() {
    std::vector<std::string> shown;
    for (const PXModalAlertRequest& prompt : modalAlerts()) shown.push_back(prompt.message);
    return shown;
  }
  void answerPrompt(size_t n, int index) {
    pressModalAlertButton(n, index);
    env().runUntilIdle();
  }
  int64_t heldRows() { return PXDBManager::sharedInstance().count("select count(1) from app_alarm_held_messages"); }

  ~PXMessageHandlerTest() override { PXFastLaunchService::sharedInstance().setWindow(nullptr); }

  PXWindow window_;
  std::shared_ptr<ScreenLog> log_ = std::make_shared<ScreenLog>();
  int vibrations_ = 0;
  std::vector<std::string> posted_;
  std::vector<kit::ObserverToken> observers_;
};

// One row of the dispatch table: what a message of the type does.
struct TypeCase {
  const char* name;  // letters only: part of the test name
  int type;
  bool saved;
  bool readOnArrival;
  const char* posted;  // on arrival; "" for none
  const char* opens;   // the screen a click opens; "" for none
  // In the foreground with home on top: "view" / "record" / "close" (the
  // prompt), "announce" (vibration and "NEW_MESSAGE"), "quiet" (nothing).
  const char* foreground;
};

const TypeCase kTypeCases[] = {
    {"TripStarted", 1, true, true, "NEW_TRACK {\"move_id\":7}", PXMessageScreen::kTrack, "view"},
    {"TripEnded", 100, true, true, "TRACK_OVER {\"move_id\":7}", PXMessageScreen::kTrack, "view"},
    {"TripChanged", -5, true, true, "TRACK_CHANGE {\"move_id\":7}", PXMessageScreen::kTrack, "view"},
    {"Notice", -9, true, true, "", "", "close"},
    {"KickedWithForeignToken", -10, false, true, "", "", "quiet"},
    {"Invitation300", 300, true, false, "", "", "announce"},
    {"GuardianInvitation", 301, true, false, "", PXMessageScreen::kSendInvitation, "announce"},
    {"TargetInvitation", 306, true, false, "", PXMessageScreen::kSendInvitation, "announce"},
    {"RecordingRequest", 901, false, true, "", PXMessageScreen::kWalkNight, "record"},
    {"RunningTrip", 902, false, true, "", PXMessageScreen::kWalkNight, "view"},
    {"WillArrive", 1001, false, true, "", "", "quiet"},
    {"TripReminder", 1003, false, true, "", PXMessageScreen::kWalkNight, "view"},
    {"IdentityResult", 2015, true, true, "", PXMessageScreen::kIdentityResult, "view"},
    {"IdentityAuthenticated", 2016, true, false, "ID_AUTH_SUCCESS", PXMessageScreen::kMyIdentityRecognize,
     "announce"},
    {"Category2017", 2017, true, false, "", PXMessageScreen::kMessageCategory, "announce"},
    {"MoveCarStatus", 2018, true, false, "MOVE_CAR_STATUS_REFRESH", PXMessageScreen::kMoveCarAndStatus, "announce"},
    {"CarVerified", 2019, true, false, "CAR_VERIFY_RESULT object 3", PXMessageScreen::kMessageCategory, "announce"},
    {"Type2020", 2020, false, true, "", "", "quiet"},
    {"MoveCarComment", 2021, true, false, "MOVE_CAR_COMMENT", PXMessageScreen::kMoveCarAndStatus, "announce"},
    {"DrivingLicence", 2022, true, false, "", PXMessageScreen::kMyDriveLicense, "announce"},
    {"UnknownType", 9999, false, true, "", "", "quiet"},
};

class PXMessageTypeTest : public PXMessageHandlerTest, public ::testing::WithParamInterface<TypeCase> {
 protected:
  kit::Value typePayload() {
    return payload(500, GetParam().type, {{"status", 3}, {"token", "otherTOKEN"}});
  }
  std::vector<std::string> expectedPosted(bool withNewMessage) {
    std::vector<std::string> posted;
    if (*GetParam().posted) posted.push_back(GetParam().posted);
    if (withNewMessage) posted.insert(posted.begin(), "NEW_MESSAGE");
    return posted;
  }
};

TEST_P(PXMessageTypeTest, OpenedFromTheNotificationCentre) {
  const TypeCase& c = GetParam();
  dispatch(typePayload(), /*fromClick=*/true);
  waitForAcks(1);
  EXPECT_THAT(ackedIds(), ElementsAre("500"));
  EXPECT_EQ(row(500), c.saved ? "read" : "absent");
  EXPECT_EQ(vibrations_, 0);
  EXPECT_THAT(modalAlerts(), IsEmpty());
  const bool opensCategory = c.type == 2017 || c.type == 2019;
  EXPECT_EQ(posted_, expectedPosted(opensCategory));
  if (*c.opens) {
    EXPECT_EQ(topName(), c.opens);
  } else {
    EXPECT_EQ(topName(), PXScreenRegistry::kHome);
  }
}

TEST_P(PXMessageTypeTest, ArrivingInTheForeground) {
  const TypeCase& c = GetParam();
  dispatch(typePayload(), /*fromClick=*/false);
  waitForAcks(1);
  EXPECT_EQ(row(500), !c.saved ? "absent" : c.readOnArrival ? "read" : "unread");
  const std::string foreground = c.foreground;
  EXPECT_EQ(posted_, expectedPosted(foreground == "announce"));
  EXPECT_EQ(vibrations_, foreground == "quiet" ? 0 : 1);
  EXPECT_EQ(topName(), PXScreenRegistry::kHome);  // nothing opens by itself
  if (foreground == "announce" || foreground == "quiet") {
    EXPECT_THAT(modalAlerts(), IsEmpty());
    return;
  }
  ASSERT_EQ(modalAlerts().size(), 1u);
  const PXModalAlertRequest& alert = modalAlerts()[0];
  EXPECT_EQ(alert.title, "");
  if (foreground == "close") {
    EXPECT_EQ(alert.message, "内容");
    EXPECT_THAT(alert.buttons, ElementsAre("关闭"));
    return;
  }
  EXPECT_EQ(alert.message, foreground == "record" ? "内容\n\n是否允许录音？" : "内容\n\n是否现在前往查看？");
  EXPECT_THAT(alert.buttons, ElementsAre("取消", foreground == "record" ? "允许" : "查看"));
  // "取消" opens nothing; on the next such message the second button opens
  // what a click would have opened.
  pressModalAlertButton(0, 0);
  env().runUntilIdle();
  EXPECT_EQ(topName(), PXScreenRegistry::kHome);
  dispatch(payload(501, c.type), false);
  ASSERT_EQ(modalAlerts().size(), 2u);
  pressModalAlertButton(1, 1);
  env().runUntilIdle();
  EXPECT_EQ(topName(), c.opens);
}

// The same message, in the foreground and opened from the notification
// centre, while the alarm screen or its sheet is open: acknowledged at once,
// nothing shown and nothing opened over the alarm (only a prompt that waits
// for it on the alert stack); once the alarm has closed, its prompt and its
// screen come as they would have, one after the other.
TEST_P(PXMessageTypeTest, WhileTheAlarmIsOpenNothingComesOverItTillItCloses) {
  const TypeCase& c = GetParam();
  std::shared_ptr<void> alarm = PXAlarmGate::sharedInstance().hold();
  dispatch(typePayload(), /*fromClick=*/false);
  dispatch(payload(501, c.type, {{"status", 3}, {"token", "otherTOKEN"}}), /*fromClick=*/true);
  ASSERT_TRUE(env().runUntil([&] {
    const std::vector<std::string> ids = ackedIds();
    return std::any_of(ids.begin(), ids.end(), [](const std::string& id) { return id.ends_with("501"); });
  }));
  EXPECT_EQ(topName(), PXScreenRegistry::kHome);
  for (const PXModalAlertRequest& prompt : modalAlerts()) EXPECT_TRUE(prompt.waitsForAlarm) << prompt.message;
  const std::string foreground = c.foreground;
  const bool prompts = foreground != "announce" && foreground != "quiet";
  EXPECT_EQ(vibrations_, foreground == "announce" ? 1 : 0);

  alarm.reset();
  env().runUntilIdle();
  // In the order they came, one at a time: the prompt, then, once it is
  // answered, the screen.
  ASSERT_EQ(modalAlerts().size(), prompts ? 1u : 0u);
  if (prompts) {
    EXPECT_EQ(modalAlerts()[0].message.substr(0, std::string("内容").size()), "内容");
    EXPECT_EQ(topName(), PXScreenRegistry::kHome);
    answerPrompt(0, 0);
  }
  EXPECT_EQ(topName(), *c.opens ? c.opens : PXScreenRegistry::kHome);
  EXPECT_EQ(vibrations_, foreground == "quiet" ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(DispatchTable, PXMessageTypeTest, ::testing::ValuesIn(kTypeCases),
                         [](const ::testing::TestParamInfo<TypeCase>& param) { return std::string(param.param.name); });

TEST_F(PXMessageHandlerTest, TripMessagesRefreshTheTrackScreenOfTheirTripQuietly) {
  openOnTop(PXMessageScreen::kTrack, kit::Value{{"moveId", "7"}});
  dispatch(payload(1, 2), false);
  EXPECT_EQ(vibrations_, 0);
  EXPECT_THAT(modalAlerts(), IsEmpty());
  EXPECT_THAT(log_->calls, ElementsAre("PXTrackViewController.refreshByPushMessage"));
  EXPECT_EQ(stack().pushedScreens().size(), 1u);

  // Another trip's message prompts; opened, it pushes that trip's track screen.
  dispatch(payload(2, 101, {{"mid", 8}}), false);
  EXPECT_EQ(vibrations_, 1);
  ASSERT_EQ(modalAlerts().size(), 1u);
  pressModalAlertButton(0, 1);
  env().runUntilIdle();
  EXPECT_EQ(topName(), PXMessageScreen::kTrack);
  EXPECT_EQ(top().options(), (kit::Value{{"moveId", "8"}, {"eventId", 70}}));
}

TEST_F(PXMessageHandlerTest, FeatureScreensOnTopAreUpdatedRatherThanOpenedAgain) {
  openOnTop(PXMessageScreen::kIdentityResult);
  dispatch(payload(1, 2015), true);
  openOnTop(PXMessageScreen::kMoveCarAndStatus);
  dispatch(payload(2, 2021), true);
  dispatch(payload(3, 2018), true);
  openOnTop(PXMessageScreen::kMessageCategory);
  dispatch(payload(4, 2019), true);
  EXPECT_THAT(log_->calls, ElementsAre("PXIdentityResultViewController.setMessageData 1",
                                       "PXIdentityResultViewController.refreshView",
                                       "PXMoveCarAndStatusViewController.showMoveCarCommentWhenNoti",
                                       "PXMessageCategoryViewController.setCategoryMessage 4",
                                       "PXMessageCategoryViewController.refreshData"));
  EXPECT_EQ(stack().pushedScreens().size(), 3u);  // only the three opened by the test

  // An invitation screen on top is replaced by the new one.
  openOnTop(PXMessageScreen::kSendInvitation);
  dispatch(payload(5, 302), true);
  EXPECT_EQ(stack().pushedScreens().size(), 4u);
  EXPECT_EQ(top().options(), (kit::Value{{"userID", "12"}, {"isTarget", true}}));
}

TEST_F(PXMessageHandlerTest, RecordingRequestOpensTheRunningTripWhichStartsRecording) {
  // A message of another trip shows the toast first.
  dispatch(payload(31, 901, {{"mid", 8}}), false);
  pressModalAlertButton(0, 1);
  env().runUntilIdle();
  EXPECT_THAT(toasts(), ElementsAre("轨迹已更新，无法查看。"));
  EXPECT_EQ(topName(), PXMessageScreen::kWalkNight);
  // The trip screen on top is used, not opened again.
  dispatch(payload(32, 901), true);
  EXPECT_THAT(log_->calls, ElementsAre("PXWalkNightViewController.notifyStartRecord 31",
                                       "PXWalkNightViewController.notifyStartRecord 32"));
  EXPECT_EQ(stack().pushedScreens().size(), 1u);
  EXPECT_EQ(toasts().size(), 1u);

  // A car trip opens the car screen; a trip of another type opens nothing.
  PXMoveContext::sharedInstance().setType(2);
  dispatch(payload(33, 902), true);
  EXPECT_EQ(topName(), PXMessageScreen::kCar);
  PXMoveContext::sharedInstance().setType(3);
  dispatch(payload(34, 902), true);
  EXPECT_EQ(stack().pushedScreens().size(), 2u);
}

TEST_F(PXMessageHandlerTest, TripRemindersOfAnotherTripOrWithTheTripOnTopAreQuiet) {
  dispatch(payload(41, 1002, {{"mid", 8}}), false);
  EXPECT_EQ(vibrations_, 0);
  EXPECT_THAT(toasts(), ElementsAre("轨迹已更新，无法查看。"));
  EXPECT_EQ(topName(), PXMessageScreen::kWalkNight);
  dispatch(payload(42, 1003), false);
  EXPECT_EQ(vibrations_, 0);
  EXPECT_THAT(modalAlerts(), IsEmpty());
  EXPECT_EQ(stack().pushedScreens().size(), 1u);
}

TEST_F(PXMessageHandlerTest, WillArriveOpensTheDialogInFrontOrOpenedAndMarksTheTripArrived) {
  std::vector<int64_t> dialogs;
  handler().notifyWillArrive = [&](const PXPushMessage& m) { dialogs.push_back(m.msg_id); };
  dispatch(payload(51, 1001), true);
  EXPECT_THAT(dialogs, ElementsAre(51));
  EXPECT_TRUE(PXMoveContext::sharedInstance().is_arrived());
  // Arriving in the foreground: the countdown starts there too.
  dispatch(payload(52, 1001), false);
  EXPECT_THAT(dialogs, ElementsAre(51, 52));
  // A reminder of another trip, or with no trip running, counts nothing down.
  PXMoveContext::sharedInstance().setIs_arrived(false);
  dispatch(payload(53, 1001, {{"mid", 8}}), false);
  PXMoveContext::sharedInstance().setMove_id(0);
  dispatch(payload(54, 1001, {{"mid", 0}}), true);
  EXPECT_THAT(dialogs, ElementsAre(51, 52));
  EXPECT_FALSE(PXMoveContext::sharedInstance().is_arrived());
}

TEST_F(PXMessageHandlerTest, SignedInElsewhere) {
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  // Opened from the notification centre: nothing happens, the user stays.
  dispatch(payload(61, -10, {{"token", "abcTOKEN"}}), true);
  EXPECT_EQ(store.user_id(), "L1001");
  EXPECT_THAT(modalAlerts(), IsEmpty());

  // In the foreground with the user's own token: signed out at once.
  dispatch(payload(62, -10, {{"token", "abcTOKEN"}, {"aps", kit::Value{{"alert", "您的账号在别处登录"}}}}), false);
  EXPECT_EQ(row(62), "absent");
  EXPECT_EQ(store.user_id(), std::nullopt);
  EXPECT_EQ(store.token(), std::nullopt);
  EXPECT_TRUE(store.is_user_kicked());
  ASSERT_EQ(modalAlerts().size(), 1u);
  EXPECT_EQ(modalAlerts()[0].message, "您的账号在别处登录");
  EXPECT_THAT(modalAlerts()[0].buttons, ElementsAre("确定"));
  pressModalAlertButton(0, 0);
  EXPECT_THAT(posted_, ElementsAre("USER_MUST_LOGIN"));

  // Signed in again before the button: the new sign-in stays.
  posted_.clear();
  store.setToken("session-abcTOKEN");
  store.setUser_id("L1001");
  dispatch(payload(63, -10, {{"token", "abcTOKEN"}}), false);
  store.setToken("session-newTOKEN");
  store.setUser_id("L1001");
  pressModalAlertButton(1, 0);
  EXPECT_THAT(posted_, IsEmpty());
  EXPECT_EQ(store.token(), "session-newTOKEN");
}

// A guardian's request to record (never stored, acknowledged on arrival)
// lives only in its prompt: under a later prompt it still acts.
TEST_F(PXMessageHandlerTest, AnOlderPromptActsAsItDidWhenItCameFirst) {
  dispatch(payload(71, 901), false);
  dispatch(payload(72, 2015), false);
  ASSERT_EQ(modalAlerts().size(), 2u);
  pressModalAlertButton(1, 0);  // the newer prompt closed with "取消"
  pressModalAlertButton(0, 1);  // "允许" on the recording request shown again
  env().runUntilIdle();
  EXPECT_EQ(topName(), PXMessageScreen::kWalkNight);
  EXPECT_THAT(log_->calls, ElementsAre("PXWalkNightViewController.notifyStartRecord 71"));
  EXPECT_EQ(row(71), "absent");
}

// A notification or prompt of someone who has signed out since is kept for
// them, and opens or announces nothing for the person signed in now.
TEST_F(PXMessageHandlerTest, AnotherPersonsMessageIsKeptButNeverOpened) {
  dispatch(payload(73, 2016, {{"uid", "L2002"}}), true);
  EXPECT_EQ(topName(), PXScreenRegistry::kHome);
  EXPECT_THAT(posted_, IsEmpty());
  EXPECT_EQ(row(73), "read");
  EXPECT_EQ(PXDBManager::sharedInstance().queryText("select message_user_id from app_messages where msg_id=73"),
            "L2002");

  dispatch(payload(74, 2015), false);  // L1001's own result, prompted
  ASSERT_EQ(modalAlerts().size(), 1u);
  PXLiteStorage::sharedInstance().endSignIn();
  PXLiteStorage::sharedInstance().setToken("session-B");
  PXLiteStorage::sharedInstance().setUser_id("L2002");
  pressModalAlertButton(0, 1);
  env().runUntilIdle();
  EXPECT_EQ(topName(), PXScreenRegistry::kHome);
  EXPECT_THAT(log_->calls, IsEmpty());
}

// A payload that names nobody is the person's signed in when it arrived, and
// nobody's when nobody was: handled later, for someone else, it is kept for
// its person (or for nobody), and opens, prompts and announces nothing.
TEST_F(PXMessageHandlerTest, APayloadNamingNobodyStaysWithWhoeverWasSignedInWhenItArrived) {
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  struct Case {
    const char* name;
    std::optional<std::string> arrivedFor;
    kit::Value uid;  // null: the payload has none
    bool fromClick;
    std::string keptFor;
  };
  const Case kCases[] = {
      {"no uid, opened", "L1001", kit::Value(), true, "L1001"},
      {"no uid, in the foreground", "L1001", kit::Value(), false, "L1001"},
      {"blank uid", "L1001", kit::Value(" "), true, "L1001"},
      {"uid of another kind", "L1001", kit::Value{{"id", 1}}, true, "L1001"},
      {"arrived while nobody was signed in", std::nullopt, kit::Value(), true, ""},
  };
  int64_t id = 600;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    store.endSignIn();
    if (c.arrivedFor) {
      store.setToken("session-abcTOKEN");
      store.setUser_id(c.arrivedFor);
    }
    kit::Dictionary extra{{"sid", "S-" + std::to_string(++id)}};
    if (!c.uid.isNull()) extra.set("uid", c.uid);
    const kit::Value arrived = PXPushMessage::claimedOnArrival(payload(id, 2015, extra));
    store.endSignIn();
    store.setToken("session-B");
    store.setUser_id("L2002");
    posted_.clear();
    dispatch(arrived, c.fromClick);
    EXPECT_EQ(topName(), PXScreenRegistry::kHome);
    EXPECT_THAT(log_->calls, IsEmpty());
    EXPECT_THAT(modalAlerts(), IsEmpty());
    EXPECT_THAT(posted_, IsEmpty());
    EXPECT_EQ(PXDBManager::sharedInstance().queryText("select message_user_id from app_messages where msg_id=?", {id}),
              c.keptFor);
    std::optional<std::vector<PXPushMessage>> box = handler().queryMessageCategoryFromDB();
    ASSERT_TRUE(box);
    EXPECT_THAT(*box, IsEmpty());
  }
  // A payload that names its person keeps it, and one arriving for the person
  // signed in when it is handled opens as before.
  EXPECT_EQ(PXPushMessage::claimedOnArrival(payload(1, 2015, {{"uid", 17}}))["uid"], kit::Value(17));
  dispatch(PXPushMessage::claimedOnArrival(payload(620, 2015)), true);
  EXPECT_EQ(topName(), PXMessageScreen::kIdentityResult);
}

TEST_F(PXMessageHandlerTest, MessagesWaitWhileTheAlarmScreenRecords) {
  openOnTop(PXMessageScreen::kAlarm);
  log_->recording = true;
  handler().dispatchMessage(payload(81, 2018), true);
  env().fastForwardBy(12s);
  EXPECT_EQ(row(81), "absent");
  log_->recording = false;
  env().fastForwardBy(3s);  // the try at 15 s
  EXPECT_EQ(row(81), "read");
  EXPECT_EQ(topName(), PXMessageScreen::kMoveCarAndStatus);
}

// What waits for the alarm is its person's: when the alarm closes with
// another person signed in, and at that person's activation, nothing of it
// shows; it comes, once, at an activation with its person signed in again,
// one at a time in the order it came, but for the guardian's request of a
// trip that has ended meanwhile.
TEST_F(PXMessageHandlerTest, WhatWaitsForTheAlarmComesOnlyToItsPersonAndNotForAnEndedTrip) {
  std::shared_ptr<void> alarm = PXAlarmGate::sharedInstance().hold();
  dispatch(payload(81, 901, {{"aps", kit::Value{{"alert", "请求录音"}}}}), false);
  dispatch(payload(82, 2015, {{"aps", kit::Value{{"alert", "认证结果"}}}}), false);
  dispatch(payload(83, -9, {{"aps", kit::Value{{"alert", "通知"}}}}), false);
  EXPECT_THAT(modalAlerts(), IsEmpty());

  signIn("L2002");
  alarm.reset();
  env().runUntilIdle();
  activationAnswered();
  EXPECT_THAT(modalAlerts(), IsEmpty());

  PXMoveContext::sharedInstance().setMove_id(0);  // the walk ended meanwhile
  signIn("L1001");
  activationAnswered();
  activationAnswered();
  const std::string result = std::string("认证结果") + PXMessageHandler::kOpenQuestion;
  EXPECT_THAT(prompted(), ElementsAre(result));
  answerPrompt(0, 0);
  activationAnswered();
  EXPECT_THAT(prompted(), ElementsAre(result, "通知"));
  answerPrompt(1, 0);
  activationAnswered();
  EXPECT_THAT(prompted(), ElementsAre(result, "通知"));
  EXPECT_EQ(heldRows(), 0);
  EXPECT_EQ(topName(), PXScreenRegistry::kHome);
}

// Another person signs in while a message kept for the alarm is put to the
// first: their own kept messages come at their activation, and the first
// person's, answered by nobody, comes again at theirs.
TEST_F(PXMessageHandlerTest, WhatWaitsForTheAlarmIsPutToEachPersonAtTheirOwnTurn) {
  std::shared_ptr<void> alarm = PXAlarmGate::sharedInstance().hold();
  dispatch(payload(85, 2015, {{"aps", kit::Value{{"alert", "一的结果"}}}}), false);
  signIn("L2002");
  dispatch(payload(86, 2015, {{"aps", kit::Value{{"alert", "二的结果"}}}}), false);
  alarm.reset();
  env().runUntilIdle();
  const std::string first = std::string("一的结果") + PXMessageHandler::kOpenQuestion;
  const std::string second = std::string("二的结果") + PXMessageHandler::kOpenQuestion;
  EXPECT_THAT(prompted(), ElementsAre(second));

  signIn("L1001");
  activationAnswered();
  EXPECT_THAT(prompted(), ElementsAre(second, first));
  answerPrompt(1, 0);
  signIn("L2002");
  activationAnswered();
  EXPECT_THAT(prompted(), ElementsAre(second, first, second));
}

// What waited for the alarm is put to its person one at a time, in the order
// it came, and stays kept until they answer it: a prompt by a button, one
// opened from the notification centre by its screen opening, which waits
// while there is no home stack to open it on.
TEST_F(PXMessageHandlerTest, WhatWaitsForTheAlarmStaysKeptUntilItsPersonAnswersIt) {
  std::shared_ptr<void> alarm = PXAlarmGate::sharedInstance().hold();
  dispatch(payload(84, 2018), /*fromClick=*/true);
  dispatch(payload(85, 2015, {{"aps", kit::Value{{"alert", "认证结果"}}}}), false);
  dispatch(payload(86, -9, {{"aps", kit::Value{{"alert", "通知"}}}}), false);
  PXFastLaunchService::sharedInstance().initLoginPage();
  alarm.reset();
  env().runUntilIdle();
  EXPECT_THAT(modalAlerts(), IsEmpty());
  EXPECT_EQ(heldRows(), 3);

  PXFastLaunchService::sharedInstance().initHomePage();
  activationAnswered();
  EXPECT_EQ(topName(), PXMessageScreen::kMoveCarAndStatus);
  const std::string result = std::string("认证结果") + PXMessageHandler::kOpenQuestion;
  EXPECT_THAT(prompted(), ElementsAre(result));
  activationAnswered();
  EXPECT_THAT(prompted(), ElementsAre(result));
  EXPECT_EQ(heldRows(), 2);
  // A prompt that goes without a button (the alert stack cleared) leaves it kept.
  modalAlerts().clear();
  activationAnswered();
  EXPECT_THAT(prompted(), ElementsAre(result));

  answerPrompt(0, 1);  // 查看
  EXPECT_EQ(topName(), PXMessageScreen::kIdentityResult);
  EXPECT_THAT(prompted(), ElementsAre(result, "通知"));
  answerPrompt(1, 0);  // 关闭
  activationAnswered();
  EXPECT_THAT(prompted(), ElementsAre(result, "通知"));
  EXPECT_EQ(heldRows(), 0);
}

// A store that cannot take an answered message out: it is not put again in
// this run, and the next one comes.
TEST_F(PXMessageHandlerTest, AnAnsweredMessageTheStoreCannotForgetIsNotPutAgain) {
  ASSERT_TRUE(PXDBManager::sharedInstance().executeUpdate(
      "create trigger kept before delete on app_alarm_held_messages begin select raise(abort, 'kept'); end"));
  std::shared_ptr<void> alarm = PXAlarmGate::sharedInstance().hold();
  dispatch(payload(85, 2015, {{"aps", kit::Value{{"alert", "认证结果"}}}}), false);
  dispatch(payload(86, -9, {{"aps", kit::Value{{"alert", "通知"}}}}), false);
  alarm.reset();
  env().runUntilIdle();
  answerPrompt(0, 0);
  activationAnswered();
  const std::string result = std::string("认证结果") + PXMessageHandler::kOpenQuestion;
  EXPECT_THAT(prompted(), ElementsAre(result, "通知"));
  answerPrompt(1, 0);
  activationAnswered();
  EXPECT_THAT(prompted(), ElementsAre(result, "通知"));
}

// A friend's trip that started and ended while the alarm was open: its start
// is told first, but not as a trip to go and view, then its end asks to be
// viewed. Another friend's trip that still runs is asked about as before.
TEST_F(PXMessageHandlerTest, AFriendsTripEndedWhileTheAlarmWasOpenIsNotPutAsATripToView) {
  std::shared_ptr<void> alarm = PXAlarmGate::sharedInstance().hold();
  dispatch(payload(91, 1, {{"mid", 777}, {"aps", kit::Value{{"alert", "王小明开启了走夜路"}}}}), false);
  dispatch(payload(92, 2, {{"mid", 778}, {"aps", kit::Value{{"alert", "李华开启了驾车"}}}}), false);
  dispatch(payload(93, 100, {{"mid", 777}, {"aps", kit::Value{{"alert", "王小明已安全到达"}}}}), false);
  alarm.reset();
  env().runUntilIdle();
  EXPECT_THAT(prompted(), ElementsAre("王小明开启了走夜路"));
  EXPECT_THAT(modalAlerts()[0].buttons, ElementsAre("关闭"));

  const std::string view = PXMessageHandler::kOpenQuestion;
  answerPrompt(0, 0);
  EXPECT_THAT(prompted(), ElementsAre("王小明开启了走夜路", "李华开启了驾车" + view));
  answerPrompt(1, 0);
  EXPECT_THAT(prompted(), ElementsAre("王小明开启了走夜路", "李华开启了驾车" + view, "王小明已安全到达" + view));
  answerPrompt(2, 1);  // 查看
  EXPECT_EQ(topName(), PXMessageScreen::kTrack);
  EXPECT_EQ(top().options()["moveId"], kit::Value("777"));
  EXPECT_EQ(heldRows(), 0);
}

// The store cannot keep what comes while the alarm is open: it waits in
// memory, its person's alone. The alarm closing while nobody is signed in
// (their sign-in was lost meanwhile), then another person's activation, show
// nothing of it and drop nothing: it comes at its person's next activation,
// until they answer it.
TEST_F(PXMessageHandlerTest, WhatWaitsForTheAlarmUnstoredStaysItsPersonsWhileTheyAreNotSignedIn) {
  ASSERT_TRUE(PXDBManager::sharedInstance().executeUpdate("drop table app_alarm_held_messages"));
  std::shared_ptr<void> alarm = PXAlarmGate::sharedInstance().hold();
  dispatch(payload(82, 2015, {{"aps", kit::Value{{"alert", "认证结果"}}}}), false);
  EXPECT_THAT(modalAlerts(), IsEmpty());

  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  const auto activationAs = [&](const std::string& uid) {
    store.setToken("session-" + uid);
    store.setUser_id(uid);
    kit::NotificationCenter::defaultCenter().post(PXNotification::kGetLatestMoveId, kit::Value::dictionary());
    env().runUntilIdle();
  };
  store.endSignIn();
  alarm.reset();
  env().runUntilIdle();
  EXPECT_THAT(modalAlerts(), IsEmpty());
  activationAs("L2002");
  EXPECT_THAT(modalAlerts(), IsEmpty());

  store.endSignIn();
  activationAs("L1001");
  const std::string result = std::string("认证结果") + PXMessageHandler::kOpenQuestion;
  EXPECT_THAT(prompted(), ElementsAre(result));
  // Answered, it is not put again.
  answerPrompt(0, 0);
  activationAnswered();
  EXPECT_THAT(prompted(), ElementsAre(result));
}

// A trip's track opened from the notification centre is pushed on the next
// turn; the alarm screen opened in between (a tap handled in the same turn)
// is not covered by it: the track waits, and opens once the alarm has closed.
TEST_F(PXMessageHandlerTest, ATrackOpenedAsTheAlarmOpensWaitsForIt) {
  handler().dispatchMessage(payload(85, 101), /*fromClick=*/true);
  openOnTop(PXMessageScreen::kAlarm);
  std::shared_ptr<void> alarm = PXAlarmGate::sharedInstance().hold();
  env().runUntilIdle();
  EXPECT_EQ(topName(), PXMessageScreen::kAlarm);

  stack().popScreen(/*animated=*/false);
  alarm.reset();
  env().runUntilIdle();
  EXPECT_EQ(topName(), PXMessageScreen::kTrack);
  EXPECT_EQ(top().options()["moveId"], kit::Value("7"));
}

TEST_F(PXMessageHandlerTest, BadPayloadsAreStoredOrIgnoredNeverFatal) {
  // A reminder without an id is never acknowledged.
  dispatch(kit::Value{{"type", 2018}, {"aps", kit::Value{{"alert", "本地提醒"}}}}, false);
  // Not a dictionary, wrong kinds, and a huge text.
  dispatch(kit::Value(kit::Value::Array{kit::Value(1), kit::Value("x")}), false);
  dispatch(kit::Value("text"), true);
  dispatch(kit::Value{{"id", kit::Value::Array{}}, {"type", kit::Value{{"a", 1}}}, {"aps", "plain"}}, true);
  dispatch(kit::Value{{"id", "93"}, {"type", "2018"}, {"aps", kit::Value{{"alert", std::string(1 << 20, 'x')}}}},
           true);
  waitForAcks(1);
  EXPECT_THAT(ackedIds(), ElementsAre("93"));
  EXPECT_EQ(PXDBManager::sharedInstance().count("select count(1) from app_messages where msg_type=2018"), 2);
  EXPECT_EQ(PXDBManager::sharedInstance().count("select length(content) from app_messages where msg_id=93"),
            1 << 20);
}

TEST_F(PXMessageHandlerTest, AFailedAcknowledgementLeavesTheRowsUnacknowledged) {
  server().reply("common/ack", PXFakeAppServer::Reply::envelope(500, "busy"));
  PXPushMessage pulled;
  pulled.msg_id = 90;
  handler().saveMessage(pulled);  // saved unacknowledged, as pulled rows are
  handler().makeAllDBMessageAck();
  waitForAcks(1);
  ASSERT_TRUE(env().runUntil([&] { return !handler().isAcknowledgingForTesting(); }));
  EXPECT_THAT(handler().queryUnacknowledgedMessageIds(), ElementsAre(90));

  server().reply("common/ack", PXFakeAppServer::Reply::envelope(0));
  handler().makeAllDBMessageAck();
  waitForAcks(2);
  ASSERT_TRUE(env().runUntil([&] { return handler().queryUnacknowledgedMessageIds().empty(); }));
  EXPECT_THAT(ackedIds(), ElementsAre("90", "90"));
}

// The server hears of a message with its own person's sign-in only: another
// person's rows, and ids that wait while the person changes, stay
// unacknowledged until their person's own acknowledgement of all.
TEST_F(PXMessageHandlerTest, MessagesAreAcknowledgedOnlyWithTheirOwnPersonsSignIn) {
  PXPushMessage mine;
  mine.msg_id = 90;
  handler().saveMessage(mine);
  PXPushMessage theirs;
  theirs.msg_id = 91;
  theirs.message_user_id = "L2002";
  handler().saveMessage(theirs);
  handler().makeAllDBMessageAck();
  waitForAcks(1);
  dispatch(payload(92, 2018, {{"uid", "L2002"}}), true);
  server().stall("common/ack");
  dispatch(payload(93, 2018), false);
  waitForAcks(2);
  dispatch(payload(94, 2018), false);  // waits for the acknowledgement in flight

  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  store.endSignIn();
  store.setToken("session-B");
  store.setUser_id("L2002");
  server().release("common/ack");
  ASSERT_TRUE(env().runUntil([&] { return !handler().isAcknowledgingForTesting(); }));
  handler().makeAllDBMessageAck();
  waitForAcks(3);
  ASSERT_TRUE(env().runUntil([&] { return !handler().isAcknowledgingForTesting(); }));
  EXPECT_THAT(ackedIds(), ElementsAre("90", "93", "91,92"));
  EXPECT_EQ(server().lastRequest("common/ack").header("token"), "session-B");
  EXPECT_THAT(handler().queryUnacknowledgedMessageIds(), IsEmpty());

  store.endSignIn();
  store.setToken("session-abcTOKEN");
  store.setUser_id("L1001");
  EXPECT_THAT(handler().queryUnacknowledgedMessageIds(), ElementsAre(94));
}

TEST_F(PXMessageHandlerTest, AcknowledgementsAskedWhileOneIsInFlightFollowItWithNothingLostOrRepeated) {
  server().stall("common/ack");
  dispatch(payload(71, 2018), false);
  waitForAcks(1);
  EXPECT_THAT(handler().queryUnacknowledgedMessageIds(), ElementsAre(71));  // not told yet
  for (int64_t id : {72, 73, 71}) dispatch(payload(id, 2018), false);
  handler().sendAckRequest("73, 74");
  EXPECT_EQ(server().requestCount("common/ack"), 1u);  // the first is neither cancelled nor joined
  server().release("common/ack");
  waitForAcks(2);
  ASSERT_TRUE(env().runUntil([&] { return !handler().isAcknowledgingForTesting(); }));
  EXPECT_THAT(handler().queryUnacknowledgedMessageIds(), IsEmpty());
  EXPECT_THAT(ackedIds(), ElementsAre("71", "72,73,74"));

  // An id asked for again while its acknowledgement fails goes with the next.
  server().clearRequests();
  server().stall("common/ack");
  dispatch(payload(81, 2018), false);
  waitForAcks(1);
  dispatch(payload(82, 2018), false);
  dispatch(payload(81, 2018), false);
  server().replyOnce("common/ack", PXFakeAppServer::Reply::envelope(500, "busy"));
  server().release("common/ack");
  waitForAcks(2);
  ASSERT_TRUE(env().runUntil([&] { return !handler().isAcknowledgingForTesting(); }));
  EXPECT_THAT(handler().queryUnacknowledgedMessageIds(), IsEmpty());
  EXPECT_THAT(ackedIds(), ElementsAre("81", "82,81"));
}

// The pull of missed messages: which one is presented.
class PXMessagePullTest : public PXMessageHandlerTest {
 protected:
  void answer(const std::vector<std::pair<int64_t, int>>& messages) {
    kit::Value::Array list;
    for (const auto& [id, type] : messages) {
      list.push_back(kit::Value{{"msg_id", id}, {"msg_type", type}, {"move_id", 7}, {"content", "c" + std::to_string(id)}});
    }
    server().reply("messages", PXFakeAppServer::Reply::envelope(0, "", kit::Value(std::move(list))));
  }
  // Every pull here stores `rows` rows and ends in an acknowledgement.
  void pull(int64_t rows) {
    const size_t acks = server().requestCount("common/ack");
    kit::NotificationCenter::defaultCenter().post(PXNotification::kNewMessage, kit::Value{{"message_count", 3}});
    ASSERT_TRUE(env().runUntil([&] {
      return server().requestCount("common/ack") > acks &&
             PXDBManager::sharedInstance().count("select count(1) from app_messages") == rows;
    }));
    env().runUntilIdle();
  }
  std::optional<int64_t> presented() {
    if (!handler().latestMessage()) return std::nullopt;
    return handler().latestMessage()->msg_id;
  }
};

TEST_F(PXMessagePullTest, ChoosesOneMessageAndStoresAll) {
  struct Case {
    const char* name;
    std::vector<std::pair<int64_t, int>> messages;
    std::optional<int64_t> presented;
  };
  const Case kCases[] = {
      {"a trip change replaces an invitation, a later recording does not", {{1, 301}, {2, 101}, {3, 901}}, 2},
      {"an invitation as target alone is not presented", {{1, 302}}, std::nullopt},
      {"an unknown type after an identity result", {{1, 2015}, {2, 9999}}, 1},
      {"an unknown type alone", {{1, 9999}}, std::nullopt},
      {"an invitation before low types", {{1, 300}, {2, 5}, {3, 1003}}, 1},
      {"the first low type", {{1, 9999}, {2, 1003}, {3, 5}}, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PXDBManager::sharedInstance().executeUpdate("delete from app_messages");
    server().clearRequests();
    handler().didBecomeActive();
    answer(c.messages);
    pull(static_cast<int64_t>(c.messages.size()));
    EXPECT_EQ(presented(), c.presented);
    // Every stored row is acknowledged by one request; the presented
    // message is among them and is not told of again.
    std::string all;
    for (const auto& m : c.messages) all += (all.empty() ? "" : ",") + std::to_string(m.first);
    ASSERT_TRUE(env().runUntil([&] { return handler().queryUnacknowledgedMessageIds().empty(); }));
    env().runUntilIdle();
    EXPECT_THAT(ackedIds(), ElementsAre(all));
  }
}

TEST_F(PXMessagePullTest, PresentsInTheForegroundThenAnnounces) {
  answer({{5, 2015}});
  pull(1);
  ASSERT_EQ(modalAlerts().size(), 1u);
  EXPECT_EQ(modalAlerts()[0].message, "c5\n\n是否现在前往查看？");
  EXPECT_EQ(posted_.back(), "NEW_MESSAGE");
}

// A pull asked for one person is dropped when another signs in before it is
// answered: records that name nobody would otherwise become the new person's.
TEST_F(PXMessagePullTest, APullHeldOverAChangeOfPersonPresentsAndStoresNothing) {
  answer({{5, 2015}});
  server().stall("messages");
  handler().pullMessageRequest();
  ASSERT_TRUE(env().runUntil([&] { return server().heldRequests() == 1; }));
  PXLiteStorage::sharedInstance().endSignIn();
  PXLiteStorage::sharedInstance().setToken("session-B");
  PXLiteStorage::sharedInstance().setUser_id("L2002");
  server().release("messages");
  ASSERT_TRUE(env().waitForReplies());
  EXPECT_THAT(modalAlerts(), IsEmpty());
  EXPECT_EQ(row(5), "absent");
  EXPECT_FALSE(handler().latestMessage());
}

TEST_F(PXMessagePullTest, NothingIsPresentedOnceAMessageWasHandledSinceTheActivation) {
  dispatch(payload(1, 2018), false);
  const size_t alerts = modalAlerts().size();
  answer({{5, 2015}});
  kit::NotificationCenter::defaultCenter().post(PXNotification::kNewMessage, kit::Value{{"message_count", 3}});
  env().runUntilIdle();
  EXPECT_EQ(server().requestCount("messages"), 0u);  // no pull at all
  handler().pullMessageRequest();
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("common/ack") > 1; }));
  // The acknowledgement has ended, so the next pull's goes at once rather than behind it.
  ASSERT_TRUE(env().runUntil([&] { return !handler().isAcknowledgingForTesting(); }));
  EXPECT_EQ(modalAlerts().size(), alerts);
  EXPECT_EQ(row(5), "unread");

  // A signed-out message of the user's own token is chosen but never stored.
  handler().didBecomeActive();
  server().reply("messages", PXFakeAppServer::Reply::envelope(
                                 0, "", kit::Value(kit::Value::Array{kit::Value{{"msg_id", 9}, {"msg_type", -10},
                                                                                {"token", "abcTOKEN"},
                                                                                {"content", "别处登录"}}})));
  pull(2);
  EXPECT_EQ(row(9), "absent");
  EXPECT_EQ(modalAlerts().back().message, "别处登录");
}

}  // namespace
