// The alarm screen with the real text-message sheet, whose messages go to a
// mock ModemManager on the test's own bus, or to the outbox without one.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/move/PXMoveContext.h"
#include "core/net/PXOwedRequests.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Time.h"
#include "kit/base/UserDefaults.h"
#include "kit/gui/Application.h"
#include "kit/gui/Window.h"
#include "kit/linux/DBusConnection.h"
#include "kit/linux/LinuxMessageComposeSheet.h"
#include "kit/linux/LinuxSmsComposer.h"
#include "kit/linux/testing/MockBusService.h"
#include "kit/linux/testing/PrivateBus.h"
#include "kit/services/testing/FakeAudioService.h"
#include "reports/PXAlarmEvidence.h"
#include "reports/PXAlarmViewController.h"
#include "reports/PXReportScreens.h"
#include "reports/PXReports.h"
#include "testsupport/PXRetryArchives.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/alerts/PXProgressOverlay.h"

namespace {

using namespace std::chrono_literals;
using Reply = PXFakeAppServer::Reply;

constexpr char kModemManager[] = "org.freedesktop.ModemManager1";
constexpr char kMessaging[] = "org.freedesktop.ModemManager1.Modem.Messaging";
constexpr char kSms[] = "org.freedesktop.ModemManager1.Sms";
// The template the demo server gives.
constexpr char kDemoTemplate[] =
    "我是{user_name}({gender})，在{loc_name}遇到危险，请求帮助。位置：{lat},{lng}";

class PXAlarmViewControllerModemTest : public PXScreenTest {
 protected:
  PXAlarmViewControllerModemTest() {
    kit::testing::FakeAudioService::install();
    // The bus points both addresses at itself: the sheet's system bus is the test's.
    kit::SmsComposer::install(std::make_unique<kit::LinuxSmsComposer>(
        env().homePath(), std::make_shared<kit::DBusConnection>(
                              kit::DBusConnection::addressOf(kit::DBusConnection::Bus::kSystem))));
    PXReports::registerScreens();
    kit::UserDefaults::standard().setBool(PXAlarmViewController::kFirstHintKey, true);
    PXLiteStorage::sharedInstance().setAlarm_sms_text(std::string(kDemoTemplate));
    PXLiteStorage::sharedInstance().setUser_name(std::string("王五"));
    PXLiteStorage::sharedInstance().setGender(1);
    server().reply(PXAlarmEvidence::kAlarmPath, Reply::envelope(0));
    server().reply("move/0/upload", Reply::envelope(0));
    push(kit::ViewController::create<PXBaseViewController>());
  }

  // A ModemManager with one modem that does messaging; `hold` names the
  // call it keeps unanswered ("Create" or "Send"), empty for none.
  void offerModem(const std::string& hold) {
    modems_ = std::make_unique<kit::testing::MockBusService>(kModemManager);
    modems_->on("org.freedesktop.DBus.ObjectManager", "GetManagedObjects",
                [](const kit::DBusConnection::MethodCall& call) {
                  call.reply(g_variant_new_parsed(
                      "({objectpath '/org/freedesktop/ModemManager1/Modem/0': "
                      "{'org.freedesktop.ModemManager1.Modem.Messaging': @a{sv} {}}},)"));
                });
    modems_->on(kMessaging, "Create", [this, hold](const kit::DBusConnection::MethodCall& call) {
      if (hold == "Create") {
        held_.push_back(call);
        return;
      }
      call.reply(g_variant_new("(o)", "/org/freedesktop/ModemManager1/SMS/0"));
    });
    modems_->on(kSms, "Send", [this, hold](const kit::DBusConnection::MethodCall& call) {
      if (hold == "Send") {
        held_.push_back(call);
        return;
      }
      call.reply(nullptr);
    });
    ASSERT_TRUE(env().runUntil([&] { return modems_->isOwner(); }));
  }

  // The alarm opened from home, its button tapped and the sheet shown.
  kit::LinuxMessageComposeSheet* openSheet() {
    std::unique_ptr<kit::ViewController> screen =
        PXReportScreens::create(PXMessageScreen::kAlarm, kit::Value{{"isFromHomePage", true}});
    alarm_ = dynamic_cast<PXAlarmViewController*>(screen.get());
    push(std::move(screen));
    EXPECT_TRUE(tap(alarm_->alarmButton()));
    env().fastForwardBy(300ms);
    auto* sheet = dynamic_cast<kit::LinuxMessageComposeSheet*>(alarm_->messageController());
    EXPECT_NE(sheet, nullptr);
    return sheet;
  }
  // The alarm is kept from the press of 发送 (pending from then on): sent
  // is what reached the server.
  bool alarmRequestSent() { return server().requestCount(PXAlarmEvidence::kAlarmPath) > 0; }
  // The toast's text without the padding it is shown with.
  static std::string shownToast() {
    const std::string shown = toast();
    return shown.size() >= 4 ? shown.substr(2, shown.size() - 4) : shown;
  }
  std::string outbox() {
    return kit::readFile(kit::LinuxSmsComposer::outboxPath(env().homePath())).value_or("");
  }

  kit::testing::PrivateBus bus_;
  std::unique_ptr<kit::testing::MockBusService> modems_;
  std::vector<kit::DBusConnection::MethodCall> held_;
  PXAlarmViewController* alarm_ = nullptr;
};

// A modem that keeps the message (no answer to Create, or to Send) holds
// neither the alarm request, which goes at 发送, nor the screen, for more
// than a few seconds; the message's fate is told when the modem gives it.
TEST_F(PXAlarmViewControllerModemTest, AStalledModemHoldsNeitherTheAlarmRequestNorTheScreen) {
  struct Case {
    const char* name;
    const char* hold;
    bool sentLate;
  };
  const Case kCases[] = {{"Send unanswered, then sent", "Send", true},
                         {"Create unanswered, then refused", "Create", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(offerModem(c.hold));
    kit::LinuxMessageComposeSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(tap(sheet->sendButton()));
    const kit::TimeTicks sentAt = kit::TimeTicks::now();
    ASSERT_TRUE(env().runUntil([&] { return !held_.empty(); }));

    // Virtual time, a tenth of a second at a time, until the request leaves.
    while (!alarmRequestSent() && kit::TimeTicks::now() - sentAt < 130s) env().fastForwardBy(100ms);
    const kit::TimeDelta waited = kit::TimeTicks::now() - sentAt;
    std::cout << "[ measured ] " << c.name << ": \"发送\" to the alarm request "
              << std::chrono::duration<double>(waited).count() << " s\n";
    EXPECT_LE(waited, 100ms) << "the alarm waited for the text message";
    ASSERT_TRUE(
        env().runUntil([&] { return server().requestCount(PXAlarmEvidence::kAlarmPath) == 1; }));
    // The sheet waits a few seconds for the modem, then goes.
    for (int step = 0; step < 100 && alarm_->messageController(); ++step) env().fastForwardBy(100ms);
    EXPECT_EQ(server().lastRequest(PXAlarmEvidence::kAlarmPath).formValue("content"),
              alarm_->alarmMessage());

    // Not a success yet: the sheet is gone, the user is told it is still
    // being sent, and the evidence is recorded as after a failed message.
    EXPECT_EQ(alarm_->messageController(), nullptr);
    EXPECT_EQ(shownToast(), PXAlarmViewController::kStillSendingText);
    EXPECT_EQ(alarm_->alarmSuccessView(), nullptr);
    env().fastForwardBy(1500ms);
    ASSERT_NE(alarm_->recordFinishButton(), nullptr);
    EXPECT_TRUE(alarm_->isRecording());

    env().fastForwardBy(10s);  // the toast fades
    ASSERT_EQ(held_.size(), 1u);
    if (c.sentLate) {
      held_[0].reply(nullptr);
    } else {
      held_[0].replyError("org.freedesktop.ModemManager1.Error.Core.Failed", "no network");
    }
    const std::string late =
        c.sentLate ? PXAlarmViewController::kLateSentText : PXAlarmViewController::kLateFailedText;
    EXPECT_TRUE(env().runUntil([&] { return shownToast() == late; })) << shownToast();

    // "完成录音" works as ever and brings the page back.
    ASSERT_TRUE(tap(alarm_->recordFinishButton()));
    EXPECT_NE(alarm_->alarmView(), nullptr);
    env().fastForwardBy(20s);
    navigation().popViewController(false);
    ASSERT_TRUE(env().runUntil(
        [] { return PXAlarmEvidence::sharedInstance().pendingAlarmRequests() == 0; }));
    modems_.reset();
    held_.clear();
    server().clearRequests();
  }
}

// Without a modem the message is kept in the outbox but nobody got it: the
// user hears that, and the alarm goes on as after a failed message. Without
// a fix the text says the position is unknown rather than making one up.
TEST_F(PXAlarmViewControllerModemTest,
       WithoutAModemTheUserIsToldNoTextWentOutAndItStaysInTheOutbox) {
  PXMoveContext::sharedInstance().setLocation(std::nullopt);
  kit::LinuxMessageComposeSheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  const std::string expected = "我是王五(男)，遇到危险，请求帮助。位置：未知";
  EXPECT_EQ(sheet->bodyLabel()->text(), expected);
  ASSERT_TRUE(tap(sheet->sendButton()));
  ASSERT_TRUE(env().runUntil([&] { return alarm_->messageController() == nullptr; }));

  EXPECT_EQ(shownToast(), PXAlarmViewController::kSendFailedText);
  EXPECT_EQ(alarm_->alarmSuccessView(), nullptr);
  ASSERT_TRUE(
      env().runUntil([&] { return server().requestCount(PXAlarmEvidence::kAlarmPath) == 1; }));
  EXPECT_EQ(server().lastRequest(PXAlarmEvidence::kAlarmPath).formValue("content"), expected);
  const std::string text = outbox();
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  const std::optional<kit::Value> line = kit::Json::parse(text.substr(0, text.size() - 1));
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ((*line)["body"].stringValue(), expected);
  EXPECT_EQ((*line)["recipients"], kit::Value(kit::Value::Array{kit::Value("12110")}));

  env().fastForwardBy(1500ms);
  EXPECT_TRUE(alarm_->isRecording());
  ASSERT_TRUE(tap(alarm_->recordFinishButton()));
  env().fastForwardBy(20s);
}

// The app closed in order (SIGTERM, the window's close) two seconds after
// 发送, while the modem still holds the text message: the alarm went at the
// press, so it reaches the server in that run, once. Whether the phone could
// store it or not, the end waits for the server's answer (a few seconds at
// most, told in the window); when the bound runs out first, the window says
// what became of it before the app ends: kept on the phone for the next
// start (in the outbox, or the spare one when the outbox cannot hold it), or
// lost when nothing could hold it.
struct CloseCase {
  const char* name;
  enum class Store { kOutbox, kSpare, kNowhere } store;
  enum class Server { kAnswers, kAnswersAfterTheClose, kRefusesAfterTheClose, kNeverAnswers } server;
};

class PXAlarmOrderlyCloseTest : public PXAlarmViewControllerModemTest,
                                public ::testing::WithParamInterface<CloseCase> {
 protected:
  // The app's orderly end as SIGTERM and the window's close run it
  // (PXAppTerminate): the alarms first, then the observers of the end.
  void closeInOrder() {
    PXAlarmEvidence::sharedInstance().beforeOrderlyEnd([this] {
      kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kWillTerminate);
      ended_ = true;
    });
  }
  // The text of the overlay shown over the window, empty when none shows.
  static std::string overlayText() {
    kit::Window* window = kit::Application::shared().keyWindow();
    if (!window) return "";
    for (const std::unique_ptr<kit::View>& view : window->subviews()) {
      auto* overlay = dynamic_cast<PXProgressOverlay*>(view.get());
      if (overlay && overlay->isShowing()) return overlay->labelText();
    }
    return "";
  }
  bool ended_ = false;
};

TEST_P(PXAlarmOrderlyCloseTest, ACloseTwoSecondsAfterSendSendsTheAlarmInThatRunOnce) {
  const CloseCase& c = GetParam();
  const std::string alarm = PXAlarmEvidence::kAlarmPath;
  const std::string caches = kit::AppContext::current().sandbox().cachesPath();
  // A file where the outbox folder goes (and the spare one): no record can be written there.
  if (c.store != CloseCase::Store::kOutbox) {
    ASSERT_TRUE(kit::writeFileAtomically(PXOwedRequests::folderBesideCaches(caches), "in the way"));
  }
  if (c.store == CloseCase::Store::kNowhere) {
    ASSERT_TRUE(kit::writeFileAtomically(PXOwedRequests::spareFolderBesideCaches(caches), "in the way"));
  }
  if (c.server != CloseCase::Server::kAnswers) server().stall(alarm);
  ASSERT_NO_FATAL_FAILURE(offerModem("Send"));
  kit::LinuxMessageComposeSheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(tap(sheet->sendButton()));
  ASSERT_TRUE(env().runUntil([&] { return !held_.empty(); }));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(alarm) == 1; })) << "not sent at 发送";
  if (c.server == CloseCase::Server::kAnswers) {
    ASSERT_TRUE(env().runUntil([] { return PXAlarmEvidence::sharedInstance().pendingAlarmRequests() == 0; }));
  }
  env().fastForwardBy(2s);
  ASSERT_EQ(held_.size(), 1u) << "the modem answered";
  EXPECT_EQ(server().lastRequest(alarm).formValue("content"), alarm_->alarmMessage());

  closeInOrder();
  env().runUntilIdle();
  const bool waits = c.server != CloseCase::Server::kAnswers;
  EXPECT_EQ(ended_, !waits);
  if (waits) {
    // Told in the window while it waits, and never longer than its bound.
    EXPECT_EQ(overlayText(), PXAlarmEvidence::kSendingAtEndText);
    closeInOrder();  // a second close while it waits changes nothing
    env().fastForwardBy(PXAlarmEvidence::kLongestWaitAtEnd - 1s);
    EXPECT_FALSE(ended_);
    EXPECT_EQ(overlayText(), PXAlarmEvidence::kSendingAtEndText);
    if (c.server == CloseCase::Server::kAnswersAfterTheClose) {
      server().release(alarm);
      ASSERT_TRUE(env().runUntil([&] { return ended_; }));
      EXPECT_EQ(PXAlarmEvidence::sharedInstance().pendingAlarmRequests(), 0u);
      EXPECT_EQ(overlayText(), "");
    } else if (c.server == CloseCase::Server::kRefusesAfterTheClose) {
      // Nobody acts on it: the person reads that they must call before the app ends.
      server().reply(alarm, Reply::envelope(1001, "不受理"));
      server().release(alarm);
      ASSERT_TRUE(env().runUntil([&] { return overlayText() == PXAlarmEvidence::kRefusedText; }));
      EXPECT_FALSE(ended_);
      env().fastForwardBy(PXAlarmEvidence::kLastWordsTime);
      env().runUntilIdle();
      EXPECT_TRUE(ended_);
      EXPECT_EQ(PXAlarmEvidence::sharedInstance().pendingAlarmRequests(), 0u);
    } else {
      env().fastForwardBy(999ms);
      EXPECT_FALSE(ended_);
      env().fastForwardBy(1ms);
      env().runUntilIdle();
      // Undelivered: what the window said no longer holds, and it says so
      // before the app ends.
      EXPECT_FALSE(ended_);
      EXPECT_EQ(overlayText(), c.store == CloseCase::Store::kNowhere ? PXAlarmEvidence::kLostAtEndText
                                                                     : PXAlarmEvidence::kKeptAtEndText);
      env().fastForwardBy(PXAlarmEvidence::kLastWordsTime);
      env().runUntilIdle();
      EXPECT_TRUE(ended_);
      EXPECT_EQ(overlayText(), "");
    }
  }
  EXPECT_EQ(server().requestCount(alarm), 1u);
  // Stored, unanswered: the next start sends it again; answered: nothing is left.
  const size_t left = c.server == CloseCase::Server::kNeverAnswers ? 1u : 0u;
  if (c.store == CloseCase::Store::kOutbox) EXPECT_EQ(PXOutboxRecordNames().size(), left);
  if (c.store == CloseCase::Store::kSpare) EXPECT_EQ(PXSpareOutboxRecordNames().size(), left);
  server().release(alarm);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PXAlarmOrderlyCloseTest,
    ::testing::Values(CloseCase{"Stored_Answered", CloseCase::Store::kOutbox, CloseCase::Server::kAnswers},
                      CloseCase{"Stored_AnsweredDuringTheWait", CloseCase::Store::kOutbox,
                                CloseCase::Server::kAnswersAfterTheClose},
                      CloseCase{"Stored_NeverAnswered", CloseCase::Store::kOutbox, CloseCase::Server::kNeverAnswers},
                      CloseCase{"Spare_AnsweredDuringTheWait", CloseCase::Store::kSpare,
                                CloseCase::Server::kAnswersAfterTheClose},
                      CloseCase{"Spare_NeverAnswered", CloseCase::Store::kSpare, CloseCase::Server::kNeverAnswers},
                      CloseCase{"Stored_RefusedDuringTheWait", CloseCase::Store::kOutbox,
                                CloseCase::Server::kRefusesAfterTheClose},
                      CloseCase{"NotStored_Answered", CloseCase::Store::kNowhere, CloseCase::Server::kAnswers},
                      CloseCase{"NotStored_AnsweredDuringTheWait", CloseCase::Store::kNowhere,
                                CloseCase::Server::kAnswersAfterTheClose},
                      CloseCase{"NotStored_NeverAnswered", CloseCase::Store::kNowhere,
                                CloseCase::Server::kNeverAnswers}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

}  // namespace
