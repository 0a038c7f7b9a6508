#include "kit/linux/TerminationSignals.h"

#include <pthread.h>
#include <signal.h>

#include "kit/base/Log.h"
#include "kit/base/RunLoop.h"

namespace kit {
namespace {

// SIGUSR2 wakes the watcher when it is to stop; it is blocked like the others,
// so it never reaches a default handler.
constexpr int kStopSignal = SIGUSR2;

sigset_t watchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  // The terminal the app was started from closed: an end like any other.
  sigaddset(&set, SIGHUP);
  sigaddset(&set, kStopSignal);
  return set;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int signal)> onSignal) : onSignal_(std::move(onSignal)) {
  const sigset_t set = watchedSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  watcher_ = std::thread([this] { watch(); });
}

TerminationSignals::~TerminationSignals() {
  pthread_kill(watcher_.native_handle(), kStopSignal);
  watcher_.join();
  const sigset_t set = watchedSignals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void TerminationSignals::watch() {
  const sigset_t set = watchedSignals();
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    if (signal == kStopSignal) return;
    // Posted, not called: the handler runs on the main loop like any task.
    RunLoop::postToMainFromAnyThread([handler = onSignal_, signal] { handler(signal); });
  }
}

}  // namespace kit
