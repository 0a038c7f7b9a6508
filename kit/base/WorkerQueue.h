#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace kit {

// The platform's global concurrent queue: a few threads that run posted work in
// any order. Work hands results back with MainQueue::postFromAnyThread or
// bindToMainQueue.
//
// The app's end must not wait on work nobody will see: destroying the queue
// drops the tasks still queued (unrun; their captures are destroyed on the
// destroying thread) and raises a flag that a running task reads between its
// blocks with isCancelled() and then gives up, so the join is over within one
// block of each running task. Work someone is owed (an upload, a saved file)
// does not belong here.
//
//   for (size_t done = 0; done < size; done += kBlock) {
//     if (kit::WorkerQueue::isCancelled()) return std::nullopt;
//     ...
//   }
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
  // Blocks until every posted task has finished (tests).
  void waitUntilIdle();

  // On a thread of a worker queue: whether that queue is being destroyed, so
  // the task running should stop at its next block. False on any other
  // thread (work run in place, e.g. a read the main thread asked for).
  static bool isCancelled();

  // Keeps a wake-up for a task that blocks where it cannot look at
  // isCancelled() (a network send waiting for its reply): the queue's
  // destruction calls it once, on the destroying thread, so that the wait
  // ends and the join does not last until the reply or its time-out. Called
  // at once when the queue is being destroyed already; never after the
  // registration is gone. On any other thread it keeps nothing.
  class CancelWake {
   public:
    CancelWake() = default;
    ~CancelWake();
    CancelWake(const CancelWake&) = delete;
    CancelWake& operator=(const CancelWake&) = delete;

   private:
    friend class WorkerQueue;
    WorkerQueue* queue_ = nullptr;
    std::list<std::function<void()>>::iterator wake_;
  };
  // `registration` must not hold a wake-up already.
  static void wakeWhenCancelled(CancelWake& registration, std::function<void()> wake);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable available_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> tasks_;
  int running_ = 0;
  std::atomic<bool> stopping_{false};
  // The CancelWake wake-ups of tasks blocked right now; under mutex_.
  std::list<std::function<void()>> wakes_;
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
