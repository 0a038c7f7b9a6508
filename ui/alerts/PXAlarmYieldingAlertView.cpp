#include "ui/alerts/PXAlarmYieldingAlertView.h"

#include "ui/alerts/PXAlarmYieldingWindow.h"

std::unique_ptr<kit::Window> PXAlarmYieldingAlertView::makeWindow() const {
  return std::make_unique<PXAlarmYieldingWindow>();
}
