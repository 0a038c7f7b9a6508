#pragma once

#include <memory>
#include <string>

#include "kit/base/NotificationCenter.h"
#include "kit/linux/DBusConnection.h"
#include "kit/services/SmsComposer.h"

namespace kit {

// Text messages on Linux: the composer is an in-app sheet whose messages go
// out through the machine's modem (ModemManager on `systemBus`) where there
// is one, else to "sms-outbox.jsonl" in the installation's home folder.
class LinuxSmsComposer final : public SmsComposer {
 public:
  // `systemBus` null: the outbox only. At the app's orderly end (as it
  // begins, and as it ends), the outbox lines a full disk held back are
  // appended (appendKeptOutboxLines).
  explicit LinuxSmsComposer(std::string homePath, std::shared_ptr<DBusConnection> systemBus = nullptr);

  static std::string outboxPath(const std::string& homePath);

  bool canSendText() const override { return true; }
  std::unique_ptr<MessageComposeViewController> createComposer() override;

 private:
  std::string homePath_;
  std::shared_ptr<DBusConnection> systemBus_;
  ObserverToken terminationObservation_;
  ObserverToken saveObservation_;
};

}  // namespace kit
