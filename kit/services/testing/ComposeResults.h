#pragma once

#include <vector>

#include "kit/base/WeakPtr.h"
#include "kit/services/MessageComposeViewController.h"

namespace kit::testing {

// A composer delegate that keeps every finish: its result and what the
// composer then says of the message's delivery. Main thread only.
class ComposeResults final : public MessageComposeViewControllerDelegate {
 public:
  void messageComposeViewControllerDidFinish(MessageComposeViewController& controller,
                                             MessageComposeResult result) override {
    results.push_back(result);
    deliveries.push_back(controller.delivery());
  }
  std::vector<MessageComposeResult> results;
  std::vector<MessageDelivery> deliveries;
  WeakPtrFactory<ComposeResults> weakFactory{this};
};

}  // namespace kit::testing
