#pragma once

#include <functional>

#include "kit/base/RunLoop.h"
#include "kit/base/Time.h"

namespace kit {

// Runs a task once after a delay on the main loop. Keep it as a member:
// destroying it (or its owner) stops it, so the task never runs on a dead owner.
class OneShotTimer {
 public:
  OneShotTimer() = default;
  ~OneShotTimer() { stop(); }
  OneShotTimer(const OneShotTimer&) = delete;
  OneShotTimer& operator=(const OneShotTimer&) = delete;

  // Restarts the timer when it is running.
  void start(TimeDelta delay, std::function<void()> task);
  void stop();
  bool isRunning() const { return id_ != 0; }
  // The time the task is due, or a null TimeTicks when not running.
  TimeTicks desiredRunTime() const { return due_; }

 private:
  void fire();

  std::function<void()> task_;
  TaskId id_ = 0;
  TimeTicks due_;
};

// Runs a task every `interval` on the main loop until stopped or destroyed.
class RepeatingTimer {
 public:
  RepeatingTimer() = default;
  ~RepeatingTimer() { stop(); }
  RepeatingTimer(const RepeatingTimer&) = delete;
  RepeatingTimer& operator=(const RepeatingTimer&) = delete;

  void start(TimeDelta interval, std::function<void()> task);
  void stop();
  bool isRunning() const { return id_ != 0; }
  TimeDelta interval() const { return interval_; }

 private:
  void schedule();
  void fire();

  std::function<void()> task_;
  TimeDelta interval_{0};
  TaskId id_ = 0;
};

// Delayed performs that their owner can cancel all at once, like cancelling
// every pending "perform after delay" of an object. Keep it as a member.
class DelayedPerforms {
 public:
  DelayedPerforms() = default;
  ~DelayedPerforms() { cancelAll(); }
  DelayedPerforms(const DelayedPerforms&) = delete;
  DelayedPerforms& operator=(const DelayedPerforms&) = delete;

  void perform(TimeDelta delay, std::function<void()> task);
  void cancelAll();
  size_t pendingCount() const { return pending_.size(); }

 private:
  std::vector<TaskId> pending_;
};

}  // namespace kit
