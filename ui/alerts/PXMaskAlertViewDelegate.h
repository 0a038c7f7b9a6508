#pragma once

class PXMaskAlertView;

// What a modal alert tells the screen that showed it. Both optional; held
// weakly by the alert.
class PXMaskAlertViewDelegate {
 public:
  // Any button: cancel 0, the other buttons 1..n in the order of their titles.
  virtual void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& /*alert*/, long /*index*/) {}
  // The cancel button only, before maskAlertViewClickedButtonAtIndex with 0.
  virtual void maskAlertViewCancel(PXMaskAlertView& /*alert*/) {}

 protected:
  ~PXMaskAlertViewDelegate() = default;
};
