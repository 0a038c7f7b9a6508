#include "reports/PXAlarmViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "core/messages/PXMessageScreen.h"
#include "core/move/PXMoveContext.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/base/UserDefaults.h"
#include "kit/gui/NavigationBar.h"
#include "kit/services/testing/FakeAudioService.h"
#include "kit/services/testing/FakeSmsComposer.h"
#include "kit/testing/GoldenImage.h"
#include "reports/PXAlarmEvidence.h"
#include "reports/PXReportListViewController.h"
#include "reports/PXReportScreens.h"
#include "reports/PXReports.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/alerts/PXFastServiceAlertView.h"

namespace {

using namespace std::chrono_literals;
using Reply = PXFakeAppServer::Reply;
using Result = kit::MessageComposeResult;

constexpr char kUploadPath[] = "move/0/upload";

class PXAlarmViewControllerTest : public PXScreenTest {
 protected:
  PXAlarmViewControllerTest()
      : audio_(kit::testing::FakeAudioService::install()), sms_(kit::testing::FakeSmsComposer::install()) {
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
    ASSERT_TRUE(tap(alarm_->alarmButton()));
    env().fastForwardBy(300ms);
    ASSERT_TRUE(sms_.finish(result));
    env().runUntilIdle();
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
    return env().runUntil(
        [&] { return uploads() == count && PXAlarmEvidence::sharedInstance().pendingUploads() == 0; });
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
    ASSERT_TRUE(tap(alarm_->alarmButton()));
    env().fastForwardBy(300ms);
    if (c.result) {
      ASSERT_TRUE(sms_.finish(*c.result));
      env().runUntilIdle();
    }
    EXPECT_EQ(sms_.compositions().size(), compositions + (c.canSend ? 1 : 0));
    EXPECT_EQ(toast(), c.toast);
    EXPECT_FALSE(alarm_->progressHud() && alarm_->progressHud()->isShowing());
    EXPECT_EQ(alarm_->alarmView() != nullptr, !c.result || c.result == Result::kCancelled);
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
    EXPECT_EQ(audio_.recordersCreated() - recorders, c.records ? 1 + PXAlarmViewController::kSegmentCount : 1);
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount("alarm") == c.alarmRequests; }));
    ASSERT_TRUE(uploaded(c.records ? PXAlarmViewController::kSegmentCount : 0));
    env().fastForwardBy(10s);  // the last toast fades
    EXPECT_TRUE(onTop());
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXAlarmViewControllerTest, TheAlarmRequestCarriesTheMessageAndTheTrip) {
  PXLiteStorage::sharedInstance().setAlarm_sms_number("110");
  PXLiteStorage::sharedInstance().setAlarm_sms_text("{user_name}在{loc_name}");
  PXLiteStorage::sharedInstance().setUser_name("王五");
  PXUserLocInfo here = PXUserLocInfo::create({31.2, 121.5});
  here.loc_name = "南京路";
  PXMoveContext::sharedInstance().setCurr_pos(here);
  PXMoveContext::sharedInstance().setMove_id(77);
  server().reply("move/77/upload", Reply::envelope(0));
  open();
  raise(Result::kSent);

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
  EXPECT_TRUE(kit::NavigationBar::appearance().backgroundImage.isSameObject(kit::Image::named("px_nav_bar_translucent")));
}

TEST_F(PXAlarmViewControllerTest, TheBannerOnlyFromHomeOpensTheWantedPersons) {
  open(/*fromHome=*/false);
  EXPECT_EQ(alarm_->reportButton(), nullptr);
  navigation().popViewController(false);
  env().runUntilIdle();

  open(/*fromHome=*/true);
  ASSERT_NE(alarm_->reportButton(), nullptr);
  EXPECT_EQ(alarm_->reportButton()->frame(), (kit::Rect{0, 528, 320, 40}));
  server().reply("warrants", Reply::envelope(0, "", {{"has_more", false}, {"warrants", kit::Value::array()}}));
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
  EXPECT_FALSE(audio_.recorder()->isMeteringEnabled() && PXAudioRecord::sharedInstance().isUpdatingMeters());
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
  EXPECT_THAT(server().lastRequest(kUploadPath).part("data")->fileName, ::testing::StartsWith("alarmRecord_"));
}

}  // namespace
