#include "kit/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kit::testing {
namespace {

// A server thread that counts its answers, or a transfer dropped on the
// network thread, changes what a test waits for without posting to the main
// loop. Here such a state holds only until the test has seen it (or for ten
// seconds): a wait that looks only when a post arrives sleeps to its time-out
// and finds the state gone.
TEST(TestEnvironmentTest, RunUntilSeesWhatAnotherThreadChangesWithoutPosting) {
  TestEnvironment env;
  std::mutex mutex;
  std::condition_variable changed;
  bool looked = false;  // the test has looked once and found nothing
  bool up = false;
  bool seen = false;
  std::thread other([&] {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return looked; });
    up = true;
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return seen; });
    up = false;
  });
  const bool caught = env.runUntil(
      [&] {
        std::lock_guard lock(mutex);
        looked = true;
        if (up) seen = true;
        changed.notify_all();
        return seen;
      },
      std::chrono::seconds(20));
  other.join();
  EXPECT_TRUE(caught);
}

}  // namespace
}  // namespace kit::testing
