#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A queue of operations run on threads of its own, at most a given number at
// a time, started in queue order. Operations are added first-in-first-out, or
// ahead of every waiting one. Thread-safe. Destroying the queue runs what is
// waiting (also when suspended), then joins.
//
//   QKOperationQueue::qk_sharedQueue().qk_addLIFOOperation([] { loadNewestFirst(); });
class QKOperationQueue {
 public:
  using Operation = std::function<void()>;

  explicit QKOperationQueue(int maxConcurrentOperationCount = 4);
  ~QKOperationQueue();
  QKOperationQueue(const QKOperationQueue&) = delete;
  QKOperationQueue& operator=(const QKOperationQueue&) = delete;

  // The current AppContext's queue, four operations at a time, made on first use.
  static QKOperationQueue& qk_sharedQueue();

  // Runs after the operations already waiting.
  void qk_addFIFOOperation(Operation operation);
  // Runs before the first operation still waiting; those already running go on.
  void qk_addLIFOOperation(Operation operation);

  // A suspended queue starts nothing new; running operations finish.
  void setSuspended(bool suspended);
  bool isSuspended() const;
  // Blocks until nothing waits or runs (a suspended queue with waiting work never gets there).
  void waitUntilAllOperationsAreFinished();

 private:
  void add(Operation operation, bool first);
  void work();

  mutable std::mutex mutex_;
  std::condition_variable available_;
  std::condition_variable idle_;
  std::deque<Operation> waiting_;
  int running_ = 0;
  bool suspended_ = false;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
