#include "kit/services/MessageComposeViewController.h"

#include <utility>

#include "kit/services/SmsComposer.h"

namespace kit {

MessageComposeViewController::MessageComposeViewController() = default;
MessageComposeViewController::~MessageComposeViewController() = default;

bool MessageComposeViewController::canSendText() { return SmsComposer::current().canSendText(); }

std::unique_ptr<MessageComposeViewController> MessageComposeViewController::create() {
  SmsComposer& composer = SmsComposer::current();
  if (!composer.canSendText()) return nullptr;
  std::unique_ptr<MessageComposeViewController> controller = composer.createComposer();
  if (controller) controller->finishCreation();
  return controller;
}

void MessageComposeViewController::sendPressed() {
  if (sendPressed_ || finished_) return;
  sendPressed_ = true;
  if (onSendPressed) onSendPressed();
}

MessageComposeViewController::SendOutcome MessageComposeViewController::takeSendOutcome() {
  if (!sendPressed_ || finished_) return {};
  return std::exchange(onSendOutcome, nullptr);
}

void MessageComposeViewController::finish(MessageComposeResult result, MessageDelivery delivery) {
  if (finished_) return;
  // Taken first: the delegate may destroy this composer.
  SendOutcome outcome = takeSendOutcome();
  finished_ = true;
  delivery_ = delivery;
  if (MessageComposeViewControllerDelegate* delegate = messageComposeDelegate.get()) {
    delegate->messageComposeViewControllerDidFinish(*this, result);
  }
  if (outcome) outcome(result, delivery);
}

}  // namespace kit
