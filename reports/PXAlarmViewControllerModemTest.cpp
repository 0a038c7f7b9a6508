// The alarm screen with the real text-message sheet, whose messages go to a
// mock ModemManager on the test's own bus, or to the outbox without one.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/move/PXMoveContext.h"
#include "core/net/PXOwedRequests.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/base/Log.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/Time.h"
#include "kit/base/UserDefaults.h"
#include "kit/gui/Application.h"
#include "kit/gui/Label.h"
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
// lost when nothing could hold it. A refusal meanwhile, plain or of the
// raiser's sign-in, is read before the end, and an acceptance during the
// last words replaces them. The log says what the window says; another
// person at the phone reads nothing of the raiser's alarm. Once the display
// is gone (before the close, during the wait or while the words show), the
// end waits for the alarm as long, but the words go to the log alone and
// nobody waits for them to be read: the end follows at once. What the end
// stores (the settings) is on disk before the wait, before the words each
// time they begin (they may outlast a session manager's kill), and after them.
struct CloseCase {
  const char* name;
  enum class Store { kOutbox, kSpare, kNowhere } store;
  enum class Server {
    kAnswers,
    kAnswersAfterTheClose,
    kRefusesAfterTheClose,
    kRefusesTheSignInAfterTheClose,
    kNeverAnswers,
    kAnswersDuringTheLastWords
  } server;
  // Another person signed in after the raiser's sign-in ended, before the close.
  bool anotherAtThePhone = false;
  enum class Display { kShown, kGoneBeforeTheClose, kGoesDuringTheWait, kGoesDuringTheLastWords } display =
      Display::kShown;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class PXAlarmOrderlyCloseTest : public PXAlarmViewControllerModemTest,
                                public ::testing::WithParamInterface<CloseCase> {
 protected:
  // The app's orderly end as SIGTERM and the window's close run it
  // (PXAppTerminate): the alarms first, then the observers of the end; what
  // they store goes to disk before the alarms' wait and words too.
  void closeInOrder() {
    // Not this fixture's: an end a failed case leaves pending runs as the test ends.
    PXAlarmEvidence::sharedInstance().beforeOrderlyEnd(
        [ended = endedFlag_] {
          kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kWillTerminate);
          *ended = true;
        },
        [] {
          kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kShouldSaveBeforeTerminate);
        });
  }
  // Whether the settings file is on disk, written again by the end since
  // the test removed it.
  static bool settingsOnDisk() { return kit::fileExists(kit::UserDefaults::standard().filePath()); }
  PXAlarmOrderlyCloseTest() {
    logSink_ = kit::Log::addSink([this](kit::LogLevel, const std::string& line) {
      std::lock_guard lock(logMutex_);
      log_.push_back(line);
    });
  }
  ~PXAlarmOrderlyCloseTest() override { kit::Log::removeSink(logSink_); }

  // The text of the topmost overlay shown over the windows, empty when none
  // shows; marked when the box cuts it (it shows one line) or an alert's
  // veil lies over it.
  static std::string overlayText() {
    const std::vector<kit::Window*> windows = kit::Application::shared().windows();
    bool covered = false;
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
      for (const std::unique_ptr<kit::View>& view : (*window)->subviews()) {
        auto* overlay = dynamic_cast<PXProgressOverlay*>(view.get());
        if (!overlay || !overlay->isShowing()) continue;
        if (covered) return "covered: " + overlay->labelText();
        overlay->layoutIfNeeded();
        // One line, in a box that grows with it: the window's edges cut a text too wide.
        const kit::Label* label = labelIn(*overlay);
        const kit::Rect box = label ? label->superview()->frame() : kit::Rect{};
        if (box.x < 0 || box.x + box.width > overlay->bounds().width)
          return "cut: " + overlay->labelText();
        return overlay->labelText();
      }
      covered = covered || (*window)->isModal();
    }
    return "";
  }
  static const kit::Label* labelIn(const kit::View& view) {
    for (const std::unique_ptr<kit::View>& child : view.subviews()) {
      if (const auto* label = dynamic_cast<const kit::Label*>(child.get())) return label;
      if (const kit::Label* label = labelIn(*child)) return label;
    }
    return nullptr;
  }
  // Whether a line of the log holds `words`.
  bool logged(const std::string& words) {
    std::lock_guard lock(logMutex_);
    return std::any_of(log_.begin(), log_.end(), [&](const std::string& line) {
      return line.find(words) != std::string::npos;
    });
  }
  std::shared_ptr<bool> endedFlag_ = std::make_shared<bool>(false);
  bool& ended_ = *endedFlag_;
  int logSink_ = 0;
  std::mutex logMutex_;
  std::vector<std::string> log_;
};

TEST_P(PXAlarmOrderlyCloseTest, ACloseTwoSecondsAfterSendSendsTheAlarmInThatRunOnce) {
  const CloseCase& c = GetParam();
  using Server = CloseCase::Server;
  const std::string alarm = PXAlarmEvidence::kAlarmPath;
  const std::string caches = kit::AppContext::current().sandbox().cachesPath();
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  store.setUser_id("L1001");
  store.setToken("t-1001");
  // A file where the outbox folder goes (and the spare one): no record can be written there.
  if (c.store != CloseCase::Store::kOutbox) {
    ASSERT_TRUE(kit::writeFileAtomically(PXOwedRequests::folderBesideCaches(caches), "in the way"));
  }
  if (c.store == CloseCase::Store::kNowhere) {
    ASSERT_TRUE(kit::writeFileAtomically(PXOwedRequests::spareFolderBesideCaches(caches), "in the way"));
  }
  if (c.server != Server::kAnswers) server().stall(alarm);
  ASSERT_NO_FATAL_FAILURE(offerModem("Send"));
  kit::LinuxMessageComposeSheet* sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(tap(sheet->sendButton()));
  ASSERT_TRUE(env().runUntil([&] { return !held_.empty(); }));
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(alarm) == 1; })) << "not sent at 发送";
  if (c.server == Server::kAnswers) {
    ASSERT_TRUE(env().runUntil([] { return PXAlarmEvidence::sharedInstance().pendingAlarmRequests() == 0; }));
  }
  env().fastForwardBy(2s);
  ASSERT_EQ(held_.size(), 1u) << "the modem answered";
  EXPECT_EQ(server().lastRequest(alarm).formValue("content"), alarm_->alarmMessage());
  if (c.anotherAtThePhone) {
    store.endSignIn();
    store.setUser_id("L2002");
    store.setToken("t-2002");
  }

  using Display = CloseCase::Display;
  // As the app hears of its display's loss, before the end it asks for.
  const auto loseTheDisplay = [] { PXAlarmEvidence::sharedInstance().displayGone(); };
  if (c.display == Display::kGoneBeforeTheClose) loseTheDisplay();
  // The settings file, removed with nothing left to flush, is on disk again
  // only once something saves; the app's screens may, while the end waits.
  const auto removeSettings = [] { kit::removeFile(kit::UserDefaults::standard().filePath()); };
  // Removed before the close: the end saves before anything can hold it up
  // past a session's kill.
  env().runUntilIdle();
  removeSettings();
  closeInOrder();
  env().runUntilIdle();
  const bool waits = c.server != Server::kAnswers;
  EXPECT_EQ(ended_, !waits);
  EXPECT_TRUE(settingsOnDisk()) << "the end began without saving";
  // The last words: read for their whole time, then the end; the log says the same.
  const auto lastWords = [&](const std::string& words, const std::string& logWords) {
    if (c.display == Display::kGoneBeforeTheClose || c.display == Display::kGoesDuringTheWait) {
      // Said on the terminal alone; the end follows without time passing.
      ASSERT_TRUE(env().runUntil([&] { return logged(logWords + " (not shown: the display is gone)"); }))
          << logWords;
      env().runUntilIdle();
      EXPECT_TRUE(ended_);
      EXPECT_EQ(overlayText(), "");
      return;
    }
    ASSERT_TRUE(env().runUntil([&] { return overlayText() == words; })) << overlayText();
    // Removed just before: the save as the words began wrote it again.
    EXPECT_TRUE(settingsOnDisk()) << "the last words began before the end's save";
    // Removed while they show: the end's last save, after them, writes what
    // changed meanwhile.
    removeSettings();
    if (c.display == Display::kGoesDuringTheLastWords) {
      // Nobody reads them any more: the end follows at once.
      loseTheDisplay();
      env().runUntilIdle();
      EXPECT_TRUE(ended_);
      EXPECT_EQ(overlayText(), "");
      EXPECT_TRUE(logged(logWords)) << logWords;
      return;
    }
    EXPECT_FALSE(ended_);
    env().fastForwardBy(PXAlarmEvidence::kLastWordsTime - 1ms);
    env().runUntilIdle();
    EXPECT_FALSE(ended_);
    EXPECT_EQ(overlayText(), words);
    env().fastForwardBy(1ms);
    env().runUntilIdle();
    EXPECT_TRUE(ended_);
    EXPECT_EQ(overlayText(), "");
    EXPECT_TRUE(logged(logWords)) << logWords;
    EXPECT_TRUE(settingsOnDisk()) << "no save followed the last words";
  };
  const bool lostWithTheRun = c.store == CloseCase::Store::kNowhere;
  if (waits) {
    // Told in the window while it waits (to the raiser only), and never longer than its bound.
    const std::string sending = c.anotherAtThePhone || c.display == Display::kGoneBeforeTheClose
                                    ? ""
                                    : PXAlarmEvidence::kSendingAtEndText;
    EXPECT_EQ(overlayText(), sending);
    closeInOrder();  // a second close while it waits changes nothing
    env().fastForwardBy(PXAlarmEvidence::kLongestWaitAtEnd - 1s);
    EXPECT_FALSE(ended_);
    EXPECT_EQ(overlayText(), sending);
    if (c.display == Display::kGoesDuringTheWait) {
      // The end still waits for the alarm, with nothing over a window nobody sees.
      loseTheDisplay();
      env().runUntilIdle();
      EXPECT_FALSE(ended_);
      EXPECT_EQ(overlayText(), "");
    }
    switch (c.server) {
      case Server::kAnswers:
        break;
      case Server::kAnswersAfterTheClose:
        server().release(alarm);
        ASSERT_TRUE(env().runUntil([&] { return ended_; }));
        EXPECT_EQ(PXAlarmEvidence::sharedInstance().pendingAlarmRequests(), 0u);
        EXPECT_EQ(overlayText(), "");
        break;
      case Server::kRefusesAfterTheClose:
        // Nobody acts on it: the person reads that they must call before the app ends.
        removeSettings();
        server().reply(alarm, Reply::envelope(1001, "不受理"));
        server().release(alarm);
        lastWords(PXAlarmEvidence::kRefusedText, "refused by the server; the person must call");
        break;
      case Server::kRefusesTheSignInAfterTheClose:
        // Nobody acts on it either: the person must call, and learns whether
        // it goes at their next sign-in or is lost with the app.
        removeSettings();
        server().reply(alarm, Reply::envelope(6002, "登录已失效"));
        server().release(alarm);
        if (lostWithTheRun) {
          lastWords(PXAlarmEvidence::kLostAtEndText,
                    "refused for its raiser's replaced sign-in, and nothing");
        } else {
          lastWords(PXAlarmEvidence::kKeptForSignInAtEndText,
                    "the person must call; kept on the phone, it goes at their next sign-in");
        }
        break;
      case Server::kNeverAnswers:
      case Server::kAnswersDuringTheLastWords: {
        env().fastForwardBy(999ms);
        EXPECT_FALSE(ended_);
        removeSettings();
        env().fastForwardBy(1ms);
        env().runUntilIdle();
        // Undelivered: what the window said no longer holds, and it says so
        // before the app ends; to anyone but the raiser nothing, at once.
        const std::string words =
            lostWithTheRun ? PXAlarmEvidence::kLostAtEndText : PXAlarmEvidence::kKeptAtEndText;
        const std::string logWords = lostWithTheRun ? "it is lost with this run"
                                                    : "kept on the phone, the next start sends it";
        if (c.anotherAtThePhone) {
          EXPECT_TRUE(ended_);
          EXPECT_EQ(overlayText(), "");
          EXPECT_TRUE(logged(logWords + " (not shown"));
        } else if (c.server == Server::kNeverAnswers) {
          lastWords(words, logWords);
        } else {
          // Accepted while they show: the words tell that, for their whole
          // time, and what changed until then is on disk before them.
          EXPECT_EQ(overlayText(), words);
          env().fastForwardBy(1s);
          removeSettings();
          server().reply(alarm, Reply::envelope(0));
          server().release(alarm);
          lastWords(PXAlarmEvidence::kDeliveredText, "delivered after all");
        }
        break;
      }
    }
  }
  EXPECT_EQ(server().requestCount(alarm), 1u);
  // Stored, unanswered or kept for a sign-in: a later run sends it again;
  // answered: nothing is left.
  const size_t left =
      c.server == Server::kNeverAnswers || c.server == Server::kRefusesTheSignInAfterTheClose ? 1u
                                                                                              : 0u;
  if (c.store == CloseCase::Store::kOutbox) EXPECT_EQ(PXOutboxRecordNames().size(), left);
  if (c.store == CloseCase::Store::kSpare) EXPECT_EQ(PXSpareOutboxRecordNames().size(), left);
  server().release(alarm);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PXAlarmOrderlyCloseTest,
    ::testing::Values(
        CloseCase{"Stored_Answered", CloseCase::Store::kOutbox, CloseCase::Server::kAnswers},
        CloseCase{"Stored_AnsweredDuringTheWait", CloseCase::Store::kOutbox,
                  CloseCase::Server::kAnswersAfterTheClose},
        CloseCase{"Stored_NeverAnswered", CloseCase::Store::kOutbox,
                  CloseCase::Server::kNeverAnswers},
        CloseCase{"Spare_AnsweredDuringTheWait", CloseCase::Store::kSpare,
                  CloseCase::Server::kAnswersAfterTheClose},
        CloseCase{"Spare_NeverAnswered", CloseCase::Store::kSpare,
                  CloseCase::Server::kNeverAnswers},
        CloseCase{"Stored_RefusedDuringTheWait", CloseCase::Store::kOutbox,
                  CloseCase::Server::kRefusesAfterTheClose},
        CloseCase{"NotStored_Answered", CloseCase::Store::kNowhere, CloseCase::Server::kAnswers},
        CloseCase{"NotStored_AnsweredDuringTheWait", CloseCase::Store::kNowhere,
                  CloseCase::Server::kAnswersAfterTheClose},
        CloseCase{"NotStored_NeverAnswered", CloseCase::Store::kNowhere,
                  CloseCase::Server::kNeverAnswers},
        CloseCase{"Stored_SignInRefusedDuringTheWait", CloseCase::Store::kOutbox,
                  CloseCase::Server::kRefusesTheSignInAfterTheClose},
        CloseCase{"Spare_SignInRefusedDuringTheWait", CloseCase::Store::kSpare,
                  CloseCase::Server::kRefusesTheSignInAfterTheClose},
        CloseCase{"NotStored_SignInRefusedDuringTheWait", CloseCase::Store::kNowhere,
                  CloseCase::Server::kRefusesTheSignInAfterTheClose},
        CloseCase{"NotStored_RefusedDuringTheWait", CloseCase::Store::kNowhere,
                  CloseCase::Server::kRefusesAfterTheClose},
        CloseCase{"Stored_AnsweredDuringTheLastWords", CloseCase::Store::kOutbox,
                  CloseCase::Server::kAnswersDuringTheLastWords},
        CloseCase{"NotStored_AnsweredDuringTheLastWords", CloseCase::Store::kNowhere,
                  CloseCase::Server::kAnswersDuringTheLastWords},
        CloseCase{"Stored_NeverAnswered_AnotherPersonAtThePhone", CloseCase::Store::kOutbox,
                  CloseCase::Server::kNeverAnswers, true},
        CloseCase{"NotStored_NeverAnswered_AnotherPersonAtThePhone", CloseCase::Store::kNowhere,
                  CloseCase::Server::kNeverAnswers, true},
        CloseCase{"Stored_NeverAnswered_DisplayGoesDuringTheWait", CloseCase::Store::kOutbox,
                  CloseCase::Server::kNeverAnswers, false, CloseCase::Display::kGoesDuringTheWait},
        CloseCase{"NotStored_RefusedDuringTheWait_DisplayGoneBeforeTheClose", CloseCase::Store::kNowhere,
                  CloseCase::Server::kRefusesAfterTheClose, false, CloseCase::Display::kGoneBeforeTheClose},
        CloseCase{"Stored_NeverAnswered_DisplayGoesDuringTheLastWords", CloseCase::Store::kOutbox,
                  CloseCase::Server::kNeverAnswers, false, CloseCase::Display::kGoesDuringTheLastWords}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

}  // namespace
