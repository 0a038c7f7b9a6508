#include "kit/services/testing/FakeSmsComposer.h"

namespace kit::testing {

// A blank composer screen that records its composition when it appears.
class FakeSmsComposer::Composer final : public MessageComposeViewController {
 public:
  explicit Composer(WeakPtr<FakeSmsComposer> owner) : owner_(std::move(owner)) {}

  void viewWillAppear(bool animated) override {
    MessageComposeViewController::viewWillAppear(animated);
    if (recorded_) return;
    recorded_ = true;
    if (FakeSmsComposer* owner = owner_.get())
      owner->compositions_.push_back({recipients(), body()});
  }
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

bool FakeSmsComposer::finish(MessageComposeResult result, MessageDelivery delivery) {
  Composer* composer = composer_.get();
  if (!composer || composer->isFinished()) return false;
  composer->end(result, delivery);
  return true;
}

}  // namespace kit::testing
