#pragma once

#include <memory>
#include <vector>

#include "kit/base/NotificationCenter.h"

class PXMaskAlertView;

// The stack of shown modal alerts; only the newest one's window is visible,
// but while the alarm screen or its sheet is open the alerts that wait for
// the alarm stay unseen and the newest of the others shows; they come back
// when it has closed. The stack owns its alerts, so a shown alert lives while
// it is on the stack even when its caller keeps nothing. One per AppContext;
// main thread only.
class PXMaskAlertViewManager {
 public:
  static PXMaskAlertViewManager& sharedInstance();

  PXMaskAlertViewManager();
  ~PXMaskAlertViewManager();

  // Pushes `alert` (null: nothing) and shows it in place of the one shown. No
  // check is made for the same alert: the stack owns what it holds, so an
  // alert on it cannot be handed in again.
  PXMaskAlertView* addAlertView(std::unique_ptr<PXMaskAlertView> alert);
  // Pops the newest alert and shows the one below it again.
  void removeAlertView();
  // Takes `alert` off the stack wherever it is: the newest is popped as
  // above; an older one leaves without anything visible changing; an alert
  // not on the stack changes nothing. Answers whether it was on the stack.
  bool removeAlertView(PXMaskAlertView* alert);
  // Hides every alert (delegates cleared, nobody told) and empties the stack.
  void clearAlertView();

  // Oldest first.
  std::vector<PXMaskAlertView*> alertViews() const;
  // The newest, seen or not.
  PXMaskAlertView* topAlertView() const { return alertViewArray_.empty() ? nullptr : alertViewArray_.back().get(); }
  // The one whose window shows now; null when none does.
  PXMaskAlertView* shownAlertView() const;
  bool contains(const PXMaskAlertView* alert) const;

 private:
  // Alerts leave after the current task: a button handler may be running in one.
  void release(std::unique_ptr<PXMaskAlertView> alert);
  // Shows the one alert that should show, and hides the others' windows.
  void showOne();

  std::vector<std::unique_ptr<PXMaskAlertView>> alertViewArray_;
  kit::ObserverToken alarmObservation_;
};
