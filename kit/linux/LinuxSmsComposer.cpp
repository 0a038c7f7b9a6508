#include "kit/linux/LinuxSmsComposer.h"

#include <utility>

#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/base/NotificationCenter.h"
#include "kit/linux/LinuxMessageComposeSheet.h"
#include "kit/linux/SmsOutbox.h"

namespace kit {

LinuxSmsComposer::LinuxSmsComposer(std::string homePath, std::shared_ptr<DBusConnection> systemBus)
    : homePath_(std::move(homePath)), systemBus_(std::move(systemBus)) {
  // Also as the end begins: the end may be held up until a session's kill.
  const auto appendKept = [](const Notification& n) {
    if (appendKeptOutboxLines()) return;
    if (n.name == ApplicationNotification::kWillTerminate) {
      KIT_LOG(kError) << "sms: messages the outbox could not take are lost";
    }
  };
  NotificationCenter& center = NotificationCenter::defaultCenter();
  terminationObservation_ = center.addObserver(ApplicationNotification::kWillTerminate, appendKept);
  saveObservation_ = center.addObserver(ApplicationNotification::kShouldSaveBeforeTerminate, appendKept);
}

std::string LinuxSmsComposer::outboxPath(const std::string& homePath) {
  return joinPath(homePath, "sms-outbox.jsonl");
}

std::unique_ptr<MessageComposeViewController> LinuxSmsComposer::createComposer() {
  return std::make_unique<LinuxMessageComposeSheet>(
      outboxPath(homePath_), systemBus_ ? std::make_unique<ModemManagerSms>(systemBus_) : nullptr);
}

}  // namespace kit
