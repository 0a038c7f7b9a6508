#include "kit/base/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kit/base/MainQueue.h"
#include "kit/base/WorkerQueue.h"
#include "kit/testing/TestEnvironment.h"

using namespace std::chrono_literals;

namespace kit {
namespace {

TEST(ClockTest, VirtualClockMovesWallTimeAndTicksTogether) {
  testing::TestEnvironment env;
  const Time wall = Time::now();
  const TimeTicks ticks = TimeTicks::now();
  env.clock().jumpBy(50s);
  EXPECT_EQ(Time::now() - wall, TimeDelta(50s));
  EXPECT_EQ(TimeTicks::now() - ticks, TimeDelta(50s));
}

TEST(ClockTest, AWorkerWaitIsReleasedByMovingVirtualTime) {
  testing::TestEnvironment env;
  std::atomic<bool> woke{false};
  bool reported = false;
  WorkerQueue::post([&] {
    woke = sleepOnWorker(10s);
    MainQueue::postFromAnyThread([&] { reported = true; });
  });
  // Real time passes but virtual time does not: the worker must still wait.
  EXPECT_FALSE(env.runUntil([&] { return reported; }, 100ms));
  env.fastForwardBy(9s);
  EXPECT_FALSE(env.runUntil([&] { return reported; }, 50ms));
  env.fastForwardBy(1s);
  EXPECT_TRUE(env.runUntil([&] { return reported; }));
  EXPECT_TRUE(woke);
}

TEST(ClockTest, ShutdownReleasesAWaitingWorker) {
  std::atomic<bool> woke{true};
  {
    testing::TestEnvironment env;
    std::atomic<bool> started{false};
    WorkerQueue::post([&] {
      started = true;
      woke = sleepOnWorker(3600s);
    });
    // A task still queued would be dropped: this one must be waiting.
    while (!started) std::this_thread::yield();
    // Destroying the context joins the worker; wakeUp must release it.
  }
  EXPECT_FALSE(woke);
}

TEST(SerialExecutorTest, RunsOneTaskAtATimeInOrder) {
  SerialExecutor executor("test");
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<int> overlap{0};
  std::vector<std::thread> posters;
  for (int i = 0; i < 4; ++i) {
    posters.emplace_back([&, i] {
      executor.runSync([&, i] {
        if (running.fetch_add(1) != 0) ++overlap;
        order.push_back(i);
        running.fetch_sub(1);
      });
    });
  }
  for (auto& t : posters) t.join();
  EXPECT_EQ(overlap, 0);
  EXPECT_EQ(order.size(), 4u);
  int nested = 0;
  executor.runSync([&] { executor.runSync([&] { nested = 1; }); });  // Must not deadlock.
  EXPECT_EQ(nested, 1);
}

}  // namespace
}  // namespace kit
