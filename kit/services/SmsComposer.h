#pragma once

#include <memory>

namespace kit {

class MessageComposeViewController;

// Text messages, one per AppContext: whether this machine can send them, and
// the composer screen that sends one. app/ installs the real one (kit/linux),
// tests a fake; when nothing was installed no text can be sent. Main thread
// only.
class SmsComposer {
 public:
  virtual ~SmsComposer() = default;

  static SmsComposer& current();
  // Makes `composer` the current context's. Install before anything asks for
  // it; an existing one is kept and `composer` dropped.
  static SmsComposer& install(std::unique_ptr<SmsComposer> composer);

  virtual bool canSendText() const = 0;
  // A new composer screen with nothing filled in; null when no text can be sent.
  virtual std::unique_ptr<MessageComposeViewController> createComposer() = 0;
};

}  // namespace kit
