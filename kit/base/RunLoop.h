#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "kit/base/Time.h"

namespace kit {

using Task = std::function<void()>;
using TaskId = uint64_t;

// One thread's queue of tasks, ordered by (due time, sequence). Tasks posted
// for the same due time run in the order they were posted. Time comes from the
// installed clock, so under a VirtualClock nothing runs until a test moves time.
//
// Everything but postFromAnyThread() and quit() is for the owning thread only.
class RunLoop {
 public:
  RunLoop();
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  TaskId post(Task task) { return postDelayed(TimeDelta(0), std::move(task)); }
  TaskId postDelayed(TimeDelta delay, Task task);
  // Removes a task that has not run yet; harmless for a task that ran.
  // Linear in the number of waiting tasks, which the main loop keeps few.
  void cancel(TaskId id);

  // Thread-safe. The task runs on the loop's thread at its next turn. Posts
  // that arrive after the loop is gone are dropped.
  void postFromAnyThread(Task task);

  // Runs every task that is due now, including those the tasks post for now,
  // and the tasks handed in from other threads. Returns the number run.
  size_t runUntilIdle();
  // The due time of the earliest waiting task, if any.
  std::optional<TimeTicks> nextDueTime() const;
  bool hasPendingTasks() const { return !ready_.empty() || !delayed_.empty(); }

  // Blocks (real time) until another thread posts or `until` passes. Returns
  // true when something arrived.
  bool waitForPostFromAnyThread(std::chrono::steady_clock::time_point until);

  // Runs tasks as they become due on the real clock until quit().
  void run();
  // Thread-safe: makes run() return after the current task.
  void quit();

  // Called (from any thread) whenever a task is posted from another thread
  // or quit() is called; a window back end sets it to wake its own event wait.
  void setWakeUpHandler(std::function<void()> handler);

  // What run() waits on between turns instead of its own condition variable:
  // a window's event queue, so that input and tasks share one thread and an
  // idle loop sleeps. The source must outlive its installation.
  class EventSource {
   public:
    // Waits until an event was handled, wakeUp() was called or `timeout`
    // passed (none: no limit). `didWork` tells whether the turn before ran
    // any task, e.g. so that a window redraws only after a change.
    virtual void waitForWork(bool didWork, std::optional<TimeDelta> timeout) = 0;
    // Thread-safe: makes a wait in progress return.
    virtual void wakeUp() = 0;

   protected:
    ~EventSource() = default;
  };
  // Null restores the built-in wait.
  void setEventSource(EventSource* source);

  struct Inbox;  // Opaque; shared with the threads that post into it.

  bool isOnLoopThread() const { return std::this_thread::get_id() == thread_; }

  // The loop that serves as the main queue of this process (or test).
  static RunLoop* main();
  static void setMain(RunLoop* loop);
  // Thread-safe post to the main loop; dropped when there is none (any more).
  static void postToMainFromAnyThread(Task task);

 private:
  static void postToInbox(const std::shared_ptr<Inbox>& inbox, Task task);
  void drainInbox();

  struct Delayed {
    TimeTicks due;
    uint64_t sequence;
    Task task;
    // Greater-than: the heap's top is the earliest (due, sequence).
    bool operator>(const Delayed& o) const {
      return due > o.due || (due == o.due && sequence > o.sequence);
    }
  };
  void moveRipeDelayedTasks();

  // Tasks ready to run, in order. Most posts land here directly, so the common
  // path is a deque push and pop.
  std::deque<std::pair<TaskId, Task>> ready_;
  // Tasks waiting for their time: a min-heap on (due, sequence). A cancelled
  // task stays in the heap with its task emptied until it reaches the top,
  // where it is dropped at once: the top is never a cancelled task. (No side
  // table of pending ids: keeping one cost more than the heap itself.)
  std::vector<Delayed> delayed_;
  void popCancelledDelayed();
  uint64_t nextSequence_ = 1;
  std::shared_ptr<Inbox> inbox_;
  EventSource* eventSource_ = nullptr;
  std::thread::id thread_;
};

}  // namespace kit
