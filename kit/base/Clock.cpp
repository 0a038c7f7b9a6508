#include "kit/base/Clock.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace kit {
namespace {

class RealClock : public Clock {
 public:
  TimeTicks nowTicks() const override {
    return TimeTicks::fromInternal(std::chrono::duration_cast<TimeDelta>(
        std::chrono::steady_clock::now().time_since_epoch()));
  }
  Time now() const override {
    return Time::fromMicrosecondsSince1970(
        std::chrono::duration_cast<TimeDelta>(std::chrono::system_clock::now().time_since_epoch())
            .count());
  }
  bool waitUntil(TimeTicks deadline) override {
    std::unique_lock lock(mutex_);
    const auto until = std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline.sinceOrigin()));
    woken_.wait_until(lock, until, [&] { return woken_up_; });
    return !woken_up_;
  }
  void wakeUp() override {
    {
      std::lock_guard lock(mutex_);
      woken_up_ = true;
    }
    woken_.notify_all();
  }
  void resume() override {
    std::lock_guard lock(mutex_);
    woken_up_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  bool woken_up_ = false;
};

RealClock& realClock() {
  static RealClock* clock = new RealClock;  // Never destroyed: workers may read it at exit.
  return *clock;
}

std::atomic<Clock*> g_installed{nullptr};

}  // namespace

Clock& Clock::current() {
  Clock* clock = g_installed.load(std::memory_order_acquire);
  return clock ? *clock : realClock();
}

void Clock::install(Clock* clock) { g_installed.store(clock, std::memory_order_release); }

TimeTicks TimeTicks::now() { return Clock::current().nowTicks(); }
Time Time::now() { return Clock::current().now(); }

bool sleepOnWorker(TimeDelta delay) {
  Clock& clock = Clock::current();
  return clock.waitUntil(clock.nowTicks() + delay);
}

}  // namespace kit
