#pragma once

#include <functional>

#include "kit/base/Time.h"
#include "kit/base/Timer.h"

// The wait on an SMS-code button after a code was sent: a step with 60 at
// once, then one a second down to 0, and the end (a step with -1) one second
// after 0. Steps come from a deadline, so a late timer or time spent in the
// background never stretches the wait. Owners keep it as a member;
// destroying it stops it. Main thread only.
class PXSmsCodeCountdown {
 public:
  static constexpr int kSeconds = 60;

  // The seconds to show, or -1 at the end.
  std::function<void(int n)> onStep;

  void start();
  void stop() { timer_.stop(); }
  bool isRunning() const { return timer_.isRunning(); }
  // What the button shows now: the seconds left, or -1 once the wait is over.
  int secondsLeft() const;

 private:
  void step();

  kit::RepeatingTimer timer_;
  kit::TimeTicks deadline_;
};
