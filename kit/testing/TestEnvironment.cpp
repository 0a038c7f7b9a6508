#include "kit/testing/TestEnvironment.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "kit/base/Check.h"
#include "kit/base/Clock.h"
#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/net/HttpTransfersOnTheirWay.h"
#include "kit/net/testing/HeldRequest.h"
#include "kit/testing/ReplyGuard.h"

namespace kit::testing {
namespace {

std::string makeTempHome() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tollan-test-XXXXXX";
  KIT_CHECK(mkdtemp(pattern.data()) != nullptr);
  return pattern;
}

TestEnvironment* currentEnvironment = nullptr;

constexpr std::chrono::milliseconds kLookAgain{5};

std::chrono::milliseconds guard = std::chrono::seconds(30);

// Transfers a wait gave up on (see ReplyGuard.h). Main thread only.
std::set<uint64_t>& givenUp() {
  static std::set<uint64_t> ids;
  return ids;
}

std::vector<HttpTransferInFlight> awaited() {
  std::vector<HttpTransferInFlight> transfers = transfersNotHeld();
  std::erase_if(transfers, [](const HttpTransferInFlight& t) { return givenUp().contains(t.id); });
  return transfers;
}

bool nothingAwaited() { return httpTransfersOnTheirWayCount() == 0 || awaited().empty(); }

// "x/y?z" of "http://host:port/x/y?z": what a test scripted its server with.
std::string pathOf(const std::string& url) {
  const size_t scheme = url.find("://");
  const size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  return slash == std::string::npos ? url : url.substr(slash + 1);
}

void giveUpOnAwaited(std::chrono::milliseconds waited) {
  std::string paths;
  for (const HttpTransferInFlight& transfer : awaited()) {
    givenUp().insert(transfer.id);
    paths += paths.empty() ? "" : ", ";
    paths += pathOf(transfer.url);
  }
  if (paths.empty()) return;
  ADD_FAILURE() << "no reply came within " << waited.count() << " ms of real time to: " << paths
                << ". Moving virtual time past a reply on its way fires a time-out no server caused:"
                   " hold the request on purpose (stall, release) or wait for its answer.";
}

// Before the clock moves: waits for the replies on their way, without running
// tasks (the clock may move from inside one). Polled: the transport pays
// nothing for a waiter it does not know of, and a reply on loopback arrives
// in well under a millisecond of a free CPU.
void waitBeforeMovingTime() {
  if (nothingAwaited()) return;
  const auto until = std::chrono::steady_clock::now() + guard;
  while (!nothingAwaited()) {
    if (std::chrono::steady_clock::now() >= until) return giveUpOnAwaited(guard);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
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
  const std::chrono::milliseconds waited = std::min(realTimeout, guard);
  if (runUntil(nothingAwaited, waited)) {
    // A transfer leaves the list only once its outcome is posted, and the
    // last may have left after the loop last ran: its outcome runs now, not
    // after the clock has moved or the caller has looked.
    loop_.runUntilIdle();
    return true;
  }
  giveUpOnAwaited(waited);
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

std::chrono::milliseconds replyGuard() { return guard; }

ScopedReplyGuardForTesting::ScopedReplyGuardForTesting(std::chrono::milliseconds shorter) : previous_(guard) {
  guard = shorter;
}

ScopedReplyGuardForTesting::~ScopedReplyGuardForTesting() { guard = previous_; }

}  // namespace kit::testing
