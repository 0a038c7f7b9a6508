#include "kit/base/WorkerQueue.h"

#include <future>

#include "kit/base/AppContext.h"
#include "kit/base/Clock.h"

namespace kit {
namespace {

// The stop flag of the worker queue whose thread this is; null elsewhere.
thread_local const std::atomic<bool>* t_stopping = nullptr;
// The worker queue whose thread this is; null elsewhere.
thread_local WorkerQueue* t_queue = nullptr;

}  // namespace

WorkerQueue::WorkerQueue(int threads) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerQueue::~WorkerQueue() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(tasks_);
    // Under the lock: a registration that ends meanwhile waits, so no wake-up
    // reaches what its task has already torn down.
    for (const std::function<void()>& wake : wakes_) wake();
  }
  available_.notify_all();
  // Destroyed outside the lock: a capture's destructor may post more work.
  dropped.clear();
  for (std::thread& t : threads_) t.join();
}

bool WorkerQueue::isCancelled() { return t_stopping && t_stopping->load(std::memory_order_relaxed); }

void WorkerQueue::wakeWhenCancelled(CancelWake& registration, std::function<void()> wake) {
  WorkerQueue* queue = t_queue;
  if (!queue || registration.queue_) return;
  std::lock_guard lock(queue->mutex_);
  if (queue->stopping_) {
    wake();
    return;
  }
  registration.wake_ = queue->wakes_.insert(queue->wakes_.end(), std::move(wake));
  registration.queue_ = queue;
}

WorkerQueue::CancelWake::~CancelWake() {
  if (!queue_) return;
  std::lock_guard lock(queue_->mutex_);
  queue_->wakes_.erase(wake_);
}

WorkerQueue& WorkerQueue::shared() { return AppContext::current().workerQueue(); }

void WorkerQueue::postTask(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  available_.notify_one();
}

void WorkerQueue::waitUntilIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return tasks_.empty() && running_ == 0; });
}

void WorkerQueue::work() {
  t_stopping = &stopping_;
  t_queue = this;
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      available_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
      if (stopping_) return;  // What is still queued is dropped.
      task = std::move(tasks_.front());
      tasks_.pop_front();
      ++running_;
    }
    task();
    task = nullptr;
    {
      std::lock_guard lock(mutex_);
      --running_;
      if (tasks_.empty() && running_ == 0) idle_.notify_all();
    }
  }
}

SerialExecutor::SerialExecutor(std::string name) : name_(std::move(name)), thread_([this] { work(); }) {}

SerialExecutor::~SerialExecutor() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  available_.notify_all();
  thread_.join();
}

void SerialExecutor::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  available_.notify_one();
}

void SerialExecutor::runSync(const std::function<void()>& task) {
  if (isOnExecutorThread()) {
    task();
    return;
  }
  std::promise<void> done;
  post([&] {
    task();
    done.set_value();
  });
  done.get_future().wait();
}

void SerialExecutor::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      available_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace kit
