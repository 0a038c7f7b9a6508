#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "core/kit/QKOperationQueue.h"
#include "kit/testing/TestEnvironment.h"

TEST(QKOperationQueueTest, LifoRunsBeforeEveryWaitingOperation) {
  QKOperationQueue queue(1);
  std::mutex mutex;
  std::string order;
  auto record = [&](char c) {
    return [&, c] {
      std::lock_guard lock(mutex);
      order.push_back(c);
    };
  };
  queue.setSuspended(true);
  queue.qk_addFIFOOperation(record('a'));
  queue.qk_addFIFOOperation(record('b'));
  queue.qk_addLIFOOperation(record('C'));
  queue.qk_addFIFOOperation(record('d'));
  queue.qk_addLIFOOperation(record('E'));
  queue.setSuspended(false);
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(order, "ECabd");
}

TEST(QKOperationQueueTest, SharedQueueRunsFourAtATime) {
  kit::testing::TestEnvironment env;
  QKOperationQueue& queue = QKOperationQueue::qk_sharedQueue();
  EXPECT_EQ(&queue, &QKOperationQueue::qk_sharedQueue());

  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  int most = 0;
  bool released = false;
  for (int i = 0; i < 6; ++i) {
    queue.qk_addFIFOOperation([&] {
      std::unique_lock lock(mutex);
      most = std::max(most, ++running);
      changed.notify_all();
      changed.wait(lock, [&] { return released; });
      --running;
    });
  }
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return running == 4; });
    released = true;
  }
  changed.notify_all();
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(most, 4);
}
