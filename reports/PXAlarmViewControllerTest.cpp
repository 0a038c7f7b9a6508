#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/audio/PXAudioRecord.h"
#include "core/kit/QKDateFormatter.h"
#include "core/messages/PXMessageScreen.h"
#include "core/move/PXUploadManager.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXFastServiceRequest.h"
#include "core/net/PXOwedRequests.h"
#include "core/storage/PXLiteStorage.h"
#include "core/system/PXAlarmGate.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/base/RunLoop.h"
#include "kit/base/UserDefaults.h"
#include "kit/base/WorkerQueue.h"
#include "core/system/PXFastServiceNetWorkState.h"
#include "kit/gui/NavigationBar.h"
#include "kit/gui/Screen.h"
#include "kit/testing/TestEnvironment.h"
#include "testsupport/PXFakeAppServer.h"
#include "kit/net/testing/FakeReachability.h"
#include "kit/services/Location.h"
#include "kit/services/testing/FakeAudioService.h"
#include "kit/services/testing/FakeLocationService.h"
#include "kit/services/testing/FakeSmsComposer.h"
#include "kit/testing/GoldenImage.h"
#include "reports/PXAlarmEvidence.h"
#include "reports/PXAlarmViewController.h"
#include "reports/PXReportListViewController.h"
#include "reports/PXReportScreens.h"
#include "reports/PXReports.h"
#include "testsupport/PXRestartedRun.h"
#include "testsupport/PXRetryArchives.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/alerts/PXFastServiceAlertView.h"

namespace {

using namespace std::chrono_literals;
using Reply = PXFakeAppServer::Reply;
using Result = kit::MessageComposeResult;

constexpr char kUploadPath[] = "move/0/upload";

// "alarmRecord_<seconds>.<six digits>_0.000000_0.000000.amr": a segment recorded without a known
// position.
bool isSegmentWithoutPosition(const std::string& name) {
  constexpr std::string_view kStart = "alarmRecord_", kEnd = "_0.000000_0.000000.amr";
  if (!name.starts_with(kStart) || !name.ends_with(kEnd)) return false;
  const std::string time = name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
  const size_t dot = time.find('.');
  if (dot == std::string::npos || dot == 0 || time.size() - dot - 1 != 6) return false;
  return std::all_of(time.begin(), time.end(),
                     [](char c) { return c == '.' || (c >= '0' && c <= '9'); }) &&
         time.find('.', dot + 1) == std::string::npos;
}

class PXAlarmViewControllerTest : public PXScreenTest {
 protected:
  // Files where the outbox and the spare outbox go: no record can be written.
  static void nothingCanHoldARecord() {
    const std::string caches = kit::AppContext::current().sandbox().cachesPath();
    ASSERT_TRUE(kit::writeFileAtomically(PXOwedRequests::folderBesideCaches(caches), "in the way"));
    ASSERT_TRUE(kit::writeFileAtomically(PXOwedRequests::spareFolderBesideCaches(caches), "in the way"));
  }
  PXAlarmViewControllerTest()
      : audio_(kit::testing::FakeAudioService::install()),
        sms_(kit::testing::FakeSmsComposer::install()) {
    PXReports::registerScreens();
    kit::UserDefaults::standard().setBool(PXAlarmViewController::kFirstHintKey, true);
    server().reply(PXAlarmEvidence::kAlarmPath, Reply::envelope(0));
    server().reply(kUploadPath, Reply::envelope(0));
    // The screen the alarm is opened from.
    push(kit::ViewController::create<PXBaseViewController>());
  }

  // The alarm screen as the registry makes it, pushed.
  PXAlarmViewController* open(bool fromHome = true) {
    std::unique_ptr<kit::ViewController> screen = PXReportScreens::create(
        PXMessageScreen::kAlarm, fromHome ? kit::Value{{"isFromHomePage", true}} : kit::Value());
    alarm_ = dynamic_cast<PXAlarmViewController*>(screen.get());
    EXPECT_NE(alarm_, nullptr);
    push(std::move(screen));
    return alarm_;
  }
  // A tap on the alarm button, the composer shown, and its result; the time
  // is then that of the result.
  void raise(Result result) {
    const size_t alarms = server().requestCount(PXAlarmEvidence::kAlarmPath);
    ASSERT_TRUE(tap(alarm_->alarmButton()));
    env().fastForwardBy(300ms);
    ASSERT_TRUE(sms_.finish(result));
    env().runUntilIdle();
    // The request reaches the server before virtual time runs past its time-out.
    if (result != Result::kCancelled) {
      ASSERT_TRUE(env().runUntil(
          [&] { return server().requestCount(PXAlarmEvidence::kAlarmPath) > alarms; }));
    }
  }
  // Sent, and the first segment started 1.5 s later.
  void raiseAndRecord() {
    raise(Result::kSent);
    env().fastForwardBy(1500ms);
    ASSERT_TRUE(alarm_->isRecording());
  }
  bool tapBack() { return tap(alarm_->navigationItem().leftBarButtonItem()->customView()); }
  bool onTop() const { return topScreenAs<PXAlarmViewController>() == alarm_; }
  // The toast's text without the padding it is shown with.
  std::string toast() const {
    const std::string shown = PXFastServiceAlertView::sharedInstance().visibleText();
    return shown.size() >= 4 ? shown.substr(2, shown.size() - 4) : shown;
  }
  size_t uploads() { return server().requestCount(kUploadPath); }
  // The server has seen `count` uploads and the owner has none in flight.
  bool uploaded(size_t count) {
    return env().runUntil([&] {
      return uploads() == count && PXAlarmEvidence::sharedInstance().pendingUploads() == 0;
    });
  }
  // Recordings made: the test recording is the first.
  int segmentsStarted() const { return audio_.recordersCreated() - 1; }

  kit::testing::FakeAudioService& audio_;
  kit::testing::FakeSmsComposer& sms_;
  PXAlarmViewController* alarm_ = nullptr;
};

TEST_F(PXAlarmViewControllerTest, FlowFromTheComposerToTheRecording) {
  struct Case {
    const char* name;
    bool canSend;
    std::optional<Result> result;
    std::optional<kit::TimeDelta> backAfter;
    std::string toast;
    size_t alarmRequests;
    bool records;
  };
  const Case kCases[] = {
      {"cannot send", false, std::nullopt, std::nullopt, "无法发送短信", 0, false},
      {"cancelled", true, Result::kCancelled, std::nullopt, "", 0, false},
      {"sent", true, Result::kSent, std::nullopt, "", 1, true},
      {"failed", true, Result::kFailed, std::nullopt, "短信发送失败，开始录音取证", 1, true},
      {"sent, back after 1 s", true, Result::kSent, 1s, "", 1, false},
      {"failed, back after 1 s", true, Result::kFailed, 1s, "短信发送失败，开始录音取证", 1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    sms_.setCanSendText(c.canSend);
    const size_t compositions = sms_.compositions().size();
    const int recorders = audio_.recordersCreated();
    open();
    if (c.result) {
      raise(*c.result);
    } else {
      ASSERT_TRUE(tap(alarm_->alarmButton()));
      env().fastForwardBy(300ms);
    }
    EXPECT_EQ(sms_.compositions().size(), compositions + (c.canSend ? 1 : 0));
    EXPECT_EQ(toast(), c.toast);
    EXPECT_FALSE(alarm_->progressHud() && alarm_->progressHud()->isShowing());
    EXPECT_EQ(alarm_->alarmView() != nullptr, !c.result || c.result == Result::kCancelled);
    // Sent: "报警成功" until the recording; failed: a blank page.
    EXPECT_EQ(alarm_->alarmSuccessView() != nullptr, c.result == Result::kSent);
    if (c.backAfter) {
      env().fastForwardBy(*c.backAfter);
      ASSERT_TRUE(tapBack());
      EXPECT_NE(alarm_->alarmView(), nullptr);
      EXPECT_EQ(alarm_->title(), "快速报警");
      EXPECT_EQ(alarm_->alarmSuccessView(), nullptr);
    }
    env().fastForwardBy(1499ms - c.backAfter.value_or(0s));
    EXPECT_FALSE(alarm_->isRecording());
    env().fastForwardBy(1ms);
    EXPECT_EQ(alarm_->isRecording(), c.records);
    EXPECT_EQ(alarm_->recordView() != nullptr, c.records);
    env().fastForwardBy(70s);
    EXPECT_EQ(audio_.recordersCreated() - recorders,
              c.records ? 1 + PXAlarmViewController::kSegmentCount : 1);
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount("alarm") == c.alarmRequests; }));
    ASSERT_TRUE(uploaded(c.records ? PXAlarmViewController::kSegmentCount : 0));
    env().fastForwardBy(10s);  // the last toast fades
    EXPECT_TRUE(onTop());
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

// A sheet that never saw "发送" owes nobody anything: cancelled, left with
// its screen, or cut off by a kill, it leaves nothing that this run or the
// next could send to the police.
TEST_F(PXAlarmViewControllerTest, AnAlarmSheetEndedBeforeSendSendsNothingNowOrAtTheNextStart) {
  enum class End { kCancel, kScreenGoes, kKill };
  struct Case {
    const char* name;
    End end;
  };
  for (const Case& c : {Case{"取消", End::kCancel}, Case{"the screen goes", End::kScreenGoes},
                        Case{"killed", End::kKill}}) {
    SCOPED_TRACE(c.name);
    open();
    ASSERT_TRUE(tap(alarm_->alarmButton()));
    env().fastForwardBy(300ms);
    ASSERT_NE(sms_.composer(), nullptr);
    switch (c.end) {
      case End::kCancel: ASSERT_TRUE(sms_.finish(Result::kCancelled)); break;
      case End::kScreenGoes: navigation().popViewController(false); break;
      case End::kKill: break;
    }
    env().runUntilIdle();
    // Nothing stored: a next start has nothing to send.
    EXPECT_THAT(PXOutboxRecordNames(), ::testing::IsEmpty());
    if (c.end == End::kKill) {
      alarm_ = nullptr;
      env().restartContext();
      EXPECT_THAT(PXOutboxRecordNames(), ::testing::IsEmpty());
      break;
    }
    env().fastForwardBy(10s);
    EXPECT_EQ(server().requestCount(PXAlarmEvidence::kAlarmPath), 0u);
    if (c.end == End::kCancel) navigation().popViewController(false);
    env().runUntilIdle();
  }
}

// From the press of 发送 the alarm is owed: it is stored and sent while the
// composer still holds the text message (a modem that takes its time). A kill
// before the server answers loses nothing: the next run sends it again, the
// same alarm.
TEST_F(PXAlarmViewControllerTest, AnAlarmIsKeptAndSentFromThePressOfSendSoAKillWhileTheComposerHoldsItLosesNothing) {
  const std::string alarm = PXAlarmEvidence::kAlarmPath;
  server().stall(alarm);
  open();
  ASSERT_TRUE(tap(alarm_->alarmButton()));
  env().fastForwardBy(300ms);
  EXPECT_THAT(PXOutboxRecordNames(), ::testing::IsEmpty()) << "kept before 发送";
  ASSERT_TRUE(sms_.pressSend());
  const std::string body = alarm_->alarmMessage();
  EXPECT_EQ(PXOutboxRecordNames().size(), 1u);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(alarm) == 1; })) << "not sent at 发送";
  const std::string id = server().lastRequest(alarm).formValue(PXAlarmEvidence::kAlarmIdParam);
  env().fastForwardBy(3s);

  alarm_ = nullptr;
  server().clearRequests();
  server().reply(alarm, Reply::envelope(0));
  env().restartContext();  // killed while the composer holds the message
  server().release(alarm);
  PXStartRun(env(), server());
  PXAlarmEvidence::sharedInstance();  // made at launch: takes up what the last run owed
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(alarm) == 1; }));
  EXPECT_EQ(server().lastRequest(alarm).formValue("content"), body);
  EXPECT_EQ(server().lastRequest(alarm).formValue(PXAlarmEvidence::kAlarmIdParam), id);
  ASSERT_TRUE(env().runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
  EXPECT_THAT(PXOutboxRecordNames(), ::testing::IsEmpty());
}

// An alarm that cannot be stored on the phone (a file stands where the
// outbox folder should be) lives only while the app runs: from 发送 until the
// server has it, the person reads so, over the sheet too, and no lesser
// notice (its retry) takes its place; what the screen tells meanwhile (the
// failed text, the recordings' uploads) gets its time, and the notice comes
// back after it. Once the server has the
// alarm it goes, and never shows again.
TEST_F(PXAlarmViewControllerTest, TheNotStoredNoticeStaysReadableUntilTheServerHasTheAlarm) {
  const std::string alarm = PXAlarmEvidence::kAlarmPath;
  ASSERT_NO_FATAL_FAILURE(nothingCanHoldARecord());
  // The first attempt meets a busy server (delivery stays open), the next ones a silent one.
  server().replyOnce(alarm, Reply::raw("busy", "text/plain", 503));
  open();
  ASSERT_TRUE(tap(alarm_->alarmButton()));
  env().fastForwardBy(300ms);
  ASSERT_TRUE(sms_.pressSend());
  env().runUntilIdle();
  EXPECT_EQ(toast(), PXAlarmEvidence::kNotStoredText) << "not told at 发送";
  ASSERT_TRUE(env().runUntil([&] {
    return server().requestCount(alarm) == 1 && PXOwedRequests::sharedInstance().attemptsInFlight() == 0;
  }));
  server().stall(alarm);
  env().runUntilIdle();
  ASSERT_TRUE(sms_.finish(Result::kFailed));
  env().runUntilIdle();

  // A minute, a tenth of a second at a time: the screen's notice has its
  // time, and otherwise the not-stored one shows, never the retry notice.
  std::vector<std::string> told;  // each notice as it came
  for (int step = 0; step < 600; ++step) {
    env().fastForwardBy(100ms);
    const std::string now = toast();
    // Never nothing, never the lesser notice; the screen's own notices have their time.
    ASSERT_TRUE(!now.empty() && now != PXAlarmEvidence::kNotDeliveredText)
        << "at " << (step + 1) * 100 << " ms: \"" << now << "\"";
    if (told.empty() || told.back() != now) told.push_back(now);
  }
  EXPECT_THAT(told, ::testing::Contains(PXAlarmViewController::kSendFailedText));
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back(), PXAlarmEvidence::kNotStoredText) << "not back after the screen's notice";
  EXPECT_GE(server().requestCount(alarm), 2u);

  // The next attempt is answered; the notice goes with its answer.
  server().release(alarm);
  server().reply(alarm, Reply::envelope(0));
  for (int step = 0; step < 60 && PXAlarmEvidence::sharedInstance().pendingAlarmRequests() > 0; ++step) {
    ASSERT_TRUE(!toast().empty() && toast() != PXAlarmEvidence::kNotDeliveredText)
        << step << " s after the release: \"" << toast() << "\"";
    env().fastForwardBy(1s);
    env().runUntilIdle();
  }
  ASSERT_TRUE(env().runUntil([] { return PXAlarmEvidence::sharedInstance().pendingAlarmRequests() == 0; }));
  env().runUntilIdle();
  EXPECT_NE(toast(), PXAlarmEvidence::kNotStoredText);
  for (int step = 0; step < 100; ++step) {
    env().fastForwardBy(100ms);
    ASSERT_NE(toast(), PXAlarmEvidence::kNotStoredText) << "shown after the server had it";
  }
  env().fastForwardBy(70s);
}

// With a full disk and a server that answers at once, the alarm is the
// server's before the composer tells anything: the notice that it lives only
// in memory is not shown afterwards, whatever the message's outcome.
TEST_F(PXAlarmViewControllerTest, AnUnstoredAlarmTheServerHasIsNotToldAsUnstored) {
  ASSERT_NO_FATAL_FAILURE(nothingCanHoldARecord());
  for (const Result result : {Result::kSent, Result::kFailed}) {
    SCOPED_TRACE(result == Result::kSent ? "sent" : "failed");
    server().clearRequests();
    open();
    ASSERT_TRUE(tap(alarm_->alarmButton()));
    env().fastForwardBy(300ms);
    ASSERT_TRUE(sms_.pressSend());
    ASSERT_TRUE(env().runUntil([&] {
      return server().requestCount(PXAlarmEvidence::kAlarmPath) == 1 &&
             PXAlarmEvidence::sharedInstance().pendingAlarmRequests() == 0;
    }));
    env().runUntilIdle();
    EXPECT_NE(toast(), PXAlarmEvidence::kNotStoredText);
    env().fastForwardBy(2s);
    ASSERT_TRUE(sms_.finish(result));
    for (int step = 0; step < 100; ++step) {
      env().fastForwardBy(100ms);
      ASSERT_NE(toast(), PXAlarmEvidence::kNotStoredText) << "at " << (step + 1) * 100 << " ms after the outcome";
    }
    env().fastForwardBy(70s);
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXAlarmViewControllerTest, TheAlarmRequestCarriesTheMessageAndTheTrip) {
  PXLiteStorage::sharedInstance().setAlarm_sms_number("110");
  PXLiteStorage::sharedInstance().setAlarm_sms_text("{user_name}在{loc_name}");
  PXLiteStorage::sharedInstance().setUser_name("王五");
  kit::Location fix;
  fix.coordinate = {31.2, 121.5};
  PXMoveContext::sharedInstance().setLocation(fix);
  PXUserLocInfo here = PXMoveContext::positionOfFix(fix);
  here.loc_name = "南京路";
  PXMoveContext::sharedInstance().setCurr_pos(here);
  PXMoveContext::sharedInstance().setMove_id(77);
  server().reply("move/77/upload", Reply::envelope(0));
  open();
  ASSERT_TRUE(tap(alarm_->alarmButton()));
  env().fastForwardBy(300ms);
  // The composer shows with the platform's own bar.
  EXPECT_NE(alarm_->messageController(), nullptr);
  EXPECT_TRUE(kit::NavigationBar::appearance().backgroundImage.isNull());
  ASSERT_TRUE(sms_.finish(Result::kSent));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("alarm") == 1; }));

  ASSERT_EQ(sms_.compositions().size(), 1u);
  EXPECT_EQ(sms_.compositions()[0].recipients, std::vector<std::string>{"110"});
  EXPECT_EQ(sms_.compositions()[0].body, "王五在南京路");
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("alarm") == 1; }));
  const PXFakeAppServer::Request request = server().lastRequest("alarm");
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.formValue("content"), "王五在南京路");
  EXPECT_EQ(request.formValue("type"), "3");
  EXPECT_EQ(request.formValue("isme"), "1");
  EXPECT_EQ(request.formValue("move_id"), "77");
  const std::optional<kit::Value> pos = kit::Json::parse(request.formValue("pos"));
  ASSERT_TRUE(pos);
  EXPECT_EQ((*pos)["loc_name"].stringValue(), "南京路");
  // The composer is gone and the bar looks as the application's bars do.
  env().fastForwardBy(300ms);
  EXPECT_EQ(alarm_->presentedViewController(), nullptr);
  EXPECT_EQ(alarm_->messageController(), nullptr);
  EXPECT_TRUE(kit::NavigationBar::appearance().backgroundImage.isSameObject(
      kit::Image::named("px_nav_bar_translucent")));
}

// A run started on a home where an earlier run saved a position (location
// services off, no fix yet) tells the police nothing of where the phone is:
// the saved position is where it was. A fix of this run is told with its own
// time while it is recent, and no longer once it has grown old.
TEST_F(PXAlarmViewControllerTest, TheAlarmNamesAPositionOnlyFromARecentFixOfThisRun) {
  PXLiteStorage::sharedInstance().setAlarm_sms_text("{user_name}在{loc_name}附近请求帮助。位置：{lat},{lng}");
  PXLiteStorage::sharedInstance().setUser_name("王五");
  {
    // What the earlier run left when it ended.
    PXMoveContext earlier;
    kit::Location fix;
    fix.coordinate = {31.920415, 118.835100};
    earlier.setLocation(fix);
    PXUserLocInfo there = PXMoveContext::positionOfFix(fix);
    there.loc_name = "中山路";
    earlier.setCurr_pos(there);
    earlier.synchronize();
  }
  PXMoveContext& context = PXMoveContext::sharedInstance();
  ASSERT_TRUE(context.location()) << "the saved position is restored";
  EXPECT_EQ(context.curr_pos().loc_name, "中山路");
  const auto alarm = [&] {
    server().clearRequests();
    open();
    raise(Result::kSent);
    const std::string body = sms_.compositions().back().body;
    const std::optional<kit::Value> pos =
        kit::Json::parse(server().lastRequest(PXAlarmEvidence::kAlarmPath).formValue("pos"));
    env().fastForwardBy(70s);
    navigation().popViewController(false);
    env().runUntilIdle();
    return std::make_pair(body, pos.value_or(kit::Value()));
  };

  {
    SCOPED_TRACE("restarted without a fix");
    const auto [body, pos] = alarm();
    EXPECT_EQ(body, "王五请求帮助。位置：未知");
    EXPECT_EQ(pos, kit::Value::dictionary()) << "no position";
  }

  kit::Location fix;
  fix.coordinate = {32.05, 118.78};
  fix.horizontalAccuracy = 20;
  fix.timestamp = kit::Time::now() - 30s;  // taken a little before it arrived
  context.setLocation(fix);
  PXUserLocInfo here = PXMoveContext::positionOfFix(fix);
  here.loc_name = "珠江路";
  context.setCurr_pos(here);
  {
    SCOPED_TRACE("a fix of this run");
    const auto [body, pos] = alarm();
    EXPECT_EQ(body, "王五在珠江路附近请求帮助。位置：32.050000,118.780000");
    EXPECT_EQ(pos["loc_name"], kit::Value("珠江路"));
    EXPECT_EQ(pos["lat"], kit::Value(here.lat));
    EXPECT_EQ(pos["lng"], kit::Value(here.lng));
    EXPECT_EQ(pos["time"], kit::Value(fix.timestamp.wholeSecondsSince1970())) << "the fix's time, not now";
  }

  env().fastForwardBy(PXMoveContext::kRecentFixAge);  // 70 s have gone by already
  {
    SCOPED_TRACE("the fix grown old");
    const auto [body, pos] = alarm();
    EXPECT_EQ(body, "王五请求帮助。位置：未知");
    EXPECT_EQ(pos, kit::Value::dictionary());
  }
}

// The alarm screen left open for minutes, with the device giving a fix every
// 30 s where the phone stands still: the location runs while the screen and
// its sheet are open, so the alarm names a fresh fix; the request names the
// fix the text names though a newer one comes while the sheet is open; once
// the screen has gone the location stops again.
TEST_F(PXAlarmViewControllerTest, WhileTheScreenOrItsSheetIsOpenTheAlarmNamesAFreshFixTheTextAndRequestShare) {
  kit::testing::FakeLocationService& device = kit::testing::FakeLocationService::install();
  server().reply("loc", Reply::envelope(0));
  PXLiteStorage::sharedInstance().setAlarm_sms_text("{user_name}请求帮助。位置：{lat},{lng}");
  PXLiteStorage::sharedInstance().setUser_name("王五");
  PXMoveContext& context = PXMoveContext::sharedInstance();
  const kit::LocationCoordinate2D here{32.05, 118.78};
  open();
  int64_t lastFixTime = 0;
  for (int fix = 0; fix <= 6; ++fix) {
    if (fix > 0) env().fastForwardBy(30s);
    lastFixTime = kit::Time::now().wholeSecondsSince1970();
    device.deliver(here);
    env().runUntilIdle();
  }
  env().fastForwardBy(20s);  // open 200 s, the newest fix 20 s old
  ASSERT_TRUE(context.recentFix()) << "the location stopped after the first fix";
  EXPECT_EQ(context.recentFix()->timestamp.wholeSecondsSince1970(), lastFixTime);

  ASSERT_TRUE(tap(alarm_->alarmButton()));
  env().fastForwardBy(300ms);
  ASSERT_EQ(sms_.compositions().size(), 1u);
  EXPECT_EQ(sms_.compositions()[0].body, "王五请求帮助。位置：32.050000,118.780000");
  // A newer fix, elsewhere, while the sheet covers the screen: still heard.
  env().fastForwardBy(30s);
  device.deliver(kit::LocationCoordinate2D{32.06, 118.79});
  env().runUntilIdle();
  EXPECT_EQ(context.location()->coordinate, (kit::LocationCoordinate2D{32.06, 118.79}));
  ASSERT_TRUE(sms_.finish(Result::kSent));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(PXAlarmEvidence::kAlarmPath) == 1; }));
  const kit::Value pos =
      kit::Json::parse(server().lastRequest(PXAlarmEvidence::kAlarmPath).formValue("pos")).value_or(kit::Value());
  kit::Location textFix;
  textFix.coordinate = here;
  const PXUserLocInfo told = PXMoveContext::positionOfFix(textFix);
  EXPECT_EQ(pos["lat"], kit::Value(told.lat));
  EXPECT_EQ(pos["lng"], kit::Value(told.lng));
  EXPECT_EQ(pos["time"], kit::Value(lastFixTime)) << "the fix the text names, as of that fix";

  EXPECT_GT(device.runningManagerCount(), 0u);
  navigation().popViewController(false);
  env().fastForwardBy(1s);
  EXPECT_EQ(device.runningManagerCount(), 0u) << "the location runs on after the screen has gone";
}

// The alarm holds back whatever else the app has to say exactly while it or
// its sheet is what the person sees: a screen pushed over it while the sheet
// is up leaves it held while the sheet still shows, and lets go as the sheet
// goes, for then that screen is what shows; back on top, it holds again.
TEST_F(PXAlarmViewControllerTest, TheAlarmHoldsOnlyWhileItOrItsSheetIsWhatThePersonSees) {
  const PXAlarmGate& gate = PXAlarmGate::sharedInstance();
  open();
  EXPECT_TRUE(gate.isAlarmOpen());
  ASSERT_TRUE(tap(alarm_->alarmButton()));
  env().fastForwardBy(300ms);
  ASSERT_NE(sms_.composer(), nullptr);
  push(kit::ViewController::create<PXBaseViewController>());
  env().fastForwardBy(1s);
  EXPECT_TRUE(gate.isAlarmOpen()) << "let go while its sheet showed";

  ASSERT_TRUE(sms_.finish(Result::kCancelled));
  env().fastForwardBy(1s);
  EXPECT_FALSE(gate.isAlarmOpen()) << "held under the screen pushed over it";
  navigation().popViewController(false);
  env().runUntilIdle();
  ASSERT_TRUE(onTop());
  EXPECT_TRUE(gate.isAlarmOpen()) << "not held back on top";
  navigation().popViewController(false);
  env().runUntilIdle();
  EXPECT_FALSE(gate.isAlarmOpen());
}

// The first fix arrives while the sheet is open: the text says the position
// is unknown, and so does the request.
TEST_F(PXAlarmViewControllerTest, AFirstFixWhileTheSheetIsOpenIsNamedNeitherByTheTextNorByTheRequest) {
  kit::testing::FakeLocationService& device = kit::testing::FakeLocationService::install();
  server().reply("loc", Reply::envelope(0));
  PXLiteStorage::sharedInstance().setAlarm_sms_text("{user_name}请求帮助。位置：{lat},{lng}");
  PXLiteStorage::sharedInstance().setUser_name("王五");
  open();
  ASSERT_TRUE(tap(alarm_->alarmButton()));
  env().fastForwardBy(300ms);
  device.deliver(kit::LocationCoordinate2D{32.05, 118.78});
  env().runUntilIdle();
  ASSERT_TRUE(PXMoveContext::sharedInstance().recentFix());
  ASSERT_TRUE(sms_.finish(Result::kSent));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(PXAlarmEvidence::kAlarmPath) == 1; }));
  EXPECT_EQ(sms_.compositions()[0].body, "王五请求帮助。位置：未知");
  EXPECT_EQ(kit::Json::parse(server().lastRequest(PXAlarmEvidence::kAlarmPath).formValue("pos")),
            kit::Value::dictionary());
}

TEST_F(PXAlarmViewControllerTest, TheBannerOnlyFromHomeOpensTheWantedPersons) {
  navigation().setNavigationBarHidden(true);
  open(/*fromHome=*/false);
  EXPECT_EQ(alarm_->reportButton(), nullptr);
  // The background shows under a clear, translucent bar.
  EXPECT_FALSE(navigation().isNavigationBarHidden());
  EXPECT_TRUE(navigation().navigationBar()->isTranslucent());
  EXPECT_TRUE(alarm_->naviImageView()->image().isNull());
  navigation().popViewController(false);
  env().runUntilIdle();

  open(/*fromHome=*/true);
  ASSERT_NE(alarm_->reportButton(), nullptr);
  EXPECT_EQ(alarm_->reportButton()->frame(), (kit::Rect{0, 528, 320, 40}));
  server().reply("warrants",
                 Reply::envelope(0, "", {{"has_more", false}, {"warrants", kit::Value::array()}}));
  ASSERT_TRUE(tap(alarm_->reportButton()));
  env().fastForwardBy(1s);
  EXPECT_NE(topScreenAs<PXReportListViewController>(), nullptr);
}

TEST_F(PXAlarmViewControllerTest, TheFirstUseHintIsAnsweredOnce) {
  struct Case {
    const char* name;
    int button;
    bool staysOpen;
  };
  for (const Case& c : {Case{"放弃 closes the screen", 0, false}, Case{"继续 stays", 1, true}}) {
    SCOPED_TRACE(c.name);
    kit::UserDefaults::standard().setBool(PXAlarmViewController::kFirstHintKey, false);
    open();
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->message(), PXAlarmViewController::kFirstHintMessage);
    EXPECT_EQ(alerts()[0]->title(), "");
    ASSERT_TRUE(tapAlertButton(c.button));
    env().fastForwardBy(1s);
    EXPECT_EQ(onTop(), c.staysOpen);
    EXPECT_TRUE(kit::UserDefaults::standard().boolForKey(PXAlarmViewController::kFirstHintKey));
    if (c.staysOpen) navigation().popViewController(false);
    env().runUntilIdle();
    open();
    EXPECT_TRUE(alerts().empty());
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXAlarmViewControllerTest, TheTestRecordingGoesToTmpAndLeavesNothing) {
  open();
  ASSERT_NE(audio_.recorder(), nullptr);
  const std::string caf = kit::joinPath(env().homePath(), "tmp/RecordTest.caf");
  EXPECT_EQ(audio_.recorder()->path(), caf);
  EXPECT_FALSE(audio_.recorder()->isMeteringEnabled() &&
               PXAudioRecord::sharedInstance().isUpdatingMeters());
  env().fastForwardBy(2s);
  EXPECT_FALSE(audio_.recorder()->isRecording());
  EXPECT_FALSE(kit::fileExists(caf));
  EXPECT_FALSE(kit::fileExists(kit::joinPath(env().homePath(), "tmp/RecordTest.amr")));

  // Leaving within the 2 s stops it too, and a later alarm uploads only its own segments.
  navigation().popViewController(false);
  env().runUntilIdle();
  open();
  ASSERT_TRUE(tapBack());
  env().fastForwardBy(1s);
  EXPECT_FALSE(audio_.recorder()->isRecording());
  open();
  env().fastForwardBy(2s);
  raiseAndRecord();
  env().fastForwardBy(10s);
  ASSERT_TRUE(uploaded(1));
  EXPECT_THAT(server().lastRequest(kUploadPath).part("data")->fileName,
              ::testing::StartsWith("alarmRecord_"));
}

TEST_F(PXAlarmViewControllerTest, AnAlarmTheServerHoldsIsSentAgainUntilItArrivesAndTheUserIsTold) {
  const std::string alarm = PXAlarmEvidence::kAlarmPath;
  PXAlarmEvidence& evidence = PXAlarmEvidence::sharedInstance();
  server().stall(alarm);
  open();
  raise(Result::kSent);
  const std::string content = server().lastRequest(alarm).formValue("content");
  // The alarm is not the screen's: it goes on after the screen.
  navigation().popViewController(false);
  env().runUntilIdle();

  // An attempt held by the server is given up after its 20 s. The transport's
  // report of the request's last bytes may reach the main loop after their
  // arrival and restart the time-out from there: time moves on until the
  // attempt has ended, the state checked next.
  auto heldAttemptGivenUp = [&] {
    env().fastForwardBy(20s);
    return env().runUntil([&] {
      if (PXOwedRequests::sharedInstance().attemptsInFlight() == 0) return true;
      env().fastForwardBy(1s);
      return false;
    });
  };
  ASSERT_TRUE(heldAttemptGivenUp());
  ASSERT_TRUE(env().runUntil([&] {
    env().runUntilIdle();
    return toast() == PXAlarmEvidence::kNotDeliveredText;
  }));
  EXPECT_EQ(evidence.pendingAlarmRequests(), 1u);
  env().fastForwardBy(5s);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(alarm) == 2; }));
  ASSERT_TRUE(heldAttemptGivenUp());  // given up again: the user was told already
  env().runUntilIdle();
  EXPECT_EQ(toast(), "");
  EXPECT_EQ(evidence.pendingAlarmRequests(), 1u);

  // Ten seconds later the server answers; nothing more is sent.
  server().release(alarm);
  env().fastForwardBy(10s);
  ASSERT_TRUE(env().runUntil([&] {
    env().runUntilIdle();
    return server().requestCount(alarm) == 3 && evidence.pendingAlarmRequests() == 0;
  }));
  EXPECT_EQ(server().lastRequest(alarm).formValue("content"), content);
  env().fastForwardBy(3min);
  EXPECT_EQ(server().requestCount(alarm), 3u);
  EXPECT_TRUE(PXRetryArchiveNames().empty());

  // However many attempts, the server can tell they are one alarm.
  std::set<std::string> ids;
  for (const auto& sent : server().requestsTo(alarm)) ids.insert(sent.formValue(PXAlarmEvidence::kAlarmIdParam));
  EXPECT_EQ(ids.size(), 1u);
  EXPECT_FALSE(ids.begin()->empty());

  // A later alarm is on disk, first in line, before its first attempt.
  server().stall(alarm);
  PXAlarmEvidence::sharedInstance().sendAlarmRequest("second");
  ASSERT_THAT(PXRetryArchiveLevels(), ::testing::ElementsAre(PXAlarmEvidence::kRetryLevel));
  const std::unique_ptr<PXGenericRequest> archived = PXRetryArchive(PXRetryArchiveNames()[0]);
  ASSERT_NE(archived, nullptr);
  EXPECT_EQ(archived->method(), PXGenericRequest::kPost);
  EXPECT_EQ(archived->params()->find("content")->stringValue(), "second");
  EXPECT_NE(archived->params()->find(PXAlarmEvidence::kAlarmIdParam)->stringValue(), *ids.begin());
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(alarm) == 4; }));
  server().release(alarm);
  ASSERT_TRUE(env().runUntil([&] {
    env().runUntilIdle();
    return evidence.pendingAlarmRequests() == 0;
  }));
  EXPECT_TRUE(PXRetryArchiveNames().empty());
}

// Raised with the composer's result, without waiting for the server.
TEST_F(PXAlarmViewControllerTest, OfflineTheFailedTextMessageIsToldBeforeTheRetrying) {
  struct Case {
    const char* name;
    Result result;
    kit::MessageDelivery delivery;
  };
  const Case kCases[] = {{"failed", Result::kFailed, kit::MessageDelivery::kSent},
                         {"not sent", Result::kSent, kit::MessageDelivery::kNotSent}};
  network().setStatus(kit::NetworkStatus::kNotReachable);
  env().runUntilIdle();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    open();
    ASSERT_TRUE(tap(alarm_->alarmButton()));
    env().fastForwardBy(300ms);
    ASSERT_TRUE(sms_.finish(c.result, c.delivery));
    env().runUntilIdle();
    // The person reads that the text message failed, so that they call...
    EXPECT_EQ(toast(), PXAlarmViewController::kSendFailedText);
    env().fastForwardBy(1s);
    EXPECT_EQ(toast(), PXAlarmViewController::kSendFailedText);
    // ...and then, apart, that the network alarm is being retried.
    env().fastForwardBy(1500ms);
    EXPECT_EQ(toast(), PXAlarmEvidence::kNotDeliveredText);
    EXPECT_GE(PXAlarmEvidence::sharedInstance().pendingAlarmRequests(), 1u);
    navigation().popViewController(false);
    env().fastForwardBy(10s);
  }
  EXPECT_EQ(server().requestCount(PXAlarmEvidence::kAlarmPath), 0u);
  // Both are sent once the network is back; the server holds them until both came.
  const std::string alarm = PXAlarmEvidence::kAlarmPath;
  auto alarmsSeen = [&] {
    std::set<std::string> ids;
    for (const auto& sent : server().requestsTo(alarm)) ids.insert(sent.formValue(PXAlarmEvidence::kAlarmIdParam));
    return ids.size();
  };
  // The retry queue's pass sends the evidence again meanwhile: between "send"
  // and its next event it has a request on the way.
  struct Pass {
    std::mutex mutex;
    bool sending = false;
  };
  auto pass = std::make_shared<Pass>();
  PXFastServiceRequest::sharedInstance().setPassObserverForTesting([pass](const std::string& event) {
    std::lock_guard lock(pass->mutex);
    pass->sending = event.starts_with("send");
  });
  auto passQuiet = [&] {
    std::lock_guard lock(pass->mutex);
    return !pass->sending;
  };
  // Time moves only while every request on its way is held at the server,
  // and from one timer to the next, so that none is sent while it moves.
  auto stepUntil = [&](const std::function<bool()>& done) {
    const kit::TimeTicks giveUp = env().clock().nowTicks() + kit::seconds(5 * 60);
    for (;;) {
      if (!env().runUntil(passQuiet) || !env().waitForReplies()) return false;
      if (done()) return true;
      const std::optional<kit::TimeTicks> due = env().loop().nextDueTime();
      if (!due || *due > giveUp) return false;
      env().fastForwardBy(*due - env().clock().nowTicks());
    }
  };
  server().stall(alarm);
  network().setStatus(kit::NetworkStatus::kReachableViaWiFi);
  EXPECT_TRUE(stepUntil([&] { return alarmsSeen() == 2; }));
  server().release(alarm);
  EXPECT_TRUE(stepUntil([&] { return PXAlarmEvidence::sharedInstance().pendingAlarmRequests() == 0; }));
  PXFastServiceRequest::sharedInstance().setPassObserverForTesting(nullptr);
}

// What an answer proves: a refusal ends the alarm and the person is told;
// anything that leaves delivery open sends it again.
TEST_F(PXAlarmViewControllerTest, ARefusedAlarmEndsWithTheServersWordsAnOpenOneIsSentAgain) {
  struct Case {
    const char* name;
    Reply reply;
    bool refused;
    std::string told;
  };
  const std::string refused = PXAlarmEvidence::kRefusedText;
  const Case kCases[] = {
      {"403 page", Reply::raw("<html>forbidden</html>", "text/html", 403), true, refused},
      {"empty 404", Reply::raw("", "text/plain", 404), true, refused},
      {"413 page", Reply::raw("<html>too large</html>", "text/html", 413), true, refused},
      {"refusal envelope", Reply::envelope(7001, "重复报警"), true, refused + "：重复报警"},
      {"500 page", Reply::raw("<html>oops</html>", "text/html", 500), false, ""},
      {"503 envelope", Reply::json(R"({"error":1,"message":"busy"})", 503), true, refused + "：busy"},
      {"429", Reply::raw("", "text/plain", 429), false, ""},
      {"408", Reply::raw("", "text/plain", 408), false, ""},
      {"unreadable 200", Reply::raw("<html></html>", "text/html", 200), false, ""},
      {"reset", Reply::reset(), false, ""},
  };
  PXAlarmEvidence& evidence = PXAlarmEvidence::sharedInstance();
  const std::string alarm = PXAlarmEvidence::kAlarmPath;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    server().reply(alarm, c.reply);
    evidence.sendAlarmRequest(c.name);
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(alarm) == 1; }));
    ASSERT_TRUE(waitForReplies());
    if (c.refused) {
      EXPECT_EQ(evidence.pendingAlarmRequests(), 0u);
      EXPECT_TRUE(PXRetryArchiveNames().empty());
      ASSERT_NE(topAlert(), nullptr);
      EXPECT_EQ(topAlert()->message(), c.told);
      env().fastForwardBy(5min);
      EXPECT_EQ(server().requestCount(alarm), 1u);
      ASSERT_TRUE(tapAlertButton(0));
      continue;
    }
    EXPECT_EQ(evidence.pendingAlarmRequests(), 1u);
    EXPECT_EQ(PXRetryArchiveNames().size(), 1u);
    env().fastForwardBy(5s);
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(alarm) == 2; }));
    ASSERT_TRUE(waitForReplies());
    server().reply(alarm, Reply::envelope(0));
    env().fastForwardBy(10s);
    ASSERT_TRUE(env().runUntil([&] {
      env().runUntilIdle();
      return evidence.pendingAlarmRequests() == 0;
    }));
    EXPECT_TRUE(PXRetryArchiveNames().empty());
  }
}

// A refusal asks the person to act: it stays until answered, whole and
// wrapped, the instruction to call first, whatever the screen does meanwhile.
TEST_F(PXAlarmViewControllerTest, ALongRefusalIsAnAlertThatStaysWholeUntilAnswered) {
  const std::string words = "您的账号存在异常操作，报警服务暂时无法受理，请联系客服或直接拨打报警电话处理此事";
  server().reply(PXAlarmEvidence::kAlarmPath, Reply::envelope(7001, words));
  open();
  raiseAndRecord();
  ASSERT_TRUE(waitForReplies());
  env().runUntilIdle();
  ASSERT_EQ(alerts().size(), 1u);
  PXMaskAlertView* alert = topAlert();
  const std::string text = std::string(PXAlarmEvidence::kRefusedText) + "：" + words;
  EXPECT_EQ(alert->message(), text);
  EXPECT_TRUE(alert->message().starts_with("报警信息未被受理，请直接拨打报警电话"));
  // Wrapped inside the box: several lines, none cut at its edges.
  const kit::Label* label = alert->messageLabel();
  EXPECT_EQ(label->text(), text);
  EXPECT_EQ(label->numberOfLines(), 0);
  EXPECT_GE(label->frame().height, 3 * label->font().lineHeight());
  EXPECT_LE(label->frame().maxX(), alert->backgroundView()->bounds().width);
  // The recording goes on behind it, and it is still there a minute later.
  env().fastForwardBy(60s);
  EXPECT_EQ(topAlert(), alert);
  EXPECT_TRUE(alert->isWindowVisible());
  ASSERT_TRUE(tapAlertButton(0));
  env().runUntilIdle();
  EXPECT_TRUE(alerts().empty());
}

// The transport must not repeat an alarm on its own: a server that reads it
// and drops the connection sees it once per attempt the app makes.
TEST_F(PXAlarmViewControllerTest, AConnectionDroppedAfterTheAlarmWasReadIsNotResentByTheTransport) {
  const std::string alarm = PXAlarmEvidence::kAlarmPath;
  // A kept-alive connection to the server first.
  server().reply("warm", Reply::envelope(0));
  bool warmed = false;
  auto warm = PXGenericRequest::create("warm");
  warm->onComplete = [&](const PXResult&, int, const std::string&) { warmed = true; };
  warm->doGet();
  ASSERT_TRUE(env().runUntil([&] { return warmed; }));

  server().reply(alarm, Reply::reset());
  PXAlarmEvidence::sharedInstance().sendAlarmRequest("dropped");
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(alarm) == 1; }));
  ASSERT_TRUE(waitForReplies());
  EXPECT_EQ(server().requestCount(alarm), 1u);
  server().reply(alarm, Reply::envelope(0));
  env().fastForwardBy(5s);
  ASSERT_TRUE(env().runUntil([&] {
    env().runUntilIdle();
    return PXAlarmEvidence::sharedInstance().pendingAlarmRequests() == 0;
  }));
  EXPECT_EQ(server().requestCount(alarm), 2u);
}

// Raised by one person offline; another signs in before the network returns.
TEST_F(PXAlarmViewControllerTest, AResentAlarmGoesAsThePersonWhoRaisedIt) {
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  store.setUser_id("L1001");
  store.setToken("t-1001");
  network().setStatus(kit::NetworkStatus::kNotReachable);
  env().runUntilIdle();
  PXAlarmEvidence::sharedInstance().sendAlarmRequest("raised by L1001");
  store.endSignIn();
  // Sent after the sign-out alone, then after another sign-in.
  network().setStatus(kit::NetworkStatus::kReachableViaWiFi);
  server().stall(PXAlarmEvidence::kAlarmPath);
  env().fastForwardBy(5s);
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(PXAlarmEvidence::kAlarmPath) == 1; }));
  store.setUser_id("L2002");
  store.setToken("t-2002");
  server().reply(PXAlarmEvidence::kAlarmPath, Reply::raw("", "text/plain", 502));
  server().release(PXAlarmEvidence::kAlarmPath);
  ASSERT_TRUE(waitForReplies());
  server().reply(PXAlarmEvidence::kAlarmPath, Reply::envelope(0));
  env().fastForwardBy(10s);
  ASSERT_TRUE(env().runUntil([&] {
    env().runUntilIdle();
    return PXAlarmEvidence::sharedInstance().pendingAlarmRequests() == 0;
  }));
  const auto sent = server().requestsTo(PXAlarmEvidence::kAlarmPath);
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& request : sent) {
    EXPECT_EQ(request.header("uid"), "L1001");
    EXPECT_EQ(request.header("token"), "t-1001");
  }
  EXPECT_EQ(store.user_id(), "L2002");
}

// With nobody signed in at the press of 发送, the alarm is the person's whose
// sign-in this run lost last (replaced elsewhere, refused), made with the
// token they last had, so that a sign-in refusal keeps it for their next
// sign-in, and of the trip that loss ended, with its evidence; it is
// nobody's and of no trip only when no sign-in was lost since the start or a
// sign-out by choice, and a refusal then ends it, as ever.
TEST_F(PXAlarmViewControllerTest, AnAlarmPressedWithNobodySignedInIsThePersonsWhoseSignInWasLostLast) {
  // What becomes of the sign-ins before the press.
  enum class Step { kSignInL1001, kSignInL2002, kWalk, kLose, kSignOut };
  constexpr int32_t kWalkId = 57;
  const auto take = [](Step step) {
    PXLiteStorage& store = PXLiteStorage::sharedInstance();
    switch (step) {
      case Step::kSignInL1001:
      case Step::kSignInL2002:
        store.setIs_user_kicked(false);
        store.setToken(step == Step::kSignInL1001 ? "t-1001" : "t-2002");
        store.setUser_id(step == Step::kSignInL1001 ? "L1001" : "L2002");
        break;
      case Step::kWalk:  // started, running (a loss ends it)
        PXMoveContext::sharedInstance().setMove_id(kWalkId);
        PXMoveContext::sharedInstance().setType(1);
        break;
      case Step::kLose:  // replaced elsewhere, or refused
        store.endSignIn();
        break;
      case Step::kSignOut:  // by choice, in 设置, which ends a running trip first
        PXMoveContext::sharedInstance().willSignOut();
        store.setIs_user_kicked(true);
        store.setToken(std::nullopt);
        store.setUser_id(std::nullopt);
        break;
    }
  };
  struct Case {
    const char* name;
    std::vector<Step> before;
    std::string uid;
    std::string token;
    int32_t moveId;
  };
  using enum Step;
  const Case kCases[] = {
      {"nobody signed in since the start", {}, "", "", 0},
      {"lost", {kSignInL1001, kLose}, "L1001", "t-1001", 0},
      {"lost on a walk", {kSignInL1001, kWalk, kLose}, "L1001", "t-1001", kWalkId},
      {"signed out by choice on a walk", {kSignInL1001, kWalk, kSignOut}, "", "", 0},
      {"lost, then another signed in and out", {kSignInL1001, kLose, kSignInL2002, kSignOut}, "", "", 0},
      {"lost, then another's lost", {kSignInL1001, kLose, kSignInL2002, kLose}, "L2002", "t-2002", 0},
      {"lost on a walk, then another's lost",
       {kSignInL1001, kWalk, kLose, kSignInL2002, kLose}, "L2002", "t-2002", 0},
      {"lost on a walk, then signed in again and lost",
       {kSignInL1001, kWalk, kLose, kSignInL1001, kLose}, "L1001", "t-1001", 0},
  };
  // As at launch: the owner hears every sign-in lost before the press.
  PXAlarmEvidence::sharedInstance();
  server().reply(PXAlarmEvidence::kAlarmPath, Reply::envelope(6002, "登录已失效"));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    for (Step step : c.before) take(step);
    open();
    raise(Result::kSent);
    ASSERT_TRUE(waitForReplies());
    env().runUntilIdle();
    const PXFakeAppServer::Request alarm = server().lastRequest(PXAlarmEvidence::kAlarmPath);
    EXPECT_EQ(alarm.header("uid"), c.uid);
    EXPECT_EQ(alarm.header("token"), c.token);
    EXPECT_EQ(alarm.formValue("move_id"), std::to_string(c.moveId));
    EXPECT_EQ(PXAlarmEvidence::sharedInstance().alarmTrip(), c.moveId) << "its evidence goes to another trip";
    EXPECT_FALSE(PXMoveContext::sharedInstance().isMoving());
    // Kept for its raiser's next sign-in, or ended by the refusal.
    EXPECT_EQ(PXOwedRequests::sharedInstance().keptForSignInCountForTesting(), c.uid.empty() ? 0u : 1u);
    EXPECT_EQ(PXAlarmEvidence::sharedInstance().pendingAlarmRequests(), c.uid.empty() ? 0u : 1u);
    PXOwedRequests::sharedInstance().dropAllTo(PXAlarmEvidence::kAlarmPath);
    // What else was said waits for the alarm to close.
    navigation().popViewController(false);
    env().fastForwardBy(10s);
    while (!alerts().empty()) ASSERT_TRUE(tapAlertButton(0));
  }
}

// A notice of an alarm that waits for the toast on screen shows only if its
// raiser is still the person at the phone when its turn comes.
TEST_F(PXAlarmViewControllerTest, ANoticeWaitingForItsTurnIsNotShownToTheNextPerson) {
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  store.setUser_id("L1001");
  store.setToken("t-1001");
  server().reply(PXAlarmEvidence::kAlarmPath, Reply::raw("", "text/plain", 503));
  PXFastServiceAlertView::show("另一条提示");
  PXAlarmEvidence::sharedInstance().sendAlarmRequest("raised by L1001");
  ASSERT_TRUE(waitForReplies());
  env().runUntilIdle();
  ASSERT_EQ(server().requestCount(PXAlarmEvidence::kAlarmPath), 1u);
  // Another person before the other toast has had its time.
  store.endSignIn();
  store.setUser_id("L2002");
  store.setToken("t-2002");
  // Up to the alarm's next attempt (5 s after the first), long after the
  // other toast is gone.
  for (int step = 0; step < 45; ++step) {
    ASSERT_NE(toast(), PXAlarmEvidence::kNotDeliveredText) << "at " << step * 100 << " ms";
    env().fastForwardBy(100ms);
  }
  EXPECT_EQ(server().requestCount(PXAlarmEvidence::kAlarmPath), 1u);
}

// A trip that ends 15 s into the recording: every segment of the alarm's
// recording, the later ones included, goes to the trip it was raised in.
TEST_F(PXAlarmViewControllerTest, EvidenceOfAnAlarmRaisedInATripGoesToThatTripThoughItEndsMidRecording) {
  server().reply("move/77/upload", Reply::envelope(0));
  PXMoveContext& context = PXMoveContext::sharedInstance();
  context.setMove_id(77);
  open(false);
  raiseAndRecord();
  EXPECT_EQ(server().lastRequest(PXAlarmEvidence::kAlarmPath).formValue("move_id"), "77");
  env().fastForwardBy(15s);
  context.resetContext();
  env().fastForwardBy(45s);
  ASSERT_TRUE(env().runUntil([&] {
    env().runUntilIdle();
    return server().requestCount("move/77/upload") == 6 &&
           PXAlarmEvidence::sharedInstance().pendingUploads() == 0;
  }));
  EXPECT_EQ(server().requestCount(kUploadPath), 0u);
  EXPECT_EQ(PXAlarmEvidence::sharedInstance().alarmTrip(), 77);

  // A later alarm raised without a trip records to trip 0.
  raiseAndRecord();
  ASSERT_TRUE(tap(alarm_->recordFinishButton()));
  ASSERT_TRUE(uploaded(1));
  EXPECT_EQ(server().requestCount("move/77/upload"), 6u);
}

TEST_F(PXAlarmViewControllerTest, EverySegmentIsUploadedThoughTheServerStallsThenThePageReturns) {
  open();
  server().stall(kUploadPath);
  raiseAndRecord();
  EXPECT_EQ(alarm_->title(), "快速报警录音");
  EXPECT_EQ(alarm_->recordLabel()->text(), "00:60");
  env().fastForwardBy(1s);
  EXPECT_EQ(alarm_->recordLabel()->text(), "00:59");

  // 25 s in: two segments have ended, both uploads wait, none was given up.
  env().fastForwardBy(24s);
  ASSERT_TRUE(env().runUntil([&] { return uploads() == 2; }));
  EXPECT_EQ(PXAlarmEvidence::sharedInstance().pendingUploads(), 2u);
  EXPECT_TRUE(alarm_->isRecording());
  server().release(kUploadPath);
  ASSERT_TRUE(uploaded(2));
  EXPECT_EQ(toast(), "");  // earlier segments tell the user nothing

  env().fastForwardBy(26s);
  EXPECT_EQ(alarm_->recordLabel()->text(), "00:9");
  server().stall(kUploadPath);
  env().fastForwardBy(9s);
  EXPECT_EQ(alarm_->recordLabel()->text(), "00:0");
  ASSERT_TRUE(env().runUntil([&] { return uploads() == 6; }));
  EXPECT_FALSE(alarm_->isRecording());
  EXPECT_EQ(segmentsStarted(), 6);
  // The page waits for the sixth upload's answer.
  EXPECT_NE(alarm_->recordView(), nullptr);
  server().release(kUploadPath);
  ASSERT_TRUE(uploaded(6));
  EXPECT_NE(alarm_->alarmView(), nullptr);
  EXPECT_EQ(alarm_->recordView(), nullptr);
  EXPECT_EQ(alarm_->title(), "快速报警");
  EXPECT_EQ(toast(), "录音上传完成");

  std::set<std::string> names;
  for (const PXFakeAppServer::Request& upload : server().requestsTo(kUploadPath)) {
    EXPECT_EQ(upload.method, "POST");
    EXPECT_EQ(upload.formValue("type"), "2");
    EXPECT_EQ(upload.formValue("duration"), "10");
    EXPECT_EQ(upload.formValue("move_id"), "0");
    // No fix: no position, never (0, 0) as of the upload.
    EXPECT_EQ(kit::Json::parse(upload.formValue("pos")), kit::Value::dictionary());
    const PXFakeAppServer::Part* data = upload.part("data");
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(isSegmentWithoutPosition(data->fileName)) << data->fileName;
    EXPECT_TRUE(data->content.starts_with("#!AMR\n"));
    names.insert(data->fileName);
  }
  EXPECT_EQ(names.size(), 6u);
  env().fastForwardBy(60s);
  EXPECT_EQ(uploads(), 6u);
  EXPECT_EQ(segmentsStarted(), 6);
}

// One pass of the retry queue to its end, the virtual clock moved through its
// waits; what it sent ("send <archive name>").
std::vector<std::string> replayRetryQueue(kit::testing::TestEnvironment& env) {
  struct Events {
    std::mutex mutex;
    std::deque<std::string> heard;
  };
  auto events = std::make_shared<Events>();
  PXFastServiceRequest& queue = PXFastServiceRequest::sharedInstance();
  queue.setPassObserverForTesting([events](const std::string& event) {
    std::lock_guard lock(events->mutex);
    events->heard.push_back(event);
    kit::RunLoop::postToMainFromAnyThread([] {});  // wakes runUntil()
  });
  kit::WorkerQueue::post([&queue] { queue.checkAndRestoreFailedRequest(); });
  std::vector<std::string> sent;
  for (;;) {
    std::string event;
    const bool heard = env.runUntil([&] {
      std::lock_guard lock(events->mutex);
      if (events->heard.empty()) return false;
      event = events->heard.front();
      events->heard.pop_front();
      return true;
    });
    if (!heard || event == "end") break;
    if (event.starts_with("wait ")) env.fastForwardBy(kit::seconds(std::stoi(event.substr(5))));
    if (event.starts_with("send ")) sent.push_back(event);
  }
  queue.setPassObserverForTesting(nullptr);
  // Whatever the pass posted back (its requests' outcomes, their notices).
  env.runUntilIdle();
  return sent;
}

// The segments' files in Caches.
std::set<std::string> segmentFiles() {
  std::set<std::string> names;
  const std::string caches = kit::AppContext::current().sandbox().cachesPath();
  for (const auto& entry : std::filesystem::directory_iterator(caches)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("alarmRecord_")) names.insert(name);
  }
  return names;
}

// A segment is owed: its upload is in the retry store before its first
// attempt, is sent again while delivery is open, and its file stays until the
// server has it, then goes.
TEST_F(PXAlarmViewControllerTest, ASegmentIsStoredFirstSentAgainUntilTheServerHasItThenRemoved) {
  open();
  raiseAndRecord();
  env().fastForwardBy(10s);
  ASSERT_TRUE(uploaded(1));
  EXPECT_THAT(segmentFiles(), ::testing::IsEmpty());

  server().stall(kUploadPath);
  env().fastForwardBy(10s);
  ASSERT_TRUE(env().runUntil([&] { return uploads() == 2; }));
  EXPECT_THAT(PXRetryArchiveLevels(), ::testing::ElementsAre(PXUploadManager::kRetryLevel));
  const std::string sentName = server().requestsTo(kUploadPath).back().part("data")->fileName;
  EXPECT_TRUE(segmentFiles().contains(sentName));
  EXPECT_TRUE(isSegmentWithoutPosition(sentName));

  // Dropped after it was read: it may not have arrived.
  server().reply(kUploadPath, Reply::reset());
  server().release(kUploadPath);
  ASSERT_TRUE(waitForReplies());
  EXPECT_TRUE(segmentFiles().contains(sentName));
  EXPECT_EQ(PXRetryArchiveNames().size(), 1u);
  server().reply(kUploadPath, Reply::envelope(0));
  env().fastForwardBy(5s);
  ASSERT_TRUE(env().runUntil([&] { return PXOwedRequests::sharedInstance().pendingCount() == 0; }));
  const auto sent = server().requestsTo(kUploadPath);
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                          [&](const auto& upload) { return upload.part("data")->fileName == sentName; }),
            2);
  EXPECT_FALSE(segmentFiles().contains(sentName));
  EXPECT_THAT(PXRetryArchiveNames(), ::testing::IsEmpty());
}

// What a run killed during an alarm leaves: a segment no archive names (the
// server refused it, or nothing says it has it), one still owed, and the one
// that was recording; and one this run records. Only what is owed stays for
// its upload; the person's other recordings are kept aside, none removed.
TEST_F(PXAlarmViewControllerTest, AtStartSegmentsNoUploadHoldsAreKeptAsideNeverRemoved) {
  const std::string caches = kit::AppContext::current().sandbox().cachesPath();
  const std::string kept = kit::joinPath(kit::AppContext::current().sandbox().documentsPath(),
                                         PXAlarmEvidence::kKeptFolder);
  const std::string unnamed = "alarmRecord_100.000000_0.000000_0.000000.amr";
  const std::string queued = "alarmRecord_110.000000_0.000000_0.000000.amr";
  const std::string cutOff = "alarmRecord_120.000000_0.000000_0.000000.caf";
  const std::string recordingNow = PXAlarmEvidence::segmentFileName(kit::Time::now().secondsSince1970() + 1, std::nullopt);
  for (const std::string& name : {unnamed, queued, cutOff, recordingNow, std::string("other.amr")}) {
    ASSERT_TRUE(kit::writeFileAtomically(kit::joinPath(caches, name), "#!AMR\n"));
  }
  ASSERT_TRUE(kit::makeDirectories(kit::joinPath(caches, "network")));
  ASSERT_TRUE(kit::writeFileAtomically(kit::joinPath(caches, "network/10_110_x_0.110"),
                                       R"({"upload_file_object":")" + kit::joinPath(caches, queued) + R"("})"));
  // A folder that is not there is passed over.
  const std::string unreadable = kit::joinPath(caches, "gone");

  std::optional<size_t> keptCount;
  PXAlarmEvidence::removeLeftSegments(caches, kit::AppContext::current().sandbox().documentsPath(),
                                      {kit::joinPath(caches, "network"), unreadable},
                                      [&](size_t count) { keptCount = count; });
  ASSERT_TRUE(env().runUntil([&] { return keptCount.has_value(); }));
  EXPECT_EQ(*keptCount, 2u);
  EXPECT_THAT(segmentFiles(), ::testing::ElementsAre(queued, recordingNow));
  EXPECT_TRUE(kit::fileExists(kit::joinPath(kept, unnamed)));
  EXPECT_TRUE(kit::fileExists(kit::joinPath(kept, cutOff)));
  EXPECT_TRUE(kit::fileExists(kit::joinPath(caches, "other.amr")));
}

// Evidence the server refuses is the person's recording: its file is kept
// aside, never removed and never sent again; only what the server accepted goes.
TEST_F(PXAlarmViewControllerTest, ASegmentTheServerRefusesIsKeptAndNotSentAgain) {
  struct Case {
    const char* name;
    Reply reply;
    bool accepted;
  };
  const Case kCases[] = {
      {"busy envelope", Reply::envelope(1001, "系统繁忙，请稍后再试"), false},
      {"413 page", Reply::raw("<html>too large</html>", "text/html", 413), false},
      {"accepted", Reply::envelope(0), true},
      {"sign-in refused", Reply::envelope(6002, "登陆已失效，请重新登陆"), false},
  };
  const std::string kept =
      kit::joinPath(kit::AppContext::current().sandbox().documentsPath(), PXAlarmEvidence::kKeptFolder);
  open();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    server().reply(kUploadPath, c.reply);
    raiseAndRecord();
    ASSERT_TRUE(tap(alarm_->recordFinishButton()));
    ASSERT_TRUE(uploaded(1));
    ASSERT_TRUE(env().runUntil([&] {
      env().runUntilIdle();
      return PXOwedRequests::sharedInstance().pendingCount() == 0;
    }));
    const std::string name = server().lastRequest(kUploadPath).part("data")->fileName;
    EXPECT_FALSE(segmentFiles().contains(name));
    EXPECT_EQ(kit::fileExists(kit::joinPath(kept, name)), !c.accepted);
    EXPECT_EQ(toast(), c.accepted ? "录音上传完成" : "录音上传失败");
    env().fastForwardBy(5min);
    EXPECT_EQ(uploads(), 1u);
    EXPECT_THAT(PXRetryArchiveNames(), ::testing::IsEmpty());
  }
}

// A segment refused because its raiser's sign-in was lost while it recorded
// is kept and goes at their next sign-in: its toast says so, not that the
// upload failed; their sign-in sends it with their new token.
TEST_F(PXAlarmViewControllerTest, ASegmentRefusedForItsRaisersLostSignInIsToldToGoAtTheirNextSignIn) {
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  store.setUser_id("L1001");
  store.setToken("t-1001");
  server().replyBy(kUploadPath, [](const PXFakeAppServer::Request& request) {
    return request.header("token") == "t-new" ? Reply::envelope(0) : Reply::envelope(6002, "登录已失效");
  });
  open();
  raiseAndRecord();
  store.endSignIn();
  ASSERT_TRUE(tap(alarm_->recordFinishButton()));
  ASSERT_TRUE(uploaded(1));
  EXPECT_EQ(toast(), PXAlarmViewController::kUploadKeptForSignInText);
  EXPECT_EQ(PXOwedRequests::sharedInstance().keptForSignInCountForTesting(), 1u);
  const std::string name = server().lastRequest(kUploadPath).part("data")->fileName;
  EXPECT_TRUE(segmentFiles().contains(name));

  store.setToken("t-new");
  store.setUser_id("L1001");
  ASSERT_TRUE(env().runUntil([&] {
    env().runUntilIdle();
    return uploads() == 2 && PXOwedRequests::sharedInstance().pendingCount() == 0;
  }));
  EXPECT_EQ(server().lastRequest(kUploadPath).header("uid"), "L1001");
  EXPECT_EQ(server().lastRequest(kUploadPath).header("token"), "t-new");
  EXPECT_FALSE(segmentFiles().contains(name));
}

TEST_F(PXAlarmViewControllerTest, EndingEarlyUploadsTheRunningSegmentWithItsToastAndStartsNoOther) {
  struct Case {
    const char* name;
    kit::TimeDelta after;
    bool byBack;
    Reply answer;
    size_t segments;
    std::string toast;
  };
  const Case kCases[] = {
      {"完成录音 in the third segment", 25s, false, Reply::envelope(0), 3, "录音上传完成"},
      {"back in the third segment", 25s, true, Reply::envelope(0), 3, "录音上传完成"},
      {"完成录音 in the sixth segment", 55s, false, Reply::envelope(0), 6, "录音上传完成"},
      {"the last upload fails", 5s, false, Reply::envelope(1, "失败"), 1, "录音上传失败"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    server().reply(kUploadPath, c.answer);
    open();
    const int started = segmentsStarted();
    raiseAndRecord();
    env().fastForwardBy(c.after);
    ASSERT_TRUE(c.byBack ? tapBack() : tap(alarm_->recordFinishButton()));
    // The page is back at once.
    EXPECT_TRUE(onTop());
    EXPECT_NE(alarm_->alarmView(), nullptr);
    EXPECT_EQ(alarm_->recordView(), nullptr);
    EXPECT_EQ(alarm_->title(), "快速报警");
    EXPECT_FALSE(alarm_->isRecording());
    ASSERT_TRUE(uploaded(c.segments));
    EXPECT_EQ(toast(), c.toast);
    env().fastForwardBy(70s);
    EXPECT_EQ(uploads(), c.segments);
    EXPECT_EQ(segmentsStarted() - started, static_cast<int>(c.segments));

    // A second alarm on the same screen records its six segments again.
    server().reply(kUploadPath, Reply::envelope(0));
    raiseAndRecord();
    env().fastForwardBy(61s);
    ASSERT_TRUE(uploaded(c.segments + 6));
    navigation().popViewController(false);
    env().fastForwardBy(10s);
  }
}

TEST_F(PXAlarmViewControllerTest, ASegmentThatLeftNoRecordingEndsAsAFailedUpload) {
  open();
  raiseAndRecord();
  // A folder where the segment's AMR file should go: the recording cannot be kept.
  ASSERT_TRUE(kit::makeDirectories(
      PXAudioRecord::amrPathForRecordPath(PXAudioRecord::sharedInstance().recordPath())));
  env().fastForwardBy(5s);
  ASSERT_TRUE(tap(alarm_->recordFinishButton()));
  EXPECT_EQ(toast(), "录音上传失败");
  EXPECT_NE(alarm_->alarmView(), nullptr);
  EXPECT_EQ(PXAlarmEvidence::sharedInstance().pendingUploads(), 0u);
  env().fastForwardBy(1s);
  EXPECT_EQ(uploads(), 0u);
}

TEST_F(PXAlarmViewControllerTest, TheLevelRingFollowsTheInputLevel) {
  struct Case {
    double decibels;
    double radius;
    double lineWidth;
  };
  open();
  raiseAndRecord();
  for (const Case& c :
       {Case{-60, 89, 10}, Case{-45, 89, 10}, Case{-22.5, 93, 18}, Case{0, 97, 26}}) {
    SCOPED_TRACE(c.decibels);
    audio_.setInputPower(static_cast<float>(c.decibels));
    env().fastForwardBy(100ms);
    const kit::Rect ring = alarm_->recordExpandLayer()->path().boundingBox();
    EXPECT_NEAR(ring.width / 2, c.radius, 1e-9);
    EXPECT_NEAR(ring.x + ring.width / 2, 0, 1e-9);
    EXPECT_DOUBLE_EQ(alarm_->recordExpandLayer()->lineWidth(), c.lineWidth);
  }
}

TEST_F(PXAlarmViewControllerTest, LeavingDuringARecordingStopsItAndStillUploadsTheSegment) {
  struct Case {
    const char* name;
    std::function<void()> leave;
    bool stallUntilGone;
    size_t segments;
  };
  const Case kCases[] = {
      {"resign active in the second segment", [this] { enterBackground(); }, false, 2},
      {"popped in the second segment", [this] { navigation().popViewController(false); }, false, 2},
      {"popped while the last upload waits",
       [this] {
         ASSERT_TRUE(tap(alarm_->recordFinishButton()));
         navigation().popViewController(false);
       },
       true, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    open();
    kit::WeakPtr<PXAlarmViewController> screen = alarm_->weakPtrForTesting();
    raiseAndRecord();
    env().fastForwardBy(15s);
    if (c.stallUntilGone) server().stall(kUploadPath);
    c.leave();
    env().runUntilIdle();
    // Closed, without animation, and destroyed.
    EXPECT_FALSE(onTop());
    EXPECT_EQ(screen.get(), nullptr);
    EXPECT_FALSE(PXAlarmEvidence::sharedInstance().isRecording());
    server().release(kUploadPath);
    ASSERT_TRUE(uploaded(c.segments));
    env().fastForwardBy(70s);
    EXPECT_EQ(uploads(), c.segments);
    EXPECT_EQ(toast(), "");  // the screen that wanted to hear is gone
    enterForeground();
  }
}

TEST_F(PXAlarmViewControllerTest, WithoutAnInputDeviceNothingRecordsAndMessagesAreNotHeldBack) {
  audio_.setHasInputDevice(false);
  struct Case {
    Result result;
    const char* toast;  // when the page comes back
    std::chrono::milliseconds toastAt;  // after the alarm was raised
  };
  // A failed text message was told first: its notice has its two seconds before this one.
  for (const Case& c : {Case{Result::kSent, PXAlarmViewController::kSentButNoRecordingText, 1500ms},
                        Case{Result::kFailed, PXAlarmViewController::kNoRecordingText, 2000ms}}) {
    SCOPED_TRACE(c.toast);
    server().clearRequests();
    open();
    raise(c.result);
    // Its answer is in before virtual time moves.
    ASSERT_TRUE(waitForReplies());
    env().fastForwardBy(1499ms);
    EXPECT_NE(toast(), c.toast);
    env().fastForwardBy(1ms);
    EXPECT_FALSE(alarm_->isRecording());
    EXPECT_NE(alarm_->alarmView(), nullptr);
    EXPECT_EQ(alarm_->recordView(), nullptr);
    EXPECT_EQ(alarm_->title(), "快速报警");
    // The page is back, and says why no recording follows.
    env().fastForwardBy(c.toastAt - 1500ms);
    EXPECT_EQ(toast(), c.toast);
    env().fastForwardBy(70s);
    EXPECT_FALSE(alarm_->isRecording());
    EXPECT_EQ(audio_.recordersCreated(), 0);
    EXPECT_EQ(uploads(), 0u);
    // The alarm itself went out, once.
    EXPECT_EQ(server().requestCount("alarm"), 1u);
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

// Another recording (a guardian's note) holding the microphone: started at
// once, and started again each time it reaches the recorder's limit until
// released.
class OtherRecording final : public PXAudioRecordDelegate {
 public:
  explicit OtherRecording(std::string path) : path_(std::move(path)) { start(); }
  void release() {
    holds_ = false;
    PXAudioRecord::sharedInstance().stopRecord();
  }
  void audioRecordFinished(const std::string& /*amrPath*/, float /*recordLength*/) override {
    if (holds_) start();
  }

 private:
  void start() {
    PXAudioRecord& record = PXAudioRecord::sharedInstance();
    record.setDelegate(weakFactory_.weakPtr());
    record.startForFilePath(path_, /*needMeters=*/false);
  }
  std::string path_;
  bool holds_ = true;
  kit::WeakPtrFactory<OtherRecording> weakFactory_{this};  // Last member.
};

// The microphone is another recording's when the first segment is due: the
// segment waits for it and the cycle goes on, six whole segments. Held for
// the whole cycle, it is never taken: the cycle ends at its time, the page
// comes back and says that no recording came.
TEST_F(PXAlarmViewControllerTest, ASegmentWaitsForAMicrophoneAnotherRecordingHoldsAndTheCycleGoesOn) {
  struct Case {
    const char* name;
    kit::TimeDelta held;  // from the first segment's due time
    size_t segments;
  };
  const Case kCases[] = {{"held 4 s", 4s, 6}, {"held past the cycle", 60500ms, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server().clearRequests();
    open();
    env().fastForwardBy(2s);  // the test recording is over
    OtherRecording other(kit::joinPath(kit::AppContext::current().sandbox().tmpPath(), "other.caf"));
    ASSERT_TRUE(PXAudioRecord::sharedInstance().recorder()->isRecording());
    raise(Result::kSent);
    env().fastForwardBy(1500ms);
    EXPECT_NE(alarm_->recordView(), nullptr);
    EXPECT_FALSE(alarm_->isRecording());
    env().fastForwardBy(c.held);
    const bool cycleOver = c.segments == 0;
    EXPECT_FALSE(alarm_->isRecording());
    EXPECT_EQ(alarm_->alarmView() != nullptr, cycleOver);
    if (cycleOver) EXPECT_EQ(toast(), PXAlarmViewController::kNoRecordingText);
    other.release();
    env().fastForwardBy(500ms);
    EXPECT_EQ(alarm_->isRecording(), !cycleOver);
    env().fastForwardBy(61s);
    ASSERT_TRUE(uploaded(c.segments));
    for (const auto& upload : server().requestsTo(kUploadPath)) {
      EXPECT_GE(std::stoi(upload.formValue("duration")), 9) << "a segment cut short";
    }
    EXPECT_NE(alarm_->alarmView(), nullptr);
    env().fastForwardBy(10s);  // the last toast fades
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

// The orderly end waits for the segment's hand-over, but never for long: a
// finish report that never reaches the owner (another took the recorder's
// reports meanwhile) holds the end up for a second at most.
TEST_F(PXAlarmViewControllerTest, AnOrderlyEndWaitsASecondAtMostForTheSegmentsHandOver) {
  open();
  raiseAndRecord();
  env().fastForwardBy(2s);
  bool ended = false;
  PXAlarmEvidence::sharedInstance().beforeOrderlyEnd([&] { ended = true; });
  PXAudioRecord::sharedInstance().setDelegate({});
  env().runUntilIdle();
  EXPECT_FALSE(ended);
  env().fastForwardBy(PXAlarmEvidence::kLongestHandOverAtEnd - 1ms);
  EXPECT_FALSE(ended);
  env().fastForwardBy(1ms);
  EXPECT_TRUE(ended);
  EXPECT_EQ(uploads(), 0u);
}

TEST_F(PXAlarmViewControllerTest, PageAndRecordingViewLookLikeTheGoldens) {
  open();
  env().fastForwardBy(2s);
  kit::testing::GoldenResult result =
      kit::testing::matchesGolden(screenshot(), "reports/alarm_page");
  EXPECT_TRUE(result) << result.message;

  raiseAndRecord();
  audio_.setInputPower(-20);
  env().fastForwardBy(12s);
  result = kit::testing::matchesGolden(screenshot(), "reports/alarm_recording");
  EXPECT_TRUE(result) << result.message;
}


// A run killed (no orderly end) while its alarm was on the way, started again
// with the server down: the alarm is sent again during the run until the
// server has it, as the one alarm it was.
// The launch's sort of what an earlier run left of its segments, waited for.
void sortLeftSegments(kit::testing::TestEnvironment& env) {
  const kit::Sandbox& sandbox = kit::AppContext::current().sandbox();
  bool done = false;
  PXAlarmEvidence::removeLeftSegments(sandbox.cachesPath(), sandbox.documentsPath(),
                                      PXAlarmEvidence::owedArchiveFolders(sandbox.cachesPath()),
                                      [&](size_t) { done = true; });
  ASSERT_TRUE(env.runUntil([&] { return done; }));
}

// An alarm raised on a trip waits for no write of the trip's: its first
// attempt has left when the trip's mark of it reaches the disk, which it does
// on a later turn, so that the next start still knows of it.
TEST(PXAlarmEvidenceRestartTest, TheFirstAttemptLeavesBeforeTheTripsMarkIsWritten) {
  kit::testing::TestEnvironment env;
  PXFakeAppServer server;
  kit::Screen::main().configure({320, 568}, 2);
  PXStartRun(env, server);
  server.stall(PXAlarmEvidence::kAlarmPath);
  PXMoveContext& trip = PXMoveContext::sharedInstance();
  trip.setMove_id(57);
  trip.synchronize();
  const auto markOnDisk = [] {
    const kit::UserDefaults disk(kit::UserDefaults::standard().filePath());
    return disk.objectForKey("PX_MOVE_CONTEXT")["alarm_move_id"].intValue();
  };

  PXAlarmEvidence::sharedInstance().sendAlarmRequest("help");
  EXPECT_EQ(PXOwedRequests::sharedInstance().attemptsInFlight(), 1u);
  EXPECT_TRUE(trip.alarm_raised());
  EXPECT_EQ(markOnDisk(), 0) << "the trip was written before the alarm left";
  EXPECT_TRUE(env.runUntil([&] { return markOnDisk() == 57; }));
  server.release(PXAlarmEvidence::kAlarmPath);
}

TEST(PXAlarmEvidenceRestartTest, AnAlarmAKillInterruptedIsSentInTheNextRunUntilItArrives) {
  kit::testing::TestEnvironment env;
  PXFakeAppServer server;
  const std::string alarm = PXAlarmEvidence::kAlarmPath;
  auto start = [&] {
    kit::Screen::main().configure({320, 568}, 2);
    PXStartRun(env, server);
  };
  start();
  server.stall(alarm);
  PXAlarmEvidence::sharedInstance().sendAlarmRequest("help");
  ASSERT_TRUE(env.runUntil([&] { return server.requestCount(alarm) == 1; }));
  const std::string id = server.lastRequest(alarm).formValue(PXAlarmEvidence::kAlarmIdParam);

  env.restartContext();  // killed: nothing of the orderly end runs
  server.reply(alarm, Reply::reset());  // the server is down
  server.release(alarm);
  start();
  PXAlarmEvidence& evidence = PXAlarmEvidence::sharedInstance();  // made at launch
  const auto attemptAnswered = [&](size_t count) {
    if (!env.runUntil([&] { return server.requestCount(alarm) == count; }) || !env.waitForReplies()) return false;
    env.runUntilIdle();
    return true;
  };
  ASSERT_TRUE(attemptAnswered(2));
  EXPECT_EQ(evidence.pendingAlarmRequests(), 1u);
  env.fastForwardBy(5s);
  ASSERT_TRUE(attemptAnswered(3));
  server.reply(alarm, Reply::envelope(0));  // back up
  env.fastForwardBy(10s);
  ASSERT_TRUE(attemptAnswered(4));
  EXPECT_EQ(evidence.pendingAlarmRequests(), 0u);
  EXPECT_TRUE(PXRetryArchiveNames().empty());
  for (const auto& sent : server.requestsTo(alarm)) {
    EXPECT_EQ(sent.formValue(PXAlarmEvidence::kAlarmIdParam), id);
    EXPECT_EQ(sent.formValue("content"), "help");
  }
  env.fastForwardBy(3min);
  EXPECT_EQ(server.requestCount(alarm), 4u);
}

// The orderly end with an alarm of this run that the server has not
// answered (its first attempt failed; the next is owed in 5 s): it goes at
// once, past its back-off, and again after each failure within the end's
// bound, and the app ends once the server has it, under its one key.
TEST(PXAlarmEvidenceRestartTest, AnOrderlyEndSendsAnUnansweredAlarmNowAndAgainWithinItsBound) {
  struct Case {
    const char* name;
    Reply failure;
  };
  const Case kCases[] = {{"busy", Reply::raw("busy", "text/plain", 503)}, {"reset", Reply::reset()}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    kit::testing::TestEnvironment env;
    PXFakeAppServer server;
    const std::string alarm = PXAlarmEvidence::kAlarmPath;
    PXStartRun(env, server);
    for (int i = 0; i < 3; ++i) server.replyOnce(alarm, c.failure);
    server.reply(alarm, Reply::envelope(0));
    PXAlarmEvidence& evidence = PXAlarmEvidence::sharedInstance();
    evidence.sendAlarmRequest("help");
    ASSERT_TRUE(env.runUntil([&] { return server.requestCount(alarm) == 1; }));
    ASSERT_TRUE(env.waitForReplies());
    env.runUntilIdle();
    ASSERT_EQ(evidence.pendingAlarmRequests(), 1u);
    env.fastForwardBy(1s);  // between two attempts

    const kit::TimeTicks closed = kit::TimeTicks::now();
    bool ended = false;
    evidence.beforeOrderlyEnd([&] { ended = true; });
    for (int step = 0; step < 100 && !ended; ++step) {
      ASSERT_TRUE(env.waitForReplies());
      env.runUntilIdle();
      if (!ended) env.fastForwardBy(50ms);
    }
    ASSERT_TRUE(ended);
    EXPECT_LT(kit::TimeTicks::now() - closed, PXAlarmEvidence::kLongestWaitAtEnd);
    EXPECT_EQ(evidence.pendingAlarmRequests(), 0u);
    const std::vector<PXFakeAppServer::Request> sent = server.requestsTo(alarm);
    ASSERT_EQ(sent.size(), 4u);
    for (const PXFakeAppServer::Request& request : sent) {
      EXPECT_EQ(request.header(PXGenericRequest::kIdempotencyKeyHeader),
                sent[0].header(PXGenericRequest::kIdempotencyKeyHeader));
      EXPECT_EQ(request.formValue(PXAlarmEvidence::kAlarmIdParam), sent[0].formValue(PXAlarmEvidence::kAlarmIdParam));
    }
  }
}

// An alarm the outbox cannot hold (a file where its folder goes) is kept in
// the spare outbox. The server holds its answer past the end's bound: the
// end tells it is kept, and the next start sends it from there, once, under
// its one key and alarm id; nothing of it is left after the answer.
TEST(PXAlarmEvidenceRestartTest, AnAlarmTheOutboxCannotHoldIsKeptAtTheEndAndSentOnceByTheNextStart) {
  kit::testing::TestEnvironment env;
  PXFakeAppServer server;
  const std::string alarm = PXAlarmEvidence::kAlarmPath;
  PXStartRun(env, server);
  const std::string caches = kit::AppContext::current().sandbox().cachesPath();
  ASSERT_TRUE(kit::writeFileAtomically(PXOwedRequests::folderBesideCaches(caches), "in the way"));
  server.stall(alarm);
  PXAlarmEvidence::sharedInstance().sendAlarmRequest("help");
  ASSERT_TRUE(env.runUntil([&] { return server.requestCount(alarm) == 1; }));
  EXPECT_FALSE(PXAlarmEvidence::sharedInstance().hasAlarmOnlyInMemory());
  EXPECT_EQ(PXSpareOutboxRecordNames().size(), 1u);

  bool ended = false;
  PXAlarmEvidence::sharedInstance().beforeOrderlyEnd([&] { ended = true; });
  env.fastForwardBy(PXAlarmEvidence::kLongestWaitAtEnd + PXAlarmEvidence::kLastWordsTime);
  env.runUntilIdle();
  ASSERT_TRUE(ended);
  EXPECT_EQ(server.requestCount(alarm), 1u);
  const PXFakeAppServer::Request first = server.lastRequest(alarm);

  env.restartContext();  // the process ended
  server.reply(alarm, Reply::envelope(0));
  server.release(alarm);
  PXStartRun(env, server);
  PXAlarmEvidence& evidence = PXAlarmEvidence::sharedInstance();  // made at launch
  ASSERT_TRUE(env.runUntil([&] { return server.requestCount(alarm) == 2 && evidence.pendingAlarmRequests() == 0; }))
      << "not taken up from the spare outbox";
  const PXFakeAppServer::Request again = server.lastRequest(alarm);
  EXPECT_EQ(again.header(PXGenericRequest::kIdempotencyKeyHeader),
            first.header(PXGenericRequest::kIdempotencyKeyHeader));
  EXPECT_EQ(again.formValue(PXAlarmEvidence::kAlarmIdParam), first.formValue(PXAlarmEvidence::kAlarmIdParam));
  EXPECT_EQ(again.formValue("content"), "help");
  EXPECT_TRUE(PXSpareOutboxRecordNames().empty());
  env.fastForwardBy(3min);
  env.restartContext();
  PXStartRun(env, server);
  PXAlarmEvidence::sharedInstance();
  env.fastForwardBy(3min);
  EXPECT_EQ(server.requestCount(alarm), 2u);
}

// A segment whose upload a kill interrupted is in the outbox: the next run
// keeps its file at launch, takes its upload up, and the file goes once the
// server has it.
TEST(PXAlarmEvidenceRestartTest, ASegmentAKillInterruptedIsSentByTheNextRunAndThenRemoved) {
  kit::testing::TestEnvironment env;
  PXFakeAppServer server;
  auto start = [&] { PXStartRun(env, server); };
  start();
  const std::string caches = kit::AppContext::current().sandbox().cachesPath();
  ASSERT_TRUE(kit::makeDirectories(caches));
  const std::string segment = kit::joinPath(caches, "alarmRecord_100.000000_0.000000_0.000000.amr");
  ASSERT_TRUE(kit::writeFileAtomically(segment, "#!AMR\n0123"));
  server.stall(kUploadPath);
  {
    PXUploadManager manager;
    manager.removesFileWhenAccepted = true;
    ASSERT_TRUE(manager.uploadAudioWithPath(segment, 10, std::nullopt, 0));
  }
  ASSERT_TRUE(env.runUntil([&] { return server.requestCount(kUploadPath) == 1; }));

  env.restartContext();  // killed: nothing of the orderly end runs
  server.reply(kUploadPath, Reply::envelope(0));
  server.release(kUploadPath);
  start();
  sortLeftSegments(env);  // at launch
  EXPECT_TRUE(kit::fileExists(segment));
  PXAlarmEvidence::sharedInstance();
  PXUploadManager::adoptSavedUploads();
  ASSERT_TRUE(env.runUntil([&] {
    return server.requestCount(kUploadPath) == 2 && PXOwedRequests::sharedInstance().pendingCount() == 0;
  }));
  env.runUntilIdle();
  EXPECT_FALSE(kit::fileExists(segment));
  EXPECT_TRUE(PXRetryArchiveNames().empty());
}

// A segment whose upload a kill interrupted, taken up by the next run and
// refused there, is the person's recording: kept aside, never sent again.
TEST(PXAlarmEvidenceRestartTest, ASegmentAKillInterruptedThatTheServerRefusesIsKept) {
  kit::testing::TestEnvironment env;
  PXFakeAppServer server;
  auto start = [&] { PXStartRun(env, server); };
  start();
  const std::string caches = kit::AppContext::current().sandbox().cachesPath();
  ASSERT_TRUE(kit::makeDirectories(caches));
  const std::string name = "alarmRecord_100.000000_0.000000_0.000000.amr";
  const std::string segment = kit::joinPath(caches, name);
  ASSERT_TRUE(kit::writeFileAtomically(segment, "#!AMR\n0123"));
  server.stall(kUploadPath);
  {
    PXUploadManager manager;
    manager.removesFileWhenAccepted = true;
    ASSERT_TRUE(manager.uploadAudioWithPath(segment, 10, std::nullopt, 0));
  }
  ASSERT_TRUE(env.runUntil([&] { return server.requestCount(kUploadPath) == 1; }));

  env.restartContext();  // killed: nothing of the orderly end runs
  server.reply(kUploadPath, Reply::envelope(1001, "系统繁忙，请稍后再试"));
  server.release(kUploadPath);
  start();
  sortLeftSegments(env);  // at launch
  EXPECT_TRUE(kit::fileExists(segment));
  PXAlarmEvidence::sharedInstance();
  PXUploadManager::adoptSavedUploads();
  PXOwedRequests& owed = PXOwedRequests::sharedInstance();
  ASSERT_TRUE(env.runUntil([&] {
    env.runUntilIdle();
    return server.requestCount(kUploadPath) == 2 && owed.pendingCount() == 0;
  }));
  const std::string kept =
      kit::joinPath(kit::joinPath(kit::AppContext::current().sandbox().documentsPath(), PXAlarmEvidence::kKeptFolder), name);
  EXPECT_FALSE(kit::fileExists(segment));
  EXPECT_TRUE(kit::fileExists(kept));
  env.fastForwardBy(3min);
  EXPECT_EQ(server.requestCount(kUploadPath), 2u);

  env.restartContext();
  start();
  sortLeftSegments(env);
  EXPECT_TRUE(kit::fileExists(kept));
}

// An alarm a killed run left, taken up days later: the person is told when it
// was raised, and every attempt says when that was and that it is late. One
// taken up within minutes goes as it is.
TEST(PXAlarmEvidenceRestartTest, AnAlarmTakenUpLateIsToldAndSentMarkedLate) {
  kit::testing::TestEnvironment env;
  PXFakeAppServer server;
  const std::string alarm = PXAlarmEvidence::kAlarmPath;
  struct Case {
    const char* name;
    kit::TimeDelta away;
    bool late;
  };
  const Case kCases[] = {{"two minutes", 2min, false}, {"three days", 72h, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    kit::Screen::main().configure({320, 568}, 2);
    PXStartRun(env, server);
    server.clearRequests();
    server.stall(alarm);
    PXAlarmEvidence::sharedInstance().sendAlarmRequest("help");
    const int64_t raisedAt = kit::Time::now().wholeSecondsSince1970();
    ASSERT_TRUE(env.runUntil([&] { return server.requestCount(alarm) == 1; }));

    env.restartContext();  // killed
    server.reply(alarm, Reply::raw("", "text/plain", 503));
    server.release(alarm);
    env.clock().jumpBy(c.away);
    kit::Screen::main().configure({320, 568}, 2);
    PXStartRun(env, server);
    PXAlarmEvidence::sharedInstance();  // made at launch
    ASSERT_TRUE(env.runUntil([&] { return server.requestCount(alarm) == 2; }) && env.waitForReplies());
    env.runUntilIdle();
    const std::string shown = PXFastServiceAlertView::sharedInstance().visibleText();
    const std::string told = QKDateFormatter("M月d日HH:mm").stringFromDate(
                                 kit::Time::fromSecondsSince1970(static_cast<double>(raisedAt))) +
                             PXAlarmEvidence::kLateText;
    EXPECT_EQ(shown.find(told) != std::string::npos, c.late) << shown;
    server.reply(alarm, Reply::envelope(0));
    env.fastForwardBy(5s);
    ASSERT_TRUE(env.runUntil([&] {
      env.runUntilIdle();
      return PXAlarmEvidence::sharedInstance().pendingAlarmRequests() == 0;
    }));
    const auto sent = server.requestsTo(alarm);
    ASSERT_EQ(sent.size(), 3u);
    for (size_t i = 0; i < sent.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(sent[i].formValue(PXAlarmEvidence::kRaiseTimeParam), std::to_string(raisedAt));
      EXPECT_EQ(sent[i].formValue(PXAlarmEvidence::kLateParam), i > 0 && c.late ? "1" : "");
    }
    env.restartContext();
  }
}

// Uploads a kill interrupted (a segment of evidence and a trip's voice note)
// are taken up at the next launch and sent again during that run while the
// server is down, as the person who made them and to the trip they were made
// in, with no replay pass sending them beside; once the server has them, the
// segment goes and the note's file stays.
TEST(PXAlarmEvidenceRestartTest, UploadsAKillInterruptedAreSentAgainDuringTheNextRunAsTheirMaker) {
  kit::testing::TestEnvironment env;
  PXFakeAppServer server;
  const std::string trip = "move/77/upload";
  auto start = [&](const std::string& uid) { PXStartRun(env, server, uid); };
  start("L1001");
  const std::string caches = kit::AppContext::current().sandbox().cachesPath();
  ASSERT_TRUE(kit::makeDirectories(caches));
  const std::string segment = kit::joinPath(caches, "alarmRecord_100.000000_0.000000_0.000000.amr");
  const std::string note = kit::joinPath(caches, "imRecord_100_0.000000_0.000000.amr");
  ASSERT_TRUE(kit::writeFileAtomically(segment, "#!AMR\nsegment"));
  ASSERT_TRUE(kit::writeFileAtomically(note, "#!AMR\nnote"));
  server.stall(trip);
  {
    PXUploadManager evidence;
    evidence.removesFileWhenAccepted = true;
    ASSERT_TRUE(evidence.uploadAudioWithPath(segment, 10, std::nullopt, 77));
    PXUploadManager voiceNote;
    ASSERT_TRUE(voiceNote.uploadAudioWithPath(note, 4, "m1", 77));
  }
  ASSERT_TRUE(env.runUntil([&] { return server.requestCount(trip) == 2; }));

  env.restartContext();  // killed: nothing of the orderly end runs
  server.reply(trip, Reply::reset());  // the server is down
  server.release(trip);
  start("L2002");
  sortLeftSegments(env);  // at launch
  PXAlarmEvidence::sharedInstance();
  PXUploadManager::adoptSavedUploads();
  ASSERT_TRUE(env.runUntil([&] { return server.requestCount(trip) == 4; }) && env.waitForReplies());
  env.runUntilIdle();
  PXOwedRequests& owed = PXOwedRequests::sharedInstance();
  EXPECT_EQ(owed.pendingCount(trip), 2u);
  // A replay pass leaves them to this run's sender.
  EXPECT_THAT(replayRetryQueue(env), ::testing::IsEmpty());
  EXPECT_EQ(owed.pendingCount(trip), 2u);

  server.reply(trip, Reply::envelope(0));  // back up
  env.fastForwardBy(kit::seconds(PXOwedRequests::kLongestRetryDelay));
  ASSERT_TRUE(env.runUntil([&] { return owed.pendingCount() == 0; }));
  EXPECT_FALSE(kit::fileExists(segment));
  EXPECT_TRUE(kit::fileExists(note));
  EXPECT_THAT(PXRetryArchiveNames(), ::testing::IsEmpty());
  const auto sent = server.requestsTo(trip);
  for (const auto& upload : sent) EXPECT_EQ(upload.header("uid"), "L1001");
  for (const std::string& file : {segment, note}) {
    SCOPED_TRACE(file);
    // Each went again in this run at least until the server had it.
    EXPECT_GE(std::count_if(sent.begin(), sent.end(),
                            [&](const auto& upload) { return file.ends_with(upload.part("data")->fileName); }),
              3);
  }
  const size_t count = server.requestCount(trip);
  env.fastForwardBy(3min);
  EXPECT_EQ(server.requestCount(trip), count);
}

}  // namespace
