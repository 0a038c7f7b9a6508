#include "kit/linux/LinuxSmsComposer.h"

#include "kit/base/Files.h"
#include "kit/linux/LinuxMessageComposeSheet.h"

namespace kit {

LinuxSmsComposer::LinuxSmsComposer(std::string homePath, std::shared_ptr<DBusConnection> systemBus)
    : homePath_(std::move(homePath)), systemBus_(std::move(systemBus)) {}

std::string LinuxSmsComposer::outboxPath(const std::string& homePath) {
  return joinPath(homePath, "sms-outbox.jsonl");
}

std::unique_ptr<MessageComposeViewController> LinuxSmsComposer::createComposer() {
  return std::make_unique<LinuxMessageComposeSheet>(
      outboxPath(homePath_), systemBus_ ? std::make_unique<ModemManagerSms>(systemBus_) : nullptr);
}

}  // namespace kit
