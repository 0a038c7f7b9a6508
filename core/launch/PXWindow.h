#pragma once

#include "core/launch/PXScreen.h"

// The application's window as start-up and routing use it: it shows one root
// screen. The window does not own its root; the launch-page service owns the
// stacks it switches between. Main thread only.
class PXWindow {
 public:
  PXScreen* rootViewController() const { return root_; }
  void setRootViewController(PXScreen* root) { root_ = root; }
  void makeKeyAndVisible() { keyAndVisible_ = true; }
  bool isKeyAndVisible() const { return keyAndVisible_; }

 private:
  PXScreen* root_ = nullptr;
  bool keyAndVisible_ = false;
};
