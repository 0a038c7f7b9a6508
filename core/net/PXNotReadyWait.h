#pragma once

#include <functional>
#include <optional>

#include "core/net/PXNotReady.h"
#include "kit/base/Time.h"
#include "kit/base/Timer.h"

// Asks one request again, after a fixed pause, while the server answers "not
// ready yet" (kPXNotReady). Its owner sends the request in `ask` and hands
// every error of that request to askAgainAfter(), which says whether another
// ask follows. The wait ends when an answer other than "not ready" comes (a
// success, or an error the owner then handles), when a limit is reached (the
// last "not ready" is then the owner's error like any other), or when it is
// stopped or destroyed. Keep it as a member: a screen that goes never hears
// from it again. Main thread only.
//
//   // Safe: the wait is a member of this screen.
//   PXNotReadyWait resultWait_{{.interval = kit::seconds(1)}, [this] { requestResult(); }};
//   ...
//   resultWait_.start();  // asks now
//   void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override {
//     if (&request == resultRequest_.get() && resultWait_.askAgainAfter(err_no)) return;
//     ...  // the wait has ended: handle the error
//   }
class PXNotReadyWait {
 public:
  struct Policy {
    // The pause between an answer and the next ask.
    kit::TimeDelta interval{0};
    // At most this many asks in one wait, the first one included.
    std::optional<int> maxAsks;
    // No ask later than this after the first one.
    std::optional<kit::TimeDelta> maxTime;
    // Which errors are asked again; unset: "not ready" only. Lets an owner
    // also ask again on other errors while a condition of its own holds.
    std::function<bool(int err_no)> askAgainOn;
  };

  PXNotReadyWait(Policy policy, std::function<void()> ask);
  ~PXNotReadyWait() = default;
  PXNotReadyWait(const PXNotReadyWait&) = delete;
  PXNotReadyWait& operator=(const PXNotReadyWait&) = delete;

  // Begins a wait and asks now; a wait under way starts over.
  void start();
  // The awaited request failed with `err_no`. True: another ask follows after
  // the interval and the owner does nothing more. False: the wait has ended and
  // the error is the owner's. An owner that asked by itself without start()
  // begins a wait with that ask.
  bool askAgainAfter(int err_no);
  // No further ask (the answer came, the user left or started something else).
  void stop();

  // The pause before the next ask is running.
  bool isWaitingToAskAgain() const { return timer_.isRunning(); }
  // Asks in the current (or last) wait.
  int askCount() const { return asks_; }
  const Policy& policy() const { return policy_; }

 private:
  void askAgain();

  Policy policy_;
  std::function<void()> ask_;
  int asks_ = 0;
  std::optional<kit::TimeTicks> firstAsk_;
  kit::OneShotTimer timer_;
};
