// Two people on one phone: an alarm, and the evidence recorded for it, are
// its raiser's. Refused for a sign-in lost since, they are kept for the
// raiser's next sign-in, sent only as them, and spoken of to nobody else;
// an alarm that goes late says so, and its raiser hears when it arrives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "account/PXSettingViewController.h"
#include "kit/gui/AlertView.h"
#include "core/kit/QKDateFormatter.h"
#include "e2e/TollanEndToEndFixture.h"
#include "kit/base/Files.h"
#include "kit/base/Time.h"
#include "reports/PXAlarmEvidence.h"
#include "ui/alerts/PXFastServiceAlertView.h"

namespace tollan_e2e {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kAlarm[] = "alarm";
constexpr char kUpload[] = "move/0/upload";
// The raiser's sign-in again, and another person's.
constexpr char kNewToken[] = "tk-a2";
constexpr char kOther[] = "L2002";
constexpr char kOtherToken[] = "tk-b";

class KeptAlarmRoadTest : public TollanEndToEndTest {
 protected:
  KeptAlarmRoadTest() {
    server_.reply("common/smscode", Reply::envelope(0));
    server_.reply("user/logout", Reply::envelope(0));
  }

  // What the phone shows (alert messages and toasts, each once in a row)
  // while `time` passes, in steps shorter than any toast lasts.
  std::vector<std::string> shownOver(kit::TimeDelta time) {
    std::vector<std::string> shown;
    const auto note = [&shown](std::string text) {
      const size_t first = text.find_first_not_of(' ');
      text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
      if (!text.empty() && (shown.empty() || shown.back() != text)) shown.push_back(text);
    };
    for (kit::TimeDelta passed{}; passed < time; passed += 100ms) {
      note(alertMessage());
      note(PXFastServiceAlertView::sharedInstance().visibleText());
      env_.fastForwardBy(100ms);
    }
    settle();
    return shown;
  }
  // Signs in on the page as `uid` with `token` from the server.
  void signInAs(const std::string& uid, const std::string& token, const std::string& phone) {
    server_.reply("v2/user/login", userReply(uid, token, phone));
    ASSERT_NO_FATAL_FAILURE(signInOnThePage(phone, "8642"));
    ASSERT_TRUE(reachesFirstPage(kHomeRoot));
    ASSERT_EQ(PXLiteStorage::sharedInstance().user_id(), uid);
  }
  // The raiser's alarm, raised from home, refused when its sign-in was
  // replaced elsewhere while it was on its way; the raiser, still at the
  // phone, is told to call and that it goes at their next sign-in. The
  // server takes it only with their new token. Its raise time.
  int64_t raiseAnAlarmRefusedForAReplacedSignIn() {
    kit::testing::FakeSmsComposer& sms = readyForAnAlarm();
    server_.stall(kAlarm);
    launch();
    const int64_t raisedAt = kit::Time::now().wholeSecondsSince1970();
    EXPECT_NE(pressSendFromHome(sms), nullptr);
    signedInElsewhereDuringTheAlarm(91, "abcTOKEN", sms);
    EXPECT_TRUE(env_.runUntil([&] { return server_.heldRequests() == 1; }));
    server_.replyBy(kAlarm, [](const PXFakeAppServer::Request& request) {
      return request.header("token") == kNewToken ? Reply::envelope(0) : Reply::envelope(6002, "登录已失效");
    });
    server_.release(kAlarm);
    EXPECT_TRUE(env_.runUntil([&] { return alertMessage() == PXAlarmEvidence::kKeptForSignInText; }));
    EXPECT_TRUE(tapAlertButton(0));
    return raisedAt;
  }
  // A new run of the app on the same home, the server's record cleared,
  // ready for an alarm as readyForAnAlarm() makes it.
  kit::testing::FakeSmsComposer& anotherRunReadyForAnAlarm() {
    restart();
    server_.clearRequests();
    PXLiteStorage::sharedInstance().setIs_user_kicked(false);
    return readyForAnAlarm();
  }
  static std::string lateText(int64_t raisedAt) {
    const kit::Time raised = kit::Time::fromSecondsSince1970(static_cast<double>(raisedAt));
    const QKDateFormatter day("yyyyMMdd");
    const bool today = day.stringFromDate(raised) == day.stringFromDate(kit::Time::now());
    return QKDateFormatter(today ? "HH:mm" : "M月d日HH:mm").stringFromDate(raised) + PXAlarmEvidence::kLateText;
  }
  static bool namesAnAlarm(const std::vector<std::string>& shown) {
    return std::any_of(shown.begin(), shown.end(),
                       [](const std::string& text) { return text.find("报警") != std::string::npos; });
  }
};

// Kept for its raiser: a start with nobody signed in and another person's
// sign-in, in that run and at a start of theirs, take it up and send it as
// the raiser (refused again), and show nothing of it, nor when it was
// raised. The raiser signing in again, minutes later, sends it with their
// new token marked late, is told so, and is told when it has arrived.
TEST_F(KeptAlarmRoadTest, AKeptAlarmIsToldOfOnlyToItsRaiserAndGoesLateAsThemAtTheirNextSignIn) {
  const int64_t raisedAt = raiseAnAlarmRefusedForAReplacedSignIn();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(server_.requestCount(kAlarm), 1u);

  restart();
  env_.clock().jumpBy(6min);
  launch();
  ASSERT_EQ(firstPage(), kSignInRoot);
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount(kAlarm) == 2; }));
  std::vector<std::string> shown = shownOver(1min);
  EXPECT_FALSE(namesAnAlarm(shown)) << ::testing::PrintToString(shown);

  ASSERT_NO_FATAL_FAILURE(signInAs(kOther, kOtherToken, "13900139000"));
  shown = shownOver(1min);
  EXPECT_FALSE(namesAnAlarm(shown)) << ::testing::PrintToString(shown);
  EXPECT_EQ(server_.requestCount(kAlarm), 2u);

  restart();
  launch();
  ASSERT_TRUE(reachesFirstPage(kHomeRoot));
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount(kAlarm) == 3; }));
  shown = shownOver(1min);
  EXPECT_FALSE(namesAnAlarm(shown)) << ::testing::PrintToString(shown);
  EXPECT_EQ(PXLiteStorage::sharedInstance().user_id(), kOther) << "the raiser's refusal signed another out";
  EXPECT_EQ(PXAlarmEvidence::sharedInstance().pendingAlarmRequests(), 1u);

  ASSERT_NO_FATAL_FAILURE(signedInElsewhere(92, kOtherToken));
  ASSERT_NO_FATAL_FAILURE(signInAs(kUserId, kNewToken, "13800138000"));
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount(kAlarm) == 4; }));
  shown = shownOver(10s);
  EXPECT_THAT(shown, Contains(lateText(raisedAt)));
  EXPECT_THAT(shown, Contains(PXAlarmEvidence::kDeliveredText));
  EXPECT_EQ(PXAlarmEvidence::sharedInstance().pendingAlarmRequests(), 0u);

  const std::vector<PXFakeAppServer::Request> sent = server_.requestsTo(kAlarm);
  ASSERT_EQ(sent.size(), 4u);
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sent[i].header("uid"), kUserId);
    EXPECT_EQ(sent[i].header("token"), i < 3 ? kToken : kNewToken);
    EXPECT_EQ(sent[i].header(PXGenericRequest::kIdempotencyKeyHeader),
              sent[0].header(PXGenericRequest::kIdempotencyKeyHeader));
    EXPECT_EQ(sent[i].formValue(PXAlarmEvidence::kRaiseTimeParam), std::to_string(raisedAt));
    EXPECT_EQ(sent[i].formValue(PXAlarmEvidence::kLateParam), i > 0 ? "1" : "");
  }
}

// Kept for its raiser in the run that raised it, and sent at their sign-in
// again: marked late and told so only when that is more than the late bound
// after 发送; its arrival told either way.
TEST_F(KeptAlarmRoadTest, AnAlarmKeptForItsRaiserIsMarkedLateWhenTheyComeBackLateAndTheyHearItArrived) {
  struct Case {
    const char* name;
    kit::TimeDelta away;  // from 发送 to the sign-in again
    bool late;
  };
  for (const Case& c : {Case{"a minute", 1min, false}, Case{"314 s", 314s, true}}) {
    SCOPED_TRACE(c.name);
    restart();
    server_.clearRequests();
    PXLiteStorage::sharedInstance().setIs_user_kicked(false);
    const int64_t raisedAt = raiseAnAlarmRefusedForAReplacedSignIn();
    ASSERT_FALSE(HasFatalFailure());
    env_.clock().jumpBy(kit::seconds(static_cast<double>(raisedAt) - kit::Time::now().secondsSince1970()) + c.away);
    ASSERT_NO_FATAL_FAILURE(signInAs(kUserId, kNewToken, "13800138000"));
    ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount(kAlarm) == 2; }));
    const std::vector<std::string> shown = shownOver(10s);
    EXPECT_EQ(std::find(shown.begin(), shown.end(), lateText(raisedAt)) != shown.end(), c.late)
        << ::testing::PrintToString(shown);
    EXPECT_THAT(shown, Contains(PXAlarmEvidence::kDeliveredText));
    EXPECT_EQ(PXAlarmEvidence::sharedInstance().pendingAlarmRequests(), 0u);
    const PXFakeAppServer::Request last = server_.lastRequest(kAlarm);
    EXPECT_EQ(last.header("token"), kNewToken);
    EXPECT_EQ(last.formValue(PXAlarmEvidence::kLateParam), c.late ? "1" : "");
  }
}

// The raiser signs out in 设置 while their alarm is on its way: the system's
// alert says first that it has not arrived, that it goes at their next
// sign-in and that they should call; 取消 keeps them signed in. Signed out
// all the same, then refused: the phone, perhaps in another's hands now,
// shows nothing of it, and that person's sign-out warns of nothing; it goes
// at the raiser's next sign-in, and they hear it has arrived.
TEST_F(KeptAlarmRoadTest, SigningOutWithAnAlarmOwedWarnsFirstAndTheAlarmGoesAtTheRaisersNextSignIn) {
  kit::testing::FakeSmsComposer& sms = readyForAnAlarm();
  server_.stall(kAlarm);
  launch();
  ASSERT_NE(pressSendFromHome(sms), nullptr);
  ASSERT_TRUE(sms.finish(kit::MessageComposeResult::kSent));
  ASSERT_TRUE(env_.runUntil([&] { return server_.heldRequests() == 1; }));
  homeNavigation()->popViewController(false);
  PXSettingViewController* settings = openSettings();
  ASSERT_NE(settings, nullptr);
  // The warning, then the same again after staying.
  for (const bool stay : {true, false}) {
    SCOPED_TRACE(stay ? "取消" : "仍要退出");
    ASSERT_TRUE(kit::testing::tap(settings->logoutButton()));
    std::vector<kit::SystemSheet*> sheets = kit::SystemSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1u);
    auto* alert = dynamic_cast<kit::AlertView*>(sheets.back());
    ASSERT_NE(alert, nullptr) << "no warning before the sign-out";
    EXPECT_EQ(alert->title(), PXSettingViewController::kAlarmOwedTitle);
    EXPECT_EQ(alert->message(), PXSettingViewController::kAlarmOwedMessage);
    ASSERT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), PXSettingViewController::kAlarmOwedStay);
    EXPECT_EQ(alert->buttonTitleAtIndex(1), PXSettingViewController::kAlarmOwedSignOut);
    ASSERT_TRUE(kit::testing::tap(alert->buttonAtIndex(stay ? alert->cancelButtonIndex() : 1)));
    settle();
    if (!stay) break;
    EXPECT_EQ(PXLiteStorage::sharedInstance().user_id(), kUserId);
    EXPECT_EQ(PXLiteStorage::sharedInstance().token(), kToken);
    EXPECT_EQ(topOfHomeAs<PXSettingViewController>(), settings);
    EXPECT_EQ(server_.requestCount("user/logout"), 0u);
  }
  ASSERT_TRUE(reachesFirstPage(kSignInRoot));
  EXPECT_EQ(PXLiteStorage::sharedInstance().user_id(), std::nullopt);

  server_.replyBy(kAlarm, [](const PXFakeAppServer::Request& request) {
    return request.header("token") == kNewToken ? Reply::envelope(0) : Reply::envelope(6002, "登录已失效");
  });
  server_.release(kAlarm);
  ASSERT_TRUE(env_.runUntil([] { return PXOwedRequests::sharedInstance().keptForSignInCountForTesting() == 1; }));
  std::vector<std::string> shown = shownOver(1min);
  EXPECT_FALSE(namesAnAlarm(shown)) << ::testing::PrintToString(shown);

  // Another person's sign-out is no business of the raiser's alarm: the plain sheet.
  ASSERT_NO_FATAL_FAILURE(signInAs(kOther, kOtherToken, "13900139000"));
  ASSERT_NO_FATAL_FAILURE(handOverTo(kUserId, kNewToken, "13800138000"));
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount(kAlarm) == 2; }));
  shown = shownOver(10s);
  EXPECT_THAT(shown, Contains(PXAlarmEvidence::kDeliveredText));
  EXPECT_EQ(PXAlarmEvidence::sharedInstance().pendingAlarmRequests(), 0u);
  for (const PXFakeAppServer::Request& alarm : server_.requestsTo(kAlarm)) EXPECT_EQ(alarm.header("uid"), kUserId);
}

// The raiser's sign-in ends in the very instant they press 发送 in the
// alarm's sheet, before it or after it: "signed in elsewhere" pushed, or a
// sign-in refusal (6002) of another request. The server takes nothing
// unsigned nor with their old token. The alarm and its evidence are theirs
// all the same, made with their uid and the token they last had, kept for
// their next sign-in, never sent as nobody nor as the person who signs in
// first; at the raiser's sign-in they go with the new token.
TEST_F(KeptAlarmRoadTest, AnAlarmPressedAsTheRaisersSignInIsReplacedIsTheirsAndGoesAtTheirNextSignIn) {
  enum class Loss { kSignedInElsewhere, kRefused };
  struct Case {
    const char* name;
    Loss loss;
    bool lossFirst;
  };
  const Case kCases[] = {
      {"signed in elsewhere, then 发送", Loss::kSignedInElsewhere, true},
      {"another request refused, then 发送", Loss::kRefused, true},
      {"发送, then signed in elsewhere", Loss::kSignedInElsewhere, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    kit::testing::FakeSmsComposer& sms = anotherRunReadyForAnAlarm();
    server_.reply("messages", Reply::envelope(0, "", kit::Value(kit::Value::Array{})));
    const auto onlyPresentSignIns = [](const PXFakeAppServer::Request& request) {
      const std::string uid = request.header("uid");
      const std::string token = request.header("token");
      const bool valid = (uid == kUserId && token == kNewToken) || (uid == kOther && token == kOtherToken);
      return valid ? Reply::envelope(0) : Reply::envelope(6002, "登录已失效");
    };
    server_.replyBy(kAlarm, onlyPresentSignIns);
    server_.replyBy(kUpload, onlyPresentSignIns);
    launch();
    ASSERT_TRUE(tapAndSettle(homeButton(107), 300ms));
    auto* alarm = topOfHomeAs<PXAlarmViewController>();
    ASSERT_NE(alarm, nullptr);
    ASSERT_TRUE(kit::testing::tap(alarm->alarmButton()));
    env_.fastForwardBy(300ms);
    // Up to the moment the sign-in has ended.
    const auto lose = [&] {
      if (c.loss == Loss::kSignedInElsewhere) {
        pushSignedInElsewhere(91, "abcTOKEN");
      } else {
        server_.reply("messages", Reply::envelope(6002, "登录已失效"));
        PXMessageHandler::sharedInstance().pullMessageRequest();
      }
      return runUntilWithTime([] { return !PXLiteStorage::sharedInstance().token(); }, 10ms);
    };
    if (c.lossFirst) ASSERT_TRUE(lose());
    ASSERT_TRUE(sms.pressSend());
    if (!c.lossFirst) ASSERT_TRUE(lose());
    ASSERT_TRUE(sms.finish(kit::MessageComposeResult::kSent));
    ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount(kAlarm) == 1; }));
    // Its answer taken in: kept for its raiser, or ended as made by nobody.
    ASSERT_TRUE(env_.runUntil([] {
      return PXOwedRequests::sharedInstance().keptForSignInCountForTesting() == 1 ||
             PXAlarmEvidence::sharedInstance().pendingAlarmRequests() == 0;
    }));
    ASSERT_EQ(PXOwedRequests::sharedInstance().keptForSignInCountForTesting(), 1u)
        << "the alarm was not kept for its raiser; it went as uid \"" << server_.lastRequest(kAlarm).header("uid")
        << "\"";
    // The first segment ends and is handed over; leaving for the sign-in
    // page hands over the second.
    env_.fastForwardBy(1500ms + 10s);
    ASSERT_TRUE(runUntilWithTime([&] {
      // What the sign-in's end says waits until the person leaves the alarm.
      if (topOfHomeAs<PXAlarmViewController>()) {
        homeNavigation()->popViewController(false);
      } else if (!alerts().empty()) {
        tapAlertButton(0);
      }
      settle();
      return firstPage() == kSignInRoot;
    }));
    ASSERT_TRUE(env_.runUntil([] {
      PXOwedRequests& owed = PXOwedRequests::sharedInstance();
      return owed.pendingCount() == 3 && owed.keptForSignInCountForTesting() == 3;
    }));

    server_.reply("messages", Reply::envelope(0, "", kit::Value(kit::Value::Array{})));
    ASSERT_NO_FATAL_FAILURE(signInAs(kOther, kOtherToken, "13900139000"));
    pass(1min);
    ASSERT_NO_FATAL_FAILURE(signedInElsewhere(92, kOtherToken));
    ASSERT_NO_FATAL_FAILURE(signInAs(kUserId, kNewToken, "13800138000"));
    ASSERT_TRUE(env_.runUntil([] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));

    const std::vector<PXFakeAppServer::Request> alarms = server_.requestsTo(kAlarm);
    ASSERT_EQ(alarms.size(), 2u);
    EXPECT_EQ(alarms[0].header("token"), kToken);
    EXPECT_EQ(alarms[1].header("token"), kNewToken);
    EXPECT_EQ(alarms[1].header(PXGenericRequest::kIdempotencyKeyHeader),
              alarms[0].header(PXGenericRequest::kIdempotencyKeyHeader));
    const std::vector<PXFakeAppServer::Request> uploads = server_.requestsTo(kUpload);
    ASSERT_EQ(uploads.size(), 4u);
    size_t delivered = 0;
    for (const auto* sent : {&alarms, &uploads}) {
      for (const PXFakeAppServer::Request& request : *sent) {
        EXPECT_EQ(request.header("uid"), kUserId) << request.path;
        EXPECT_THAT(request.header("token"), ::testing::AnyOf(kToken, kNewToken)) << request.path;
        if (request.header("token") == kNewToken) ++delivered;
      }
    }
    EXPECT_EQ(delivered, 3u);
  }
}

// A lost sign-in (a 6002) during the alarm's recording: every segment that
// ends after it is its raiser's all the same, kept for them, and sent with
// their new token at their next sign-in, in that run or after a restart where
// another person signed in first; none goes as nobody or as that person, and
// none is set aside as refused.
TEST_F(KeptAlarmRoadTest, EvidenceRecordedAfterTheRaisersSignInWasLostGoesAsThemAtTheirNextSignIn) {
  for (const bool anotherFirst : {false, true}) {
    SCOPED_TRACE(anotherFirst ? "a restart, another person signed in first" : "the same run");
    kit::testing::FakeSmsComposer& sms = anotherRunReadyForAnAlarm();
    server_.reply(kAlarm, Reply::envelope(0));
    server_.reply("messages", Reply::envelope(0, "", kit::Value(kit::Value::Array{})));
    // The server takes the raiser's token until it refuses their sign-in,
    // then only their new one.
    auto firstTokenValid = std::make_shared<std::atomic<bool>>(true);
    server_.replyBy(kUpload, [firstTokenValid](const PXFakeAppServer::Request& request) {
      const std::string token = request.header("token");
      const bool valid = token == kNewToken || (token == kToken && firstTokenValid->load());
      return valid && request.header("uid") == kUserId ? Reply::envelope(0) : Reply::envelope(6002, "登录已失效");
    });
    launch();
    ASSERT_NE(pressSendFromHome(sms), nullptr);
    ASSERT_TRUE(sms.finish(kit::MessageComposeResult::kSent));
    ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount(kAlarm) == 1; }));
    env_.fastForwardBy(1500ms + 10s);  // the first segment has ended
    ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount(kUpload) == 1; }));

    firstTokenValid->store(false);
    server_.reply("messages", Reply::envelope(6002, "token invalid"));
    PXMessageHandler::sharedInstance().pullMessageRequest();
    ASSERT_TRUE(env_.runUntil([] { return !PXLiteStorage::sharedInstance().token(); }));
    env_.fastForwardBy(10s);  // a segment ends, the next starts; the loss is told after the alarm
    EXPECT_EQ(PXMaskAlertViewManager::sharedInstance().shownAlertView(), nullptr) << "an alert over the alarm";
    leaveTheAlarm();  // the recording's screen goes
    ASSERT_TRUE(runUntilWithTime([&] { return PXMaskAlertViewManager::sharedInstance().shownAlertView() != nullptr; }));
    ASSERT_TRUE(tapAlertButton(0));
    ASSERT_TRUE(reachesFirstPage(kSignInRoot));
    ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount(kUpload) == 3; }));
    ASSERT_TRUE(env_.runUntil([] { return PXOwedRequests::sharedInstance().pendingCount() == 2; }));

    if (anotherFirst) {
      server_.reply("messages", Reply::envelope(0, "", kit::Value(kit::Value::Array{})));
      ASSERT_NO_FATAL_FAILURE(signInAs(kOther, kOtherToken, "13900139000"));
      restart();
      launch();
      ASSERT_TRUE(reachesFirstPage(kHomeRoot));
      ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount(kUpload) == 5; }));
      ASSERT_TRUE(env_.runUntil([] { return PXOwedRequests::sharedInstance().keptForSignInCountForTesting() == 2; }));
      EXPECT_EQ(PXLiteStorage::sharedInstance().user_id(), kOther);
      ASSERT_NO_FATAL_FAILURE(signedInElsewhere(92, kOtherToken));
    }
    ASSERT_NO_FATAL_FAILURE(signInAs(kUserId, kNewToken, "13800138000"));
    ASSERT_TRUE(env_.runUntil([] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
    pass(1min);

    const std::vector<PXFakeAppServer::Request> sent = server_.requestsTo(kUpload);
    size_t withNewToken = 0;
    for (const PXFakeAppServer::Request& upload : sent) {
      EXPECT_EQ(upload.header("uid"), kUserId);
      EXPECT_NE(upload.header("token"), kOtherToken);
      if (upload.header("token") == kNewToken) ++withNewToken;
    }
    EXPECT_EQ(withNewToken, 2u);
    EXPECT_EQ(sent.size(), anotherFirst ? 7u : 5u);
    const kit::Sandbox& sandbox = kit::AppContext::current().sandbox();
    std::error_code error;
    EXPECT_TRUE(std::filesystem::is_empty(
                    kit::joinPath(sandbox.documentsPath(), PXAlarmEvidence::kKeptFolder), error) ||
                error)
        << "a segment was set aside as refused";
    for (const auto& entry : std::filesystem::directory_iterator(sandbox.cachesPath())) {
      EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr("alarmRecord_")));
    }
  }
}

}  // namespace
}  // namespace tollan_e2e
