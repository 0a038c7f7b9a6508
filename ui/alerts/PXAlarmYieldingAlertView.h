#pragma once

#include <memory>

#include "kit/gui/AlertView.h"

// The system's alert for what the app says of its own accord over any
// screen (the upgrade prompt): shown in a PXAlarmYieldingWindow, it leaves a
// way to the alarm to the touch and waits, hidden, while the alarm is open.
// Shown and kept as any kit::AlertView. Main thread only.
class PXAlarmYieldingAlertView final : public kit::AlertView {
 public:
  using kit::AlertView::AlertView;

 protected:
  std::unique_ptr<kit::Window> makeWindow() const override;
};
