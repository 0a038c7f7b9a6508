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

// The raiser signed out by choice while their alarm was on its way, then
// refused: the phone, perhaps in another's hands now, shows nothing of it;
// it goes at the raiser's next sign-in, and they hear it has arrived.
TEST_F(KeptAlarmRoadTest, TheAlarmOfARaiserWhoSignedOutIsToldOfToNobodyTillTheySignInAgain) {
  kit::testing::FakeSmsComposer& sms = readyForAnAlarm();
  server_.stall(kAlarm);
  launch();
  ASSERT_NE(pressSendFromHome(sms), nullptr);
  ASSERT_TRUE(sms.finish(kit::MessageComposeResult::kSent));
  ASSERT_TRUE(env_.runUntil([&] { return server_.heldRequests() == 1; }));
  homeNavigation()->popViewController(false);
  auto* settings = homeNavigation()->pushViewController(kit::ViewController::create<PXSettingViewController>(), false);
  pass();
  ASSERT_TRUE(kit::testing::tap(settings->logoutButton()));
  std::vector<kit::SystemSheet*> sheets = kit::SystemSheet::visibleSheets();
  auto* sheet = sheets.empty() ? nullptr : dynamic_cast<kit::ActionSheet*>(sheets.back());
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(kit::testing::tap(sheet->buttonAtIndex(sheet->destructiveButtonIndex())));
  ASSERT_TRUE(reachesFirstPage(kSignInRoot));

  server_.replyBy(kAlarm, [](const PXFakeAppServer::Request& request) {
    return request.header("token") == kNewToken ? Reply::envelope(0) : Reply::envelope(6002, "登录已失效");
  });
  server_.release(kAlarm);
  ASSERT_TRUE(env_.runUntil([] { return PXOwedRequests::sharedInstance().keptForSignInCountForTesting() == 1; }));
  std::vector<std::string> shown = shownOver(1min);
  EXPECT_FALSE(namesAnAlarm(shown)) << ::testing::PrintToString(shown);

  ASSERT_NO_FATAL_FAILURE(signInAs(kUserId, kNewToken, "13800138000"));
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount(kAlarm) == 2; }));
  shown = shownOver(10s);
  EXPECT_THAT(shown, Contains(PXAlarmEvidence::kDeliveredText));
  EXPECT_EQ(PXAlarmEvidence::sharedInstance().pendingAlarmRequests(), 0u);
}

// A lost sign-in (a 6002) during the alarm's recording: every segment that
// ends after it is its raiser's all the same, kept for them, and sent with
// their new token at their next sign-in, in that run or after a restart where
// another person signed in first; none goes as nobody or as that person, and
// none is set aside as refused.
TEST_F(KeptAlarmRoadTest, EvidenceRecordedAfterTheRaisersSignInWasLostGoesAsThemAtTheirNextSignIn) {
  for (const bool anotherFirst : {false, true}) {
    SCOPED_TRACE(anotherFirst ? "a restart, another person signed in first" : "the same run");
    restart();
    server_.clearRequests();
    PXLiteStorage::sharedInstance().setIs_user_kicked(false);
    kit::testing::FakeSmsComposer& sms = readyForAnAlarm();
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
