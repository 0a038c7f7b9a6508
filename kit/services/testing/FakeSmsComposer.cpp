#include "kit/services/testing/FakeSmsComposer.h"

#include <utility>

namespace kit::testing {

// A blank composer screen that records its composition when it appears.
class FakeSmsComposer::Composer final : public MessageComposeViewController {
 public:
  explicit Composer(WeakPtr<FakeSmsComposer> owner) : owner_(std::move(owner)) {}
  ~Composer() override {
    // Gone after "发送": the machine still holds the message.
    SendOutcome outcome = takeSendOutcome();
    if (FakeSmsComposer* owner = owner_.get(); owner && outcome) owner->heldOutcome_ = std::move(outcome);
  }

  void viewWillAppear(bool animated) override {
    MessageComposeViewController::viewWillAppear(animated);
    if (recorded_) return;
    recorded_ = true;
    if (FakeSmsComposer* owner = owner_.get())
      owner->compositions_.push_back({recipients(), body()});
  }
  void press() { sendPressed(); }
  void end(MessageComposeResult result, MessageDelivery delivery) { finish(result, delivery); }
  WeakPtr<Composer> weakPtr() { return weakFactory_.weakPtr(); }

 private:
  WeakPtr<FakeSmsComposer> owner_;
  bool recorded_ = false;
  WeakPtrFactory<Composer> weakFactory_{this};  // Last member.
};

FakeSmsComposer& FakeSmsComposer::install() {
  return static_cast<FakeSmsComposer&>(SmsComposer::install(std::make_unique<FakeSmsComposer>()));
}

std::unique_ptr<MessageComposeViewController> FakeSmsComposer::createComposer() {
  if (!canSendText_) return nullptr;
  auto composer = std::make_unique<Composer>(weakFactory_.weakPtr());
  composer_ = composer->weakPtr();
  return composer;
}

MessageComposeViewController* FakeSmsComposer::composer() const { return composer_.get(); }

bool FakeSmsComposer::pressSend() {
  Composer* composer = composer_.get();
  if (!composer || composer->isFinished() || composer->isSendPressed()) return false;
  composer->press();
  return true;
}

bool FakeSmsComposer::finish(MessageComposeResult result, MessageDelivery delivery) {
  if (Composer* composer = composer_.get(); composer && !composer->isFinished()) {
    if (result != MessageComposeResult::kCancelled) composer->press();
    composer->end(result, delivery);
    return true;
  }
  if (!heldOutcome_) return false;
  std::exchange(heldOutcome_, nullptr)(result, delivery);
  return true;
}

}  // namespace kit::testing
