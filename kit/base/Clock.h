#pragma once

#include <functional>
#include <optional>

#include "kit/base/Time.h"

namespace kit {

// The source of both kinds of time. The app installs the real clock; tests
// install a VirtualClock that moves both together. Thread-safe.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimeTicks nowTicks() const = 0;
  virtual Time now() const = 0;

  // Blocks the calling (worker) thread until the clock reaches `deadline` or
  // `wakeUp()` is called. Returns true when the deadline was reached. Never
  // call it on the main thread: under a virtual clock only the main thread
  // moves time.
  virtual bool waitUntil(TimeTicks deadline) = 0;
  // Releases every thread blocked in waitUntil, and makes later waits return
  // at once until resume() (used while shutting down workers).
  virtual void wakeUp() = 0;
  virtual void resume() = 0;

  // The installed clock; the real clock unless a test installed another.
  static Clock& current();
  // Installs `clock` (nullptr restores the real clock). The caller keeps it alive.
  static void install(Clock* clock);
};

// Blocks a worker thread for `delay` through the installed clock, so virtual
// time releases it in tests. Returns false when woken early (shutdown).
bool sleepOnWorker(TimeDelta delay);

}  // namespace kit
