#include "kit/base/WorkerQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace kit {
namespace {

using namespace std::chrono_literals;

// The app's end waits for no work: what is queued is dropped unrun, and a
// task that runs stops at its next check of the cancel flag.
TEST(WorkerQueueTest, DestroyingItDropsQueuedTasksAndCancelsRunningOnes) {
  std::atomic<int> running{0};
  std::atomic<int> ran{0};
  std::atomic<bool> sawCancel{false};
  auto dropped = std::make_shared<int>(0);
  std::weak_ptr<int> droppedAlive = dropped;
  const auto start = std::chrono::steady_clock::now();
  {
    WorkerQueue queue(2);
    // Two endless tasks hold both threads, as a huge file or a picture bomb would.
    for (int i = 0; i < 2; ++i) {
      queue.postTask([&] {
        ++running;
        while (!WorkerQueue::isCancelled()) std::this_thread::yield();
        sawCancel = true;
      });
    }
    for (int i = 0; i < 100; ++i) queue.postTask([&, dropped] { ++ran; });
    dropped.reset();
    while (running < 2) std::this_thread::yield();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(sawCancel);
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(droppedAlive.expired());  // the queued tasks' captures are gone too
  EXPECT_FALSE(WorkerQueue::isCancelled());  // not a worker thread
}

TEST(WorkerQueueTest, RunsEveryTaskWhileItLives) {
  WorkerQueue queue(3);
  std::atomic<int> ran{0};
  std::atomic<bool> cancelled{false};
  for (int i = 0; i < 50; ++i) {
    queue.postTask([&] {
      if (WorkerQueue::isCancelled()) cancelled = true;
      ++ran;
    });
  }
  queue.waitUntilIdle();
  EXPECT_EQ(ran, 50);
  EXPECT_FALSE(cancelled);
}

}  // namespace
}  // namespace kit
