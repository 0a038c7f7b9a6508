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

sigset_t watchedSignals(bool hangUp) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  // The terminal the app was started from closed: an end like any other.
  if (hangUp) sigaddset(&set, SIGHUP);
  sigaddset(&set, kStopSignal);
  return set;
}

// Started with SIGHUP ignored (nohup), the app is to outlive its terminal.
// Blocked, an ignored signal would still be queued for sigwait().
bool hangUpIgnored() {
  struct sigaction action {};
  return sigaction(SIGHUP, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int signal)> onSignal,
                                       std::function<void(int signal)> atOnce)
    : onSignal_(std::move(onSignal)), atOnce_(std::move(atOnce)), watchesHangUp_(!hangUpIgnored()) {
  const sigset_t set = watchedSignals(watchesHangUp_);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  watcher_ = std::thread([this] { watch(); });
}

TerminationSignals::~TerminationSignals() {
  pthread_kill(watcher_.native_handle(), kStopSignal);
  watcher_.join();
  const sigset_t set = watchedSignals(watchesHangUp_);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void TerminationSignals::watch() {
  const sigset_t set = watchedSignals(watchesHangUp_);
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    if (signal == kStopSignal) return;
    if (atOnce_) atOnce_(signal);
    // Posted, not called: the handler runs on the main loop like any task.
    RunLoop::postToMainFromAnyThread([handler = onSignal_, signal] { handler(signal); });
  }
}

}  // namespace kit
