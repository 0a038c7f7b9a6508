#pragma once

#include <string>
#include <vector>

#include "kit/base/WeakPtr.h"
#include "kit/services/MessageComposeViewController.h"
#include "kit/services/SmsComposer.h"

namespace kit::testing {

// The SMS composer of tests: it records every composition it makes and lets
// the test end the newest one with any result, as the user or the network
// would; it can say that this machine cannot send text.
//
//   auto& sms = kit::testing::FakeSmsComposer::install();
//   ... the app presents a composer ...
//   EXPECT_EQ(sms.compositions().back().body, "...");
//   sms.finish(kit::MessageComposeResult::kSent);
class FakeSmsComposer final : public SmsComposer {
 public:
  struct Composition {
    std::vector<std::string> recipients;
    std::string body;
  };

  static FakeSmsComposer& install();

  // SmsComposer:
  bool canSendText() const override { return canSendText_; }
  std::unique_ptr<MessageComposeViewController> createComposer() override;

  void setCanSendText(bool can) { canSendText_ = can; }
  // The compositions shown so far (recipients and body as the composer held
  // them when it was shown), oldest first.
  const std::vector<Composition>& compositions() const { return compositions_; }
  // The newest composer while it lives.
  MessageComposeViewController* composer() const;
  // Ends the newest composer's composition with `result` (a sent message
  // with `delivery`); false when there is none alive or it has ended already.
  bool finish(MessageComposeResult result, MessageDelivery delivery = MessageDelivery::kSent);

 private:
  class Composer;
  friend class Composer;

  bool canSendText_ = true;
  std::vector<Composition> compositions_;
  WeakPtr<Composer> composer_;
  WeakPtrFactory<FakeSmsComposer> weakFactory_{this};  // Last member.
};

}  // namespace kit::testing
