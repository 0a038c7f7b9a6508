#include "kit/linux/TerminationSignals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <vector>

#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

class TerminationSignalsTest : public ::testing::Test {
 protected:
  // The environment's worker threads start after the signals are blocked, so a
  // signal sent to the process reaches only the watcher.
  std::vector<int> received_;
  TerminationSignals signals_{[this](int signal) { received_.push_back(signal); }};
  testing::TestEnvironment env_;
};

TEST_F(TerminationSignalsTest, SignalsArriveOnTheMainLoopInOrder) {
  ASSERT_EQ(kill(getpid(), SIGTERM), 0);
  ASSERT_TRUE(env_.runUntil([&] { return received_.size() == 1; }));
  ASSERT_EQ(kill(getpid(), SIGINT), 0);
  ASSERT_TRUE(env_.runUntil([&] { return received_.size() == 2; }));
  EXPECT_EQ(received_, (std::vector<int>{SIGTERM, SIGINT}));
}

}  // namespace
}  // namespace kit
