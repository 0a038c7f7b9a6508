#include "kit/base/Timer.h"

#include <algorithm>

#include "kit/base/Check.h"
#include "kit/base/MainQueue.h"

namespace kit {

void OneShotTimer::start(TimeDelta delay, std::function<void()> task) {
  stop();
  task_ = std::move(task);
  due_ = TimeTicks::now() + delay;
  // Safe: the timer cancels this task when stopped or destroyed.
  id_ = MainQueue::postDelayed(delay, [this] { fire(); });
}

void OneShotTimer::stop() {
  if (id_ != 0) MainQueue::cancel(id_);
  id_ = 0;
  due_ = TimeTicks();
}

void OneShotTimer::fire() {
  id_ = 0;
  due_ = TimeTicks();
  // Move the task out first: it may restart or destroy this timer.
  std::function<void()> task = std::move(task_);
  task();
}

void RepeatingTimer::start(TimeDelta interval, std::function<void()> task) {
  stop();
  task_ = std::move(task);
  interval_ = interval;
  schedule();
}

void RepeatingTimer::stop() {
  if (id_ != 0) MainQueue::cancel(id_);
  id_ = 0;
}

void RepeatingTimer::schedule() {
  // Safe: the timer cancels this task when stopped or destroyed.
  id_ = MainQueue::postDelayed(interval_, [this] { fire(); });
}

void RepeatingTimer::fire() {
  schedule();
  // A copy: the task may stop, restart or destroy this timer.
  std::function<void()> task = task_;
  task();
}

void DelayedPerforms::perform(TimeDelta delay, std::function<void()> task) {
  auto holder = std::make_shared<TaskId>(0);
  // Safe: cancelAll() in the destructor removes the task before `this` dies.
  const TaskId id = MainQueue::postDelayed(delay, [this, holder, task = std::move(task)] {
    std::erase(pending_, *holder);
    task();
  });
  *holder = id;
  pending_.push_back(id);
}

void DelayedPerforms::cancelAll() {
  for (TaskId id : pending_) MainQueue::cancel(id);
  pending_.clear();
}

}  // namespace kit
