#pragma once

#include <memory>
#include <vector>

class PXMaskAlertView;

// The stack of shown modal alerts; only the newest one's window is visible.
// The stack owns its alerts, so a shown alert lives while it is on the stack
// even when its caller keeps nothing. One per AppContext; main thread only.
class PXMaskAlertViewManager {
 public:
  static PXMaskAlertViewManager& sharedInstance();

  PXMaskAlertViewManager();
  ~PXMaskAlertViewManager();

  // Hides the newest alert's window and pushes `alert` (null: nothing). No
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
  PXMaskAlertView* topAlertView() const { return alertViewArray_.empty() ? nullptr : alertViewArray_.back().get(); }
  bool contains(const PXMaskAlertView* alert) const;

 private:
  // Alerts leave after the current task: a button handler may be running in one.
  void release(std::unique_ptr<PXMaskAlertView> alert);

  std::vector<std::unique_ptr<PXMaskAlertView>> alertViewArray_;
};
