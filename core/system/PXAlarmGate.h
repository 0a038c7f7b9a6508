#pragma once

#include <memory>

#include "kit/base/WeakPtr.h"

// Whether the alarm screen, or its message sheet, is open: nothing the app
// has to say may come between the person and the alarm's buttons then.
// Every message's prompt and screen, trip dialogs and the app's other words
// (a lost sign-in, a new version, notifications off) wait while it is open
// and come after; nothing is pushed over it, no trip end is made by the
// near-destination countdown, and a trip's or a guardian's recording leaves
// the microphone to the alarm's evidence. The alarm's own notices do not
// wait. The alarm screen holds it exactly while it or its sheet is what the
// person sees: from its appearance until another screen covers it (its own
// sheet over it keeps it held, and a screen pushed under that sheet takes
// over as the sheet goes) or it is gone.
// kAlarmGateChange tells of each change: at once when the alarm opens, so
// that nothing is seen over it, and on a later turn of the main loop when it
// has closed (a screen may let go while it is being destroyed). One per
// AppContext; main thread only.
//
//   alarmHold_ = PXAlarmGate::sharedInstance().hold();  // while on top
//   if (PXAlarmGate::sharedInstance().isAlarmOpen()) ... wait ...
class PXAlarmGate {
 public:
  static PXAlarmGate& sharedInstance();

  PXAlarmGate();
  ~PXAlarmGate();
  PXAlarmGate(const PXAlarmGate&) = delete;
  PXAlarmGate& operator=(const PXAlarmGate&) = delete;

  // The alarm is open while the returned token lives.
  std::shared_ptr<void> hold();
  bool isAlarmOpen() const { return holds_ > 0; }

 private:
  void release();
  void postChange(bool open);

  int holds_ = 0;
  // A closing told on a later turn, for the state then.
  bool closingPosted_ = false;
  kit::WeakPtrFactory<PXAlarmGate> weakFactory_{this};  // Last member.
};
