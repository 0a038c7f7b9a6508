#include "kit/testing/TestEnvironment.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

#include "kit/base/Check.h"
#include "kit/base/Clock.h"
#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/net/HttpTransfersOnTheirWay.h"
#include "kit/net/testing/HeldRequest.h"

namespace kit::testing {
namespace {

std::string makeTempHome() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tollan-test-XXXXXX";
  KIT_CHECK(mkdtemp(pattern.data()) != nullptr);
  return pattern;
}

TestEnvironment* currentEnvironment = nullptr;

// Only against a hang: a reply on loopback comes in milliseconds even under a
// sanitizer on a busy two-core machine.
constexpr std::chrono::seconds kReplyGuard{30};

constexpr std::chrono::milliseconds kLookAgain{5};

void waitBeforeMovingTime() {
  if (waitForTransfersOnTheirWay(kReplyGuard)) return;
  KIT_LOG(kWarning) << "test: virtual time moves on past " << httpTransfersOnTheirWay()
                    << " transfers on their way (" << HeldRequest::count() << " held by a server)";
}

}  // namespace

TestEnvironment* TestEnvironment::current() { return currentEnvironment; }

TestEnvironment::TestEnvironment() : TestEnvironment(Options{}) {}

TestEnvironment::TestEnvironment(Options options)
    : home_(makeTempHome()),
      bundle_(options.bundlePath.empty() ? std::string(KIT_TEST_BUNDLE_DIR) : options.bundlePath) {
  clock_.setBeforeMove(waitBeforeMovingTime);
  Clock::install(&clock_);
  RunLoop::setMain(&loop_);
  std::optional<Sandbox> sandbox = Sandbox::create(home_, bundle_);
  KIT_CHECK(sandbox.has_value());
  context_ = std::make_unique<AppContext>(std::move(*sandbox));
  AppContext::install(context_.get());
  currentEnvironment = this;
}

TestEnvironment::~TestEnvironment() {
  if (currentEnvironment == this) currentEnvironment = nullptr;
  // Let tasks posted by the services' shutdown run while everything exists.
  context_.reset();
  AppContext::install(nullptr);
  RunLoop::setMain(nullptr);
  Clock::install(nullptr);
  removeTree(home_);
}

void TestEnvironment::restartContext() {
  context_.reset();
  std::optional<Sandbox> sandbox = Sandbox::create(home_, bundle_);
  KIT_CHECK(sandbox.has_value());
  context_ = std::make_unique<AppContext>(std::move(*sandbox));
  AppContext::install(context_.get());
}

void TestEnvironment::runUntilIdle() { loop_.runUntilIdle(); }

void TestEnvironment::fastForwardBy(TimeDelta delta) {
  const TimeTicks end = clock_.nowTicks() + delta;
  // Each step first takes in the replies to what the previous one sent.
  waitForReplies();
  while (std::optional<TimeTicks> due = loop_.nextDueTime()) {
    if (*due > end) break;
    clock_.advanceTo(*due);
    waitForReplies();
  }
  clock_.advanceTo(end);
  waitForReplies();
}

bool TestEnvironment::waitForReplies(std::chrono::milliseconds realTimeout) {
  if (runUntil(onlyHeldTransfersInFlight, realTimeout)) return true;
  KIT_LOG(kWarning) << "test: " << httpTransfersOnTheirWay() << " transfers still on their way ("
                    << HeldRequest::count() << " held by a server)";
  return false;
}

bool TestEnvironment::runUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout) {
  const auto until = std::chrono::steady_clock::now() + realTimeout;
  for (;;) {
    loop_.runUntilIdle();
    if (done()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return done();
    // `done` may turn on what another thread changes without posting (a
    // server's count of answers, a transfer dropped on the network thread),
    // so it is looked at again every few milliseconds, not only when a post
    // arrives: else the wait lasts its whole time-out, and a state that
    // passes meanwhile is missed.
    loop_.waitForPostFromAnyThread(std::min(until, now + kLookAgain));
  }
}

}  // namespace kit::testing
