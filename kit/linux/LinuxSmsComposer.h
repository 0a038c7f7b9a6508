#pragma once

#include <memory>
#include <string>

#include "kit/services/SmsComposer.h"

namespace kit {

// Text messages on Linux: the composer is an in-app sheet whose messages go
// to "sms-outbox.jsonl" in the installation's home folder.
class LinuxSmsComposer final : public SmsComposer {
 public:
  explicit LinuxSmsComposer(std::string homePath);

  static std::string outboxPath(const std::string& homePath);

  bool canSendText() const override { return true; }
  std::unique_ptr<MessageComposeViewController> createComposer() override;

 private:
  std::string homePath_;
};

}  // namespace kit
