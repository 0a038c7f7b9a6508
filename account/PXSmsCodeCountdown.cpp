#include "account/PXSmsCodeCountdown.h"

#include <chrono>

void PXSmsCodeCountdown::start() {
  deadline_ = kit::TimeTicks::now() + std::chrono::seconds(kSeconds);
  // Safe: timer_ is a member and stops in its destructor.
  timer_.start(std::chrono::seconds(1), [this] { step(); });
  step();
}

int PXSmsCodeCountdown::secondsLeft() const {
  if (!isRunning()) return -1;
  const auto left = std::chrono::ceil<std::chrono::seconds>(deadline_ - kit::TimeTicks::now()).count();
  return left < 0 ? -1 : static_cast<int>(left);
}

void PXSmsCodeCountdown::step() {
  const int n = secondsLeft();
  if (n < 0) timer_.stop();
  if (onStep) onStep(n);
}
