#pragma once

#include <memory>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Window.h"

class PXScreen;
class PXWindow;

// Shows what the start-up window shows: the window of its root screen, and
// hides the other windows of the normal level (alerts, toasts and overlays
// sit higher and stay). A root that is no view-controller screen gets a
// placeholder page naming it. It follows every change of the start-up window
// after the task that made it (the launch service may still be switching
// stacks), and stops following when destroyed. Main thread only; the start-up
// window must outlive it.
class PXScreenWindowBridge {
 public:
  explicit PXScreenWindowBridge(PXWindow& source);
  ~PXScreenWindowBridge();
  PXScreenWindowBridge(const PXScreenWindowBridge&) = delete;
  PXScreenWindowBridge& operator=(const PXScreenWindowBridge&) = delete;

  // Brings the screen up to date with the source's root at once; cheap when
  // nothing changed.
  void update();

  // The window standing in for a root without one of its own; null otherwise.
  kit::Window* placeholderWindow() const { return placeholder_.get(); }

 private:
  void show(PXScreen* root);

  PXWindow& source_;
  // The root last shown; the launch service may destroy it at any time.
  kit::WeakPtr<PXScreen> shown_;
  bool showing_ = false;
  std::unique_ptr<kit::Window> placeholder_;
  kit::WeakPtrFactory<PXScreenWindowBridge> weakFactory_{this};  // Last member.
};
