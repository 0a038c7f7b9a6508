#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/WeakPtr.h"
#include "kit/gui/ViewController.h"

namespace kit {

// How a composition ended; the numbers are the ones callers store.
enum class MessageComposeResult { kCancelled = 0, kSent = 1, kFailed = 2 };

// What became of a message the user sent (result kSent): the composer hands
// it on, and the machine may or may not send it on.
enum class MessageDelivery {
  kSent,     // it went out
  kSending,  // still on its way when the composer stopped waiting; onSendingEnded tells the end
  kNotSent,  // this machine has nothing to send it with: nothing went out, the composer kept it
};

class MessageComposeViewController;

class MessageComposeViewControllerDelegate {
 public:
  // The user sent or cancelled the message, or sending failed. The composer
  // stays on screen until the delegate dismisses it.
  virtual void messageComposeViewControllerDidFinish(MessageComposeViewController& controller,
                                                     MessageComposeResult result) = 0;

 protected:
  ~MessageComposeViewControllerDelegate() = default;
};

// The text-message composer: a screen showing the recipients and the body of
// one message, which the caller presents modally and dismisses when its
// delegate (weak) hears how it ended. Made by the current SmsComposer; null
// when this machine cannot send text. Main thread only.
//
//   if (!kit::MessageComposeViewController::canSendText()) return;
//   auto composer = kit::MessageComposeViewController::create();
//   composer->setRecipients({"12110"});
//   composer->setBody(text);
//   composer->messageComposeDelegate = weakFactory_.weakPtr();
//   presentViewController(std::move(composer), /*animated=*/true);
class MessageComposeViewController : public ViewController {
 public:
  MessageComposeViewController();
  ~MessageComposeViewController() override;

  static bool canSendText();
  static std::unique_ptr<MessageComposeViewController> create();

  const std::vector<std::string>& recipients() const { return recipients_; }
  void setRecipients(std::vector<std::string> recipients) { recipients_ = std::move(recipients); }
  const std::string& body() const { return body_; }
  void setBody(std::string body) { body_ = std::move(body); }

  WeakPtr<MessageComposeViewControllerDelegate> messageComposeDelegate;

  // True once the composition has ended (the delegate hears of it once).
  bool isFinished() const { return finished_; }
  // For a sent message, what became of it; read it when the delegate hears.
  MessageDelivery delivery() const { return delivery_; }

  // For a message still on its way when the composition ended (kSending):
  // runs once on the main loop with whether it went out, when that is known,
  // even after the composer has gone. Set it before presenting; it must not
  // reach the composer's owner other than through a weak pointer.
  std::function<void(bool sent)> onSendingEnded;

  // The user pressed "发送": runs once, before the message goes anywhere.
  // From here the user has committed to the message, whatever becomes of the
  // composer or its delegate; a composition closed, cancelled or cut off
  // before it never runs it. The same rules as onSendingEnded.
  std::function<void()> onSendPressed;
  // How a composition whose "发送" was pressed ended (for kSent, with its
  // delivery): told once, after the delegate has heard, and also when the
  // composer goes before it knows: a composer that goes while its message is
  // on its way hands the message on and tells its end when that is known.
  // The same rules as onSendingEnded.
  using SendOutcome = std::function<void(MessageComposeResult result, MessageDelivery delivery)>;
  SendOutcome onSendOutcome;
  bool isSendPressed() const { return sendPressed_; }

 protected:
  // The user pressed "发送" (onSendPressed); later calls do nothing.
  void sendPressed();
  // Ends the composition and tells the delegate, then onSendOutcome (after
  // "发送"); later calls do nothing.
  void finish(MessageComposeResult result, MessageDelivery delivery = MessageDelivery::kSent);
  // For a composer that goes after "发送", before its composition ended:
  // onSendOutcome, taken out to be told when the message's end is known;
  // empty when there is nobody to tell.
  SendOutcome takeSendOutcome();

 private:
  std::vector<std::string> recipients_;
  std::string body_;
  bool sendPressed_ = false;
  bool finished_ = false;
  MessageDelivery delivery_ = MessageDelivery::kSent;
};

}  // namespace kit
