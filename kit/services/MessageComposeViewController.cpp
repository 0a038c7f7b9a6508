#include "kit/services/MessageComposeViewController.h"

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

void MessageComposeViewController::finish(MessageComposeResult result, MessageDelivery delivery) {
  if (finished_) return;
  finished_ = true;
  delivery_ = delivery;
  if (MessageComposeViewControllerDelegate* delegate = messageComposeDelegate.get()) {
    delegate->messageComposeViewControllerDidFinish(*this, result);
  }
}

}  // namespace kit
