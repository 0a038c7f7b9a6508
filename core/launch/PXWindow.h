#pragma once

#include <functional>

#include "core/launch/PXScreen.h"

// The application's window as start-up and routing use it: it shows one root
// screen. The window does not own its root; the launch-page service owns the
// stacks it switches between. Main thread only.
class PXWindow {
 public:
  PXScreen* rootViewController() const { return root_; }
  void setRootViewController(PXScreen* root) {
    root_ = root;
    if (onChange) onChange();
  }
  void makeKeyAndVisible() {
    keyAndVisible_ = true;
    if (onChange) onChange();
  }
  bool isKeyAndVisible() const { return keyAndVisible_; }

  // Told when the root changes or the window becomes visible, e.g. by what
  // puts the root screen on the device's screen.
  std::function<void()> onChange;

 private:
  PXScreen* root_ = nullptr;
  bool keyAndVisible_ = false;
};
