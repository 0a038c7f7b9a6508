#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kit {

// The platform's global concurrent queue: a few threads that run posted work in
// any order. Work hands results back with MainQueue::postFromAnyThread or
// bindToMainQueue. Destroying the queue finishes what was posted, then joins.
class WorkerQueue {
 public:
  explicit WorkerQueue(int threads = 4);
  ~WorkerQueue();
  WorkerQueue(const WorkerQueue&) = delete;
  WorkerQueue& operator=(const WorkerQueue&) = delete;

  // The current AppContext's queue.
  static WorkerQueue& shared();
  // Posts to the current AppContext's queue.
  static void post(std::function<void()> task) { shared().postTask(std::move(task)); }

  void postTask(std::function<void()> task);
  size_t threadCount() const { return threads_.size(); }
  // Blocks until every posted task has finished (tests, shutdown).
  void waitUntilIdle();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable available_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> tasks_;
  int running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Runs tasks one at a time, in order, on a thread of its own: for a resource
// that must never see two operations at once (a database connection).
class SerialExecutor {
 public:
  explicit SerialExecutor(std::string name = "serial");
  ~SerialExecutor();  // Finishes what was posted, then joins.
  SerialExecutor(const SerialExecutor&) = delete;
  SerialExecutor& operator=(const SerialExecutor&) = delete;

  void post(std::function<void()> task);
  // Runs `task` on the executor and waits for it; inline when called from the
  // executor's own thread (a task that calls back in must not deadlock).
  void runSync(const std::function<void()>& task);
  bool isOnExecutorThread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  void work();

  std::string name_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kit
