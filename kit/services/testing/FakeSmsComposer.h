#pragma once

#include <string>
#include <vector>

#include "kit/base/WeakPtr.h"
#include "kit/services/MessageComposeViewController.h"
#include "kit/services/SmsComposer.h"

namespace kit::testing {

// The SMS composer of tests: it records every composition it makes and plays
// its sheet's steps as separate moves of the test: the sheet shown (by the
// app), "发送" pressed (pressSend: the machine now holds the message) and the
// outcome (finish), as the user or the network would; it can say that this
// machine cannot send text. A sheet that goes after "发送" (its screen went)
// leaves the message with the machine, whose outcome finish() still tells.
//
//   auto& sms = kit::testing::FakeSmsComposer::install();
//   ... the app presents a composer ...
//   EXPECT_EQ(sms.compositions().back().body, "...");
//   sms.pressSend();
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
  // The user presses "发送" in the newest composer; false when there is none
  // alive, or it has ended or been pressed already.
  bool pressSend();
  // Ends the newest composer's composition with `result` (a sent message
  // with `delivery`), "发送" pressed first for kSent and kFailed when it was
  // not; after "发送", the outcome of a message whose sheet has gone. False
  // when there is nothing to end.
  bool finish(MessageComposeResult result, MessageDelivery delivery = MessageDelivery::kSent);

 private:
  class Composer;
  friend class Composer;

  bool canSendText_ = true;
  std::vector<Composition> compositions_;
  WeakPtr<Composer> composer_;
  // The outcome owed for the message of a sheet that went after "发送".
  MessageComposeViewController::SendOutcome heldOutcome_;
  WeakPtrFactory<FakeSmsComposer> weakFactory_{this};  // Last member.
};

}  // namespace kit::testing
