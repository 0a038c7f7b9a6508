#pragma once

#include <functional>
#include <thread>

namespace kit {

// Turns SIGINT, SIGTERM and SIGHUP (the terminal closed) into a call on the
// main loop, so that termination runs as an ordinary task (notifications,
// flushing the settings, the wait for an unanswered alarm) instead of inside
// a signal handler. A SIGHUP the process was started ignoring (nohup) stays
// ignored.
//
// Make it on the main thread after RunLoop::setMain() and before any other
// thread starts: it blocks the signals in the calling thread, every thread
// started later inherits that, and one watcher thread takes them with
// sigwait(). Destroying it stops the watcher and unblocks the signals.
//
//   kit::TerminationSignals signals([&](int) { terminate(); loop.quit(); });
//
// `atOnce`, when given, runs first on the watcher's thread, for what must not
// wait for the main loop, which may be held up (in a call to a display that
// does not answer); it must be thread-safe and brief.
class TerminationSignals {
 public:
  explicit TerminationSignals(std::function<void(int signal)> onSignal,
                              std::function<void(int signal)> atOnce = nullptr);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  void watch();

  std::function<void(int)> onSignal_;
  std::function<void(int)> atOnce_;
  bool watchesHangUp_;
  std::thread watcher_;
};

}  // namespace kit
