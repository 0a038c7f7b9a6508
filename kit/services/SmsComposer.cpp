#include "kit/services/SmsComposer.h"

#include "kit/base/AppContext.h"
#include "kit/services/MessageComposeViewController.h"

namespace kit {
namespace {

// A machine that cannot send text messages.
class NoSmsComposer final : public SmsComposer {
 public:
  bool canSendText() const override { return false; }
  std::unique_ptr<MessageComposeViewController> createComposer() override { return nullptr; }
};

}  // namespace

SmsComposer& SmsComposer::current() {
  return AppContext::current().singleton<SmsComposer, NoSmsComposer>();
}

SmsComposer& SmsComposer::install(std::unique_ptr<SmsComposer> composer) {
  return AppContext::current().setSingleton<SmsComposer>(std::move(composer));
}

}  // namespace kit
