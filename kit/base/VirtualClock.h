#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

#include "kit/base/Clock.h"

namespace kit {

// A clock that moves only when told to. Ticks and wall time move together.
// Thread-safe: workers may wait on it while the main thread advances it.
class VirtualClock : public Clock {
 public:
  // Wall time starts at a fixed, ordinary moment so tests are repeatable.
  explicit VirtualClock(Time start = Time::fromSecondsSince1970(1'765'500'000));

  TimeTicks nowTicks() const override;
  Time now() const override;
  bool waitUntil(TimeTicks deadline) override;
  void wakeUp() override;
  void resume() override;

  // Moves both clocks to `ticks` (never backwards).
  void advanceTo(TimeTicks ticks);
  // Moves both clocks by `delta` without running anything.
  void jumpBy(TimeDelta delta);
  // Moves only the wall clock (the user changed the device's time).
  void setWallTime(Time time);
  // Runs on the moving thread before every move forward of the ticks (the
  // test environment waits there for the replies on their way). Set it while
  // nothing else uses the clock.
  void setBeforeMove(std::function<void()> hook) { beforeMove_ = std::move(hook); }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  TimeTicks ticks_ = TimeTicks::fromInternal(std::chrono::hours(1));
  Time wall_;
  bool wokenUp_ = false;
  std::function<void()> beforeMove_;
};

}  // namespace kit
