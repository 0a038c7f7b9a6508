#pragma once

#include <memory>

#include "kit/base/RunLoop.h"

namespace kit {

// The main thread's queue: where every app object lives and every result lands.
// Static helpers over RunLoop::main().
class MainQueue {
 public:
  static TaskId post(Task task);
  static TaskId postDelayed(TimeDelta delay, Task task);
  static void cancel(TaskId id);
  // Thread-safe; dropped when there is no main loop (any more).
  static void postFromAnyThread(Task task);

  // Destroys `object` after the current task has finished, so a handler that
  // removes its own owner never runs on freed memory.
  template <typename T>
  static void deleteSoon(std::unique_ptr<T> object) {
    if (!object) return;
    auto holder = std::make_shared<std::unique_ptr<T>>(std::move(object));
    post([holder] { holder->reset(); });
  }

  static bool isMainThread();
};

}  // namespace kit
