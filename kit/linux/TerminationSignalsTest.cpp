#include "kit/linux/TerminationSignals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

// Sends SIGTERM, SIGINT then SIGHUP (the terminal closed) to the process and
// ends it with 0 when each arrived on the main loop, in that order. The environment's worker threads
// start after the signals are blocked, so a signal sent to the process reaches
// only the watcher.
[[noreturn]] void sendBothAndExit() {
  bool inOrder = false;
  {
    std::vector<int> received;
    TerminationSignals signals{[&](int signal) { received.push_back(signal); }};
    testing::TestEnvironment env;
    const bool first = kill(getpid(), SIGTERM) == 0 && env.runUntil([&] { return received.size() == 1; });
    const bool second = first && kill(getpid(), SIGINT) == 0 && env.runUntil([&] { return received.size() == 2; });
    const bool third = second && kill(getpid(), SIGHUP) == 0 && env.runUntil([&] { return received.size() == 3; });
    inOrder = third && received == std::vector<int>{SIGTERM, SIGINT, SIGHUP};
  }
  std::_Exit(inOrder ? 0 : 1);
}

// In a process of its own: a signal sent to a process goes to any thread that
// does not block it, and threads that other tests of this process started
// (a D-Bus connection's, say) block nothing.
TEST(TerminationSignalsTest, SignalsArriveOnTheMainLoopInOrder) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(sendBothAndExit(), ::testing::ExitedWithCode(0), "");
}

// Started with SIGHUP ignored (nohup): the closed terminal's SIGHUP passes
// by, and a later SIGTERM is the one end heard.
[[noreturn]] void ignoreHangUpAndExit() {
  bool onlyTheEnd = false;
  {
    std::signal(SIGHUP, SIG_IGN);
    std::vector<int> received;
    TerminationSignals signals{[&](int signal) { received.push_back(signal); }};
    testing::TestEnvironment env;
    onlyTheEnd = kill(getpid(), SIGHUP) == 0 && kill(getpid(), SIGTERM) == 0 &&
                 env.runUntil([&] { return !received.empty(); }) && received == std::vector<int>{SIGTERM};
    // Nothing more is on its way.
    env.runUntil([] { return false; }, std::chrono::milliseconds(100));
    onlyTheEnd = onlyTheEnd && received == std::vector<int>{SIGTERM};
  }
  std::_Exit(onlyTheEnd ? 0 : 1);
}

TEST(TerminationSignalsTest, AHangUpIgnoredFromTheStartStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ignoreHangUpAndExit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kit
