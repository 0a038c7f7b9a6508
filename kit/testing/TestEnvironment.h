#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "kit/base/AppContext.h"
#include "kit/base/RunLoop.h"
#include "kit/base/Time.h"
#include "kit/base/VirtualClock.h"

namespace kit::testing {

// The first member of every test fixture: installs a virtual clock, a main
// loop and a fresh AppContext whose home is a new temporary folder (removed at
// the end). Nothing runs until the test runs the loop.
class TestEnvironment {
 public:
  struct Options {
    // The bundle of resources; empty means the build's bundle folder.
    std::string bundlePath;
  };
  TestEnvironment();
  explicit TestEnvironment(Options options);
  ~TestEnvironment();
  TestEnvironment(const TestEnvironment&) = delete;
  TestEnvironment& operator=(const TestEnvironment&) = delete;

  // The environment of the running test (null outside one).
  static TestEnvironment* current();

  VirtualClock& clock() { return clock_; }
  RunLoop& loop() { return loop_; }
  AppContext& context() { return *context_; }
  const std::string& homePath() const { return home_; }

  // Runs every task due now (and what those post for now).
  void runUntilIdle();
  // Runs every task due within `delta`, in due order, moving the clock to each
  // due time in turn; ends with the clock `delta` later.
  void fastForwardBy(TimeDelta delta);
  // Every way of moving virtual time (fastForwardBy, clock().advanceTo and
  // clock().jumpBy) first waits, in real time, for the replies on their way:
  // until every HTTP transfer in flight has its outcome posted to the main
  // loop or is held by its server on purpose (kit::testing::HeldRequest: a
  // stalled path, a delay, a trickle). A client time-out then fires only for
  // a request a server really holds, however slow the machine. fastForwardBy
  // also runs those outcomes before the clock moves. A reply still not come
  // after 30 s of real time (ReplyGuard.h shortens it) fails the running test,
  // naming its path, and that transfer is not waited for again.
  //
  // Runs tasks, virtual time standing still, until no transfer is on its way
  // but held ones; false when one still is after `realTimeout`.
  bool waitForReplies(std::chrono::milliseconds realTimeout = std::chrono::seconds(30));

  // Runs tasks as posts from other threads arrive until `done` holds or
  // `realTimeout` of real time passes (generous: sanitizer builds on a busy
  // two-core machine are slow; a passing test returns as soon as `done` holds).
  // `done` is also looked at every few milliseconds, so it may read what other
  // threads change without posting. Never moves virtual time.
  bool runUntil(const std::function<bool()>& done,
                std::chrono::milliseconds realTimeout = std::chrono::seconds(30));

  // Replaces the context with a new one on the same home folder: what a
  // restart of the app sees (the old context's services are destroyed first).
  void restartContext();

 private:
  VirtualClock clock_;
  RunLoop loop_;
  std::string home_;
  std::string bundle_;
  std::unique_ptr<AppContext> context_;
};

}  // namespace kit::testing
