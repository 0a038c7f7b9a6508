#include "core/net/PXNotReadyWait.h"

#include <utility>

PXNotReadyWait::PXNotReadyWait(Policy policy, std::function<void()> ask)
    : policy_(std::move(policy)), ask_(std::move(ask)) {}

void PXNotReadyWait::start() {
  timer_.stop();
  asks_ = 1;
  firstAsk_ = kit::TimeTicks::now();
  // The ask may answer before it returns (no network) and so come back here.
  ask_();
}

bool PXNotReadyWait::askAgainAfter(int err_no) {
  if (!firstAsk_) {
    asks_ = 1;
    firstAsk_ = kit::TimeTicks::now();
  }
  const bool again = policy_.askAgainOn ? policy_.askAgainOn(err_no) : err_no == kPXNotReady;
  const bool withinCount = !policy_.maxAsks || asks_ < *policy_.maxAsks;
  const bool withinTime =
      !policy_.maxTime || kit::TimeTicks::now() + policy_.interval <= *firstAsk_ + *policy_.maxTime;
  if (!again || !withinCount || !withinTime) {
    stop();
    return false;
  }
  // Safe: the timer is a member; it stops when the wait goes.
  timer_.start(policy_.interval, [this] { askAgain(); });
  return true;
}

void PXNotReadyWait::askAgain() {
  ++asks_;
  ask_();
}

void PXNotReadyWait::stop() {
  timer_.stop();
  firstAsk_.reset();
}
