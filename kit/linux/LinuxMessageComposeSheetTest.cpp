#include <gio/gio.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/base/Files.h"
#include "kit/gui/Screen.h"
#include "kit/gui/Window.h"
#include "kit/linux/LinuxMessageComposeSheet.h"
#include "kit/linux/LinuxSmsComposer.h"
#include "kit/linux/testing/PrivateBusTestBase.h"
#include "kit/services/testing/ComposeResults.h"
#include "kit/testing/EventInjector.h"

namespace kit {
namespace {

constexpr char kMessagingInterface[] = "org.freedesktop.ModemManager1.Modem.Messaging";

using Finishes = kit::testing::ComposeResults;

// The sheet in front of a ModemManager (a mock on the test's bus) that keeps
// one of its calls unanswered until the test lets it go.
class LinuxMessageComposeSheetTest : public testing::PrivateBusTestBase {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrivateBusTestBase::SetUp());
    Screen::main().configure({320, 568}, 2);
    SmsComposer::install(std::make_unique<LinuxSmsComposer>(
        env_.homePath(), connectTo(DBusConnection::Bus::kSystem)));
  }

  // `hold`: the method left unanswered; `messaging`: whether the modem does text.
  void offerModemManager(const std::string& hold, bool messaging) {
    modems_ = std::make_unique<testing::MockBusService>("org.freedesktop.ModemManager1");
    auto answer = [this, hold](const std::string& method, GVariant* reply) {
      return [this, hold, method, reply](const DBusConnection::MethodCall& call) {
        if (method == hold) {
          held_.push_back(call);
          return;
        }
        call.reply(reply);  // the message takes its own reference
      };
    };
    listing_ = GVariantRef::take(g_variant_new_parsed(
        messaging ? "({objectpath '/org/freedesktop/ModemManager1/Modem/0': "
                    "{'org.freedesktop.ModemManager1.Modem.Messaging': @a{sv} {}}},)"
                  : "({objectpath '/org/freedesktop/ModemManager1/Modem/0': "
                    "{'org.freedesktop.ModemManager1.Modem': @a{sv} {}}},)"));
    created_ = GVariantRef::take(g_variant_new("(o)", "/org/freedesktop/ModemManager1/SMS/0"));
    modems_->on("org.freedesktop.DBus.ObjectManager", "GetManagedObjects",
                answer("GetManagedObjects", listing_.get()));
    modems_->on(kMessagingInterface, "Create", answer("Create", created_.get()));
    modems_->on("org.freedesktop.ModemManager1.Sms", "Send", answer("Send", nullptr));
    waitUntilOwned(*modems_);
  }

  // `composer` filled in and shown in the window.
  LinuxMessageComposeSheet* show(std::unique_ptr<MessageComposeViewController> composer) {
    auto* sheet = dynamic_cast<LinuxMessageComposeSheet*>(composer.get());
    composer->setRecipients({"12110"});
    composer->setBody("求助，遇到危险。");
    composer->messageComposeDelegate = finishes_.weakFactory.weakPtr();
    composer->onSendingEnded = [this](bool sent) { ended_.push_back(sent); };
    window_.setRootViewController(std::move(composer));
    window_.makeKeyAndVisible();
    env_.runUntilIdle();
    return sheet;
  }
  LinuxMessageComposeSheet* showAndSend() {
    LinuxMessageComposeSheet* sheet = show(MessageComposeViewController::create());
    EXPECT_TRUE(testing::tap(sheet->sendButton()));
    return sheet;
  }
  std::string outbox() const {
    return readFile(LinuxSmsComposer::outboxPath(env_.homePath())).value_or("");
  }

  std::unique_ptr<testing::MockBusService> modems_;
  GVariantRef listing_;
  GVariantRef created_;
  std::vector<DBusConnection::MethodCall> held_;
  Window window_{Rect{0, 0, 320, 568}};
  Finishes finishes_;
  std::vector<bool> ended_;
};

// Whatever step the modem stalls at, the sheet waits a few seconds, then
// answers sent-but-still-sending with its buttons usable; the message's end
// is told once the modem gives it, after the sheet has gone.
TEST_F(LinuxMessageComposeSheetTest,
       AModemThatDoesNotAnswerInTimeKeepsTheMessageAndTellsItsEndLater) {
  struct Case {
    const char* name;
    const char* hold;
    bool messaging;
    const char* release;  // "reply", "error" or "vanish"
    bool sent;
    bool inOutbox;
  };
  const Case kCases[] = {
      {"Send, then sent", "Send", true, "reply", true, false},
      {"Send, then refused", "Send", true, "error", false, false},
      {"Create, then ModemManager gone", "Create", true, "vanish", false, false},
      // It turns out there is nothing to send with: kept, as without a modem.
      {"listing, then no messaging modem", "GetManagedObjects", false, "reply", false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(offerModemManager(c.hold, c.messaging));
    LinuxMessageComposeSheet* sheet = showAndSend();
    ASSERT_TRUE(env_.runUntil([&] { return !held_.empty(); }));
    env_.fastForwardBy(LinuxMessageComposeSheet::kLongestModemWait - milliseconds(1));
    EXPECT_TRUE(finishes_.results.empty());
    EXPECT_FALSE(sheet->sendButton()->isEnabled());
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());

    env_.fastForwardBy(milliseconds(1));
    EXPECT_EQ(finishes_.results, std::vector<MessageComposeResult>{MessageComposeResult::kSent});
    EXPECT_EQ(finishes_.deliveries, std::vector<MessageDelivery>{MessageDelivery::kSending});
    EXPECT_TRUE(sheet->sendButton()->isEnabled());
    EXPECT_TRUE(sheet->cancelButton()->isEnabled());
    EXPECT_TRUE(ended_.empty());
    // The caller dismisses the sheet; the message goes on without it.
    window_.setRootViewController(ViewController::create<ViewController>());
    env_.runUntilIdle();

    const std::string release = c.release;
    if (release == "reply") {
      held_[0].reply(std::string(c.hold) == "GetManagedObjects" ? listing_.get() : nullptr);
    } else if (release == "error") {
      held_[0].replyError("org.freedesktop.ModemManager1.Error.Core.Failed", "no network");
    } else {
      modems_->vanish();
    }
    ASSERT_TRUE(env_.runUntil([&] { return !ended_.empty(); }));
    EXPECT_EQ(ended_, std::vector<bool>{c.sent});
    EXPECT_EQ(outbox().find("求助，遇到危险。") != std::string::npos, c.inOutbox) << outbox();
    env_.runUntilIdle();
    EXPECT_EQ(finishes_.results.size(), 1u);

    finishes_.results.clear();
    finishes_.deliveries.clear();
    ended_.clear();
    held_.clear();
    modems_.reset();
    removeFile(LinuxSmsComposer::outboxPath(env_.homePath()));
  }
}

// "发送" commits the user before the modem hears of the message; a sheet that
// goes with its screen while the modem has the message leaves it with the
// modem, which still sends it, and whoever the user committed to hears how
// it ended.
TEST_F(LinuxMessageComposeSheetTest, ASheetThatGoesWhileTheModemHasTheMessageStillSendsItAndTellsTheEnd) {
  struct Case {
    const char* name;
    bool refused;
    MessageComposeResult result;
  };
  for (const Case& c : {Case{"sent", false, MessageComposeResult::kSent},
                        Case{"refused", true, MessageComposeResult::kFailed}}) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(offerModemManager("Create", true));
    std::vector<std::string> events;
    std::unique_ptr<MessageComposeViewController> composer = MessageComposeViewController::create();
    composer->onSendPressed = [&] { events.push_back(held_.empty() ? "pressed" : "pressed late"); };
    composer->onSendOutcome = [&](MessageComposeResult result, MessageDelivery delivery) {
      events.push_back(result == c.result && delivery == MessageDelivery::kSent ? "outcome" : "wrong outcome");
    };
    LinuxMessageComposeSheet* sheet = show(std::move(composer));
    ASSERT_TRUE(testing::tap(sheet->sendButton()));
    ASSERT_TRUE(env_.runUntil([&] { return !held_.empty(); }));
    EXPECT_EQ(events, std::vector<std::string>{"pressed"});

    window_.setRootViewController(ViewController::create<ViewController>());  // the sheet is destroyed
    env_.runUntilIdle();
    bool sendCalled = false;
    modems_->on("org.freedesktop.ModemManager1.Sms", "Send", [&](const DBusConnection::MethodCall& call) {
      sendCalled = true;
      if (c.refused) {
        call.replyError("org.freedesktop.ModemManager1.Error.Core.Failed", "no network");
      } else {
        call.reply(nullptr);
      }
    });
    held_[0].reply(created_.get());
    ASSERT_TRUE(env_.runUntil([&] { return events.size() == 2; }));
    EXPECT_TRUE(sendCalled);
    EXPECT_EQ(events[1], "outcome");
    EXPECT_EQ(ended_, std::vector<bool>{!c.refused});
    EXPECT_TRUE(finishes_.results.empty()) << "the gone sheet's delegate heard";

    ended_.clear();
    held_.clear();
    modems_.reset();
  }
}

}  // namespace
}  // namespace kit
