#include "kit/base/RunLoop.h"

#include <algorithm>
#include <atomic>

#include "kit/base/Check.h"

namespace kit {

// Shared with other threads through a shared_ptr, so a post that races the
// loop's destruction lands in a closed inbox instead of freed memory.
struct RunLoop::Inbox {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Task> tasks;
  std::atomic<bool> nonEmpty{false};  // Lets the loop skip the lock when nothing arrived.
  bool closed = false;
  bool quit = false;
  std::function<void()> wakeUp;
};

namespace {
std::atomic<RunLoop*> g_main{nullptr};
std::mutex g_mainInboxMutex;
std::shared_ptr<RunLoop::Inbox>& mainInbox() {
  static auto* inbox = new std::shared_ptr<RunLoop::Inbox>;  // Outlives every thread.
  return *inbox;
}
}  // namespace

RunLoop::RunLoop() : inbox_(std::make_shared<Inbox>()), thread_(std::this_thread::get_id()) {}

RunLoop::~RunLoop() {
  if (main() == this) setMain(nullptr);
  std::lock_guard lock(inbox_->mutex);
  inbox_->closed = true;
  inbox_->tasks.clear();
}

RunLoop* RunLoop::main() { return g_main.load(std::memory_order_acquire); }
void RunLoop::setMain(RunLoop* loop) {
  std::lock_guard lock(g_mainInboxMutex);
  g_main.store(loop, std::memory_order_release);
  mainInbox() = loop ? loop->inbox_ : nullptr;
}

void RunLoop::postToMainFromAnyThread(Task task) {
  std::shared_ptr<Inbox> inbox;
  {
    std::lock_guard lock(g_mainInboxMutex);
    inbox = mainInbox();
  }
  if (inbox) postToInbox(inbox, std::move(task));
}

TaskId RunLoop::postDelayed(TimeDelta delay, Task task) {
  const TaskId id = nextSequence_++;
  if (!task) return id;  // Nothing to run; an empty task in the heap would read as cancelled.
  if (delay.count() <= 0) {
    ready_.emplace_back(id, std::move(task));
    return id;
  }
  delayed_.push_back(Delayed{TimeTicks::now() + delay, id, std::move(task)});
  std::push_heap(delayed_.begin(), delayed_.end(), std::greater<>());
  return id;
}

void RunLoop::cancel(TaskId id) {
  for (Delayed& waiting : delayed_) {
    if (waiting.sequence == id) {
      waiting.task = nullptr;
      popCancelledDelayed();
      return;
    }
  }
  for (auto& [readyId, task] : ready_) {
    if (readyId == id) {
      task = nullptr;  // Skipped when its turn comes.
      return;
    }
  }
}

void RunLoop::postFromAnyThread(Task task) { postToInbox(inbox_, std::move(task)); }

void RunLoop::postToInbox(const std::shared_ptr<Inbox>& inbox, Task task) {
  std::function<void()> wake;
  {
    std::lock_guard lock(inbox->mutex);
    if (inbox->closed) return;
    inbox->tasks.push_back(std::move(task));
    inbox->nonEmpty.store(true, std::memory_order_release);
    wake = inbox->wakeUp;
  }
  inbox->arrived.notify_all();
  if (wake) wake();
}

void RunLoop::setWakeUpHandler(std::function<void()> handler) {
  std::lock_guard lock(inbox_->mutex);
  inbox_->wakeUp = std::move(handler);
}

void RunLoop::setEventSource(EventSource* source) {
  eventSource_ = source;
  setWakeUpHandler(source ? std::function<void()>([source] { source->wakeUp(); }) : std::function<void()>());
}

void RunLoop::drainInbox() {
  if (!inbox_->nonEmpty.load(std::memory_order_acquire)) return;
  std::vector<Task> arrived;
  {
    std::lock_guard lock(inbox_->mutex);
    arrived.swap(inbox_->tasks);
    inbox_->nonEmpty.store(false, std::memory_order_relaxed);
  }
  for (Task& task : arrived) post(std::move(task));
}

void RunLoop::popCancelledDelayed() {
  while (!delayed_.empty() && !delayed_.front().task) {
    std::pop_heap(delayed_.begin(), delayed_.end(), std::greater<>());
    delayed_.pop_back();
  }
}

void RunLoop::moveRipeDelayedTasks() {
  if (delayed_.empty()) return;
  const TimeTicks now = TimeTicks::now();
  while (!delayed_.empty() && delayed_.front().due <= now) {
    std::pop_heap(delayed_.begin(), delayed_.end(), std::greater<>());
    Delayed ripe = std::move(delayed_.back());
    delayed_.pop_back();
    if (ripe.task) ready_.emplace_back(ripe.sequence, std::move(ripe.task));
  }
  popCancelledDelayed();
}

size_t RunLoop::runUntilIdle() {
  size_t ran = 0;
  for (;;) {
    drainInbox();
    moveRipeDelayedTasks();
    if (ready_.empty()) break;
    // Run the batch that is ready now; what it posts runs in the next batch,
    // after the delayed tasks that ripened meanwhile.
    for (size_t batch = ready_.size(); batch > 0 && !ready_.empty(); --batch) {
      Task task = std::move(ready_.front().second);
      ready_.pop_front();
      if (!task) continue;
      task();
      ++ran;
    }
  }
  return ran;
}

std::optional<TimeTicks> RunLoop::nextDueTime() const {
  if (!ready_.empty()) return TimeTicks::now();
  if (delayed_.empty()) return std::nullopt;  // The top is never a cancelled task.
  return delayed_.front().due;
}

bool RunLoop::waitForPostFromAnyThread(std::chrono::steady_clock::time_point until) {
  std::unique_lock lock(inbox_->mutex);
  return inbox_->arrived.wait_until(lock, until, [&] { return !inbox_->tasks.empty() || inbox_->quit; });
}

void RunLoop::run() {
  {
    std::lock_guard lock(inbox_->mutex);
    inbox_->quit = false;
  }
  for (;;) {
    const bool didWork = runUntilIdle() > 0;
    std::optional<TimeDelta> timeout;
    if (std::optional<TimeTicks> due = nextDueTime()) timeout = std::max(TimeDelta(0), *due - TimeTicks::now());
    if (eventSource_) {
      {
        std::lock_guard lock(inbox_->mutex);
        if (inbox_->quit) break;
        // A post that raced the check above wakes the source; no wait is needed.
        if (!inbox_->tasks.empty()) timeout = TimeDelta(0);
      }
      eventSource_->waitForWork(didWork, timeout);
      continue;
    }
    std::unique_lock lock(inbox_->mutex);
    if (inbox_->quit) break;
    auto pending = [&] { return !inbox_->tasks.empty() || inbox_->quit; };
    if (timeout) {
      if (timeout->count() > 0) inbox_->arrived.wait_for(lock, *timeout, pending);
    } else {
      inbox_->arrived.wait(lock, pending);
    }
    if (inbox_->quit) break;
  }
}

void RunLoop::quit() {
  std::function<void()> wake;
  {
    std::lock_guard lock(inbox_->mutex);
    inbox_->quit = true;
    wake = inbox_->wakeUp;
  }
  inbox_->arrived.notify_all();
  if (wake) wake();
}

}  // namespace kit
