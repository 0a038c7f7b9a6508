#include "kit/base/VirtualClock.h"

namespace kit {

VirtualClock::VirtualClock(Time start) : wall_(start) {}

TimeTicks VirtualClock::nowTicks() const {
  std::lock_guard lock(mutex_);
  return ticks_;
}

Time VirtualClock::now() const {
  std::lock_guard lock(mutex_);
  return wall_;
}

bool VirtualClock::waitUntil(TimeTicks deadline) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return ticks_ >= deadline || wokenUp_; });
  return ticks_ >= deadline;
}

void VirtualClock::wakeUp() {
  {
    std::lock_guard lock(mutex_);
    wokenUp_ = true;
  }
  changed_.notify_all();
}

void VirtualClock::resume() {
  std::lock_guard lock(mutex_);
  wokenUp_ = false;
}

void VirtualClock::advanceTo(TimeTicks ticks) {
  if (beforeMove_ && ticks > nowTicks()) beforeMove_();
  {
    std::lock_guard lock(mutex_);
    if (ticks <= ticks_) return;
    wall_ = wall_ + (ticks - ticks_);
    ticks_ = ticks;
  }
  changed_.notify_all();
}

void VirtualClock::jumpBy(TimeDelta delta) { advanceTo(nowTicks() + delta); }

void VirtualClock::setWallTime(Time time) {
  std::lock_guard lock(mutex_);
  wall_ = time;
}

}  // namespace kit
