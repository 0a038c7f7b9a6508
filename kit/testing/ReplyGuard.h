#pragma once

#include <chrono>

namespace kit::testing {

// How long, in real time, a TestEnvironment waits for a reply on its way
// before it moves virtual time (or before waitForReplies() gives up): only
// against a hang, as a reply on loopback comes in milliseconds even under a
// sanitizer on a busy two-core machine.
//
// A transfer still on its way when the wait gives up fails the running test,
// naming its path, and is never waited for again in the process: the client's
// time-out then fires for a reply that never came, which is the test's fault
// to report, not a time-out to test, and a transfer that never arrives must
// not make every later move of the clock wait out the guard. Main thread.
std::chrono::milliseconds replyGuard();

// For a test of the guard itself: a shorter guard while this lives.
class ScopedReplyGuardForTesting {
 public:
  explicit ScopedReplyGuardForTesting(std::chrono::milliseconds guard);
  ~ScopedReplyGuardForTesting();
  ScopedReplyGuardForTesting(const ScopedReplyGuardForTesting&) = delete;
  ScopedReplyGuardForTesting& operator=(const ScopedReplyGuardForTesting&) = delete;

 private:
  std::chrono::milliseconds previous_;
};

}  // namespace kit::testing
