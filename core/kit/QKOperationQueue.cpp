#include "core/kit/QKOperationQueue.h"

#include <algorithm>

#include "kit/base/AppContext.h"

QKOperationQueue::QKOperationQueue(int maxConcurrentOperationCount) {
  const int count = std::max(1, maxConcurrentOperationCount);
  threads_.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
}

QKOperationQueue::~QKOperationQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    suspended_ = false;
  }
  available_.notify_all();
  for (std::thread& t : threads_) t.join();
}

QKOperationQueue& QKOperationQueue::qk_sharedQueue() {
  return kit::AppContext::current().singleton<QKOperationQueue>();
}

void QKOperationQueue::qk_addFIFOOperation(Operation operation) {
  add(std::move(operation), false);
}

void QKOperationQueue::qk_addLIFOOperation(Operation operation) { add(std::move(operation), true); }

void QKOperationQueue::add(Operation operation, bool first) {
  if (!operation) return;
  {
    std::lock_guard lock(mutex_);
    if (first) {
      waiting_.push_front(std::move(operation));
    } else {
      waiting_.push_back(std::move(operation));
    }
  }
  available_.notify_one();
}

void QKOperationQueue::setSuspended(bool suspended) {
  {
    std::lock_guard lock(mutex_);
    suspended_ = suspended;
  }
  if (!suspended) available_.notify_all();
}

bool QKOperationQueue::isSuspended() const {
  std::lock_guard lock(mutex_);
  return suspended_;
}

void QKOperationQueue::waitUntilAllOperationsAreFinished() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return waiting_.empty() && running_ == 0; });
}

void QKOperationQueue::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    available_.wait(lock, [this] {
      return (!suspended_ && !waiting_.empty()) || (stopping_ && waiting_.empty());
    });
    if (waiting_.empty()) return;  // Stopping, and nothing is left.
    Operation operation = std::move(waiting_.front());
    waiting_.pop_front();
    ++running_;
    lock.unlock();
    operation();
    operation = nullptr;  // Its captures go before the queue counts it finished.
    lock.lock();
    --running_;
    if (waiting_.empty() && running_ == 0) idle_.notify_all();
  }
}
