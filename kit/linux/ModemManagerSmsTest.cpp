#include "kit/linux/ModemManagerSms.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "kit/base/Files.h"
#include "kit/gui/Screen.h"
#include "kit/gui/Window.h"
#include "kit/linux/LinuxMessageComposeSheet.h"
#include "kit/linux/LinuxSmsComposer.h"
#include "kit/linux/testing/PrivateBusTestBase.h"
#include "kit/testing/EventInjector.h"

namespace kit {
namespace {

constexpr char kModemManager[] = "org.freedesktop.ModemManager1";
constexpr char kMessagingInterface[] = "org.freedesktop.ModemManager1.Modem.Messaging";
constexpr char kSmsInterface[] = "org.freedesktop.ModemManager1.Sms";

class ComposeResults final : public MessageComposeViewControllerDelegate {
 public:
  void messageComposeViewControllerDidFinish(MessageComposeViewController&, MessageComposeResult result) override {
    results.push_back(result);
  }
  std::vector<MessageComposeResult> results;
  WeakPtrFactory<ComposeResults> weakFactory{this};
};

// The composer on a machine whose ModemManager is a mock on the test's bus.
class ModemManagerSmsTest : public testing::PrivateBusTestBase {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrivateBusTestBase::SetUp());
    Screen::main().configure({320, 568}, 2);
    SmsComposer::install(std::make_unique<LinuxSmsComposer>(
        env_.homePath(),
        connectTo(DBusConnection::Bus::kSystem)));
  }

  // `messaging`: whether the one modem does text messages.
  void offerModemManager(bool messaging) {
    modems_ = std::make_unique<testing::MockBusService>(kModemManager);
    modems_->on("org.freedesktop.DBus.ObjectManager", "GetManagedObjects",
                [messaging](const DBusConnection::MethodCall& call) {
                  call.reply(g_variant_new_parsed(
                      messaging ? "({objectpath '/org/freedesktop/ModemManager1/Modem/0': "
                                  "{'org.freedesktop.ModemManager1.Modem': @a{sv} {}, "
                                  "'org.freedesktop.ModemManager1.Modem.Messaging': @a{sv} {}}},)"
                                : "({objectpath '/org/freedesktop/ModemManager1/Modem/0': "
                                  "{'org.freedesktop.ModemManager1.Modem': @a{sv} {}}},)"));
                });
    modems_->on(kMessagingInterface, "Create", [this](const DBusConnection::MethodCall& call) {
      const std::string path = "/org/freedesktop/ModemManager1/SMS/" + std::to_string(created_++);
      call.reply(g_variant_new("(o)", path.c_str()));
    });
    modems_->on(kSmsInterface, "Send", [this](const DBusConnection::MethodCall& call) {
      if (sendError_ == "hold") {
        heldSends_.push_back(call);
      } else if (sendError_.empty()) {
        call.reply(nullptr);
      } else {
        call.replyError(sendError_, "no network");
      }
    });
    waitUntilOwned(*modems_);
  }

  LinuxMessageComposeSheet* showAndSend(std::vector<std::string> recipients) {
    std::unique_ptr<MessageComposeViewController> composer = MessageComposeViewController::create();
    auto* sheet = dynamic_cast<LinuxMessageComposeSheet*>(composer.get());
    composer->setRecipients(std::move(recipients));
    composer->setBody("求助，遇到危险。");
    composer->messageComposeDelegate = results_.weakFactory.weakPtr();
    window_.setRootViewController(std::move(composer));
    window_.makeKeyAndVisible();
    env_.runUntilIdle();
    EXPECT_TRUE(testing::tap(sheet->sendButton()));
    return sheet;
  }

  bool outboxWritten() const { return fileExists(LinuxSmsComposer::outboxPath(env_.homePath())); }

  std::unique_ptr<testing::MockBusService> modems_;
  int created_ = 0;
  std::string sendError_;
  std::vector<DBusConnection::MethodCall> heldSends_;
  Window window_{Rect{0, 0, 320, 568}};
  ComposeResults results_;
};

TEST_F(ModemManagerSmsTest, TheModemSendsOneMessagePerRecipientAndTheComposerReportsIt) {
  offerModemManager(/*messaging=*/true);
  LinuxMessageComposeSheet* sheet = showAndSend({"12110", "13800138000"});
  // Neither a second send nor a cancel while the modem has it.
  EXPECT_FALSE(sheet->sendButton()->isEnabled());
  EXPECT_FALSE(testing::tap(sheet->cancelButton()));

  ASSERT_TRUE(env_.runUntil([&] { return !results_.results.empty(); }));
  EXPECT_EQ(results_.results, std::vector<MessageComposeResult>{MessageComposeResult::kSent});
  const auto creates = modems_->callsOf(kMessagingInterface, "Create");
  ASSERT_EQ(creates.size(), 2u);
  EXPECT_EQ(creates[0].path, "/org/freedesktop/ModemManager1/Modem/0");
  EXPECT_EQ(creates[0].parameters, "({'number': <'12110'>, 'text': <'求助，遇到危险。'>},)");
  EXPECT_EQ(creates[1].parameters, "({'number': <'13800138000'>, 'text': <'求助，遇到危险。'>},)");
  const auto sends = modems_->callsOf(kSmsInterface, "Send");
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_EQ(sends[1].path, "/org/freedesktop/ModemManager1/SMS/1");
  EXPECT_FALSE(outboxWritten());
}

TEST_F(ModemManagerSmsTest, AModemThatCannotSendOrLeavesMidWayReportsFailed) {
  struct Case {
    const char* name;
    const char* sendError;
  };
  const Case kCases[] = {{"refused", "org.freedesktop.ModemManager1.Error.Core.Failed"}, {"vanished", "hold"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    results_.results.clear();
    heldSends_.clear();
    sendError_ = c.sendError;
    offerModemManager(/*messaging=*/true);
    showAndSend({"12110"});
    if (sendError_ == "hold") {
      ASSERT_TRUE(env_.runUntil([&] { return !heldSends_.empty(); }));
      modems_->vanish();
    }
    ASSERT_TRUE(env_.runUntil([&] { return !results_.results.empty(); }));
    EXPECT_EQ(results_.results, std::vector<MessageComposeResult>{MessageComposeResult::kFailed});
    EXPECT_FALSE(outboxWritten());
    modems_.reset();
  }
}

// ModemManager restarted: while it is gone a message goes to the outbox, and
// once it is back the next one goes through its modem again.
TEST_F(ModemManagerSmsTest, AModemManagerThatLeavesAndComesBackIsUsedAgain) {
  offerModemManager(/*messaging=*/true);
  ASSERT_NO_FATAL_FAILURE(leave(*modems_));
  showAndSend({"12110"});
  ASSERT_TRUE(env_.runUntil([&] { return results_.results.size() == 1; }));
  EXPECT_TRUE(outboxWritten());

  offerModemManager(/*messaging=*/true);
  showAndSend({"12110"});
  ASSERT_TRUE(env_.runUntil([&] { return results_.results.size() == 2; }));
  EXPECT_EQ(results_.results[1], MessageComposeResult::kSent);
  EXPECT_EQ(modems_->callsOf(kSmsInterface, "Send").size(), 1u);
}

TEST_F(ModemManagerSmsTest, WithoutAModemThatDoesMessagingTheMessageGoesToTheOutbox) {
  for (bool offered : {false, true}) {
    SCOPED_TRACE(offered ? "no messaging modem" : "no ModemManager");
    results_.results.clear();
    if (offered) offerModemManager(/*messaging=*/false);
    showAndSend({"12110"});
    ASSERT_TRUE(env_.runUntil([&] { return !results_.results.empty(); }));
    EXPECT_EQ(results_.results, std::vector<MessageComposeResult>{MessageComposeResult::kSent});
    EXPECT_TRUE(outboxWritten());
    if (offered) {
      EXPECT_TRUE(modems_->callsOf(kMessagingInterface, "Create").empty());
    }
    ASSERT_TRUE(removeFile(LinuxSmsComposer::outboxPath(env_.homePath())));
  }
}

// ModemManager answering with other types than its interface says: the send
// takes the path of a missing or failing modem, and nothing is left for the
// connection's end to wait for.
TEST_F(ModemManagerSmsTest, AnswersOfAnotherTypeEndTheSendAsAFailingModemWould) {
  struct Case {
    const char* name;
    const char* interface;
    const char* method;
    ModemManagerSms::Outcome outcome;
  };
  const Case kCases[] = {
      {"modem list", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", ModemManagerSms::Outcome::kNoModem},
      {"created message", kMessagingInterface, "Create", ModemManagerSms::Outcome::kFailed},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    offerModemManager(/*messaging=*/true);
    modems_->on(c.interface, c.method,
                [](const DBusConnection::MethodCall& call) { call.reply(g_variant_new("(s)", "surprise")); });
    std::shared_ptr<DBusConnection> bus = connectTo(DBusConnection::Bus::kSystem);
    std::optional<ModemManagerSms::Outcome> outcome;
    {
      ModemManagerSms sms(bus);
      sms.send({"12110"}, "求助，遇到危险。", [&](ModemManagerSms::Outcome o) { outcome = o; });
      ASSERT_TRUE(env_.runUntil([&] { return outcome.has_value(); }));
    }
    EXPECT_EQ(*outcome, c.outcome);
    EXPECT_TRUE(modems_->callsOf(kSmsInterface, "Send").empty());
    EXPECT_TRUE(closesWithin(std::move(bus), std::chrono::seconds(1)));
    modems_.reset();
  }
}

}  // namespace
}  // namespace kit
