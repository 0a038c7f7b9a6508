#pragma once

#include "kit/base/NotificationCenter.h"
#include "kit/gui/Window.h"

// The window of an overlay that lies over the whole app (home's tips, a
// share sheet, a card, the upgrade prompt): modal like any, but it gives way
// to the alarm. A touch that would reach a way to the alarm in the windows
// behind (快速报警, a trip screen's bell) goes there, whatever part of the
// overlay lies over it; and while the alarm screen or its sheet is open the
// window stays hidden, to show again once the alarm has closed if its owner
// still wants it shown. Whoever creates it owns it. Main thread only.
class PXAlarmYieldingWindow : public kit::Window {
 public:
  PXAlarmYieldingWindow();  // the main screen's bounds
  explicit PXAlarmYieldingWindow(const kit::Rect& frame);
  ~PXAlarmYieldingWindow() override;

  kit::View* hitTest(kit::Point point) override;
  // The owner's wish: shown only when it is not hidden and the alarm is not open.
  void setHidden(bool hidden) override;

 private:
  void follow();

  bool wantsShown_ = false;  // a window starts hidden
  kit::ObserverToken alarmObservation_;
};
