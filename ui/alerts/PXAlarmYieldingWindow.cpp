#include "ui/alerts/PXAlarmYieldingWindow.h"

#include "core/PXNotification.h"
#include "core/system/PXAlarmGate.h"
#include "kit/gui/Screen.h"
#include "ui/alerts/PXAlarmEntrance.h"

PXAlarmYieldingWindow::PXAlarmYieldingWindow() : PXAlarmYieldingWindow(kit::Screen::main().bounds()) {}

PXAlarmYieldingWindow::PXAlarmYieldingWindow(const kit::Rect& frame) : kit::Window(frame) {
  // Safe: the token is a member; the observation ends with this window.
  alarmObservation_ = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kAlarmGateChange, [this](const kit::Notification&) { follow(); });
}

PXAlarmYieldingWindow::~PXAlarmYieldingWindow() = default;

kit::View* PXAlarmYieldingWindow::hitTest(kit::Point point) {
  if (PXAlarmEntrance::liesBehind(*this, point)) return nullptr;
  return kit::Window::hitTest(point);
}

void PXAlarmYieldingWindow::setHidden(bool hidden) {
  wantsShown_ = !hidden;
  follow();
}

void PXAlarmYieldingWindow::follow() {
  kit::Window::setHidden(!wantsShown_ || PXAlarmGate::sharedInstance().isAlarmOpen());
}
