#pragma once

#include <functional>
#include <memory>

#include "kit/gui/Color.h"
#include "kit/gui/Control.h"
#include "kit/gui/View.h"
#include "kit/gui/Window.h"

// The parts of an overlay that lies over the whole app in a window of its own:
// the hidden, screen-sized window dimmed to 70 % black, which gives way to the
// alarm (PXAlarmYieldingWindow), a clear control over all of it (a tap on the
// dimmed area) and, inside the control, the rounded panel that clips its
// content. The caller owns the window; the control and the panel belong to it.
struct PXDimmedWindow {
  std::unique_ptr<kit::Window> window;
  kit::Control* contentControl = nullptr;
  kit::View* backgroundView = nullptr;

  // `outsideTap` runs on a touch-up-inside on the dimmed area.
  static PXDimmedWindow make(double windowLevel, kit::Color panelColor, std::function<void()> outsideTap);
};
