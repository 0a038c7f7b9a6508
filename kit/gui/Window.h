#pragma once

#include <memory>
#include <vector>

#include "kit/base/Time.h"
#include "kit/base/Timer.h"
#include "kit/gui/Touch.h"
#include "kit/gui/View.h"

namespace kit {

class GestureRecognizer;
class ViewController;

// A root view on the screen with a level: windows of a higher level cover
// lower ones (normal 0, alert 2000, and the app's alert + 1 and alert + 2).
// A window starts hidden. It may hold a root view controller, whose view it
// shows full size, and it tracks the first responder and the touch in
// progress. Whoever creates a window owns it. Main thread only.
class Window : public View {
 public:
  static constexpr double kLevelNormal = 0;
  static constexpr double kLevelStatusBar = 1000;
  static constexpr double kLevelAlert = 2000;

  Window();  // the main screen's bounds
  explicit Window(const Rect& frame);
  ~Window() override;

  double windowLevel() const { return level_; }
  void setWindowLevel(double level) { level_ = level; }

  ViewController* rootViewController() const { return root_.get(); }
  // The old root leaves the screen (disappearing if the window was visible)
  // and is destroyed after the current task; the new one fills the window.
  template <typename T>
  T* setRootViewController(std::unique_ptr<T> controller) {
    T* raw = controller.get();
    replaceRootViewController(std::move(controller));
    return raw;
  }

  void makeKeyAndVisible();
  void makeKey();
  bool isKeyWindow() const;
  void setHidden(bool hidden) override;
  // When this window was last shown (orders windows of the same level).
  uint64_t showOrder() const { return showOrder_; }

  // A modal window (an alert, a card or sheet over a veil) takes no touch
  // while it appears: for kModalAppearance after it is shown, a touch that
  // lands on it goes nowhere, so the second tap of a quick double tap cannot
  // press a button that came up under the finger. While it is shown it also
  // holds the keyboard: typing reaches its own first responder only, never a
  // field in a window behind it (which keeps its focus for afterwards).
  static constexpr TimeDelta kModalAppearance = std::chrono::milliseconds(300);
  bool isModal() const { return modal_; }
  void setModal(bool modal) { modal_ = modal; }
  // Shown as a modal window less than kModalAppearance ago.
  bool isAppearing() const;
  TimeDelta appearanceTimeLeft() const;

  View* firstResponder() const { return firstResponder_; }
  void clearFirstResponder() { firstResponder_ = nullptr; }

  // One touch event at `location` (window coordinates). Gesture recognizers of
  // the touched view and its ancestors see it first: a recognised tap, long
  // press or pan cancels the view's own touch, as on the platform. Enabled
  // controls keep taps from their ancestors' tap recognizers. `tapCount` (read
  // when the touch begins) is the touch's Touch::tapCount.
  void sendTouch(TouchPhase phase, Point location, int tapCount = 1);
  bool isTouchInProgress() const { return touchView_ != nullptr; }

  void describe(std::vector<std::string>& fields) const override;

  // Drops every reference to `view` (it is being destroyed).
  void viewWillBeDestroyed(View* view);
  void recognizerWillBeRemoved(GestureRecognizer* recognizer);

 private:
  friend class View;
  friend class TextField;
  friend class TextView;
  friend class ViewController;
  void replaceRootViewController(std::unique_ptr<ViewController> controller);
  void setFirstResponder(View* view) { firstResponder_ = view; }
  void longPressFired();
  Touch makeTouch(TouchPhase phase, Point location) const;

  double level_ = kLevelNormal;
  std::unique_ptr<ViewController> root_;
  View* firstResponder_ = nullptr;
  uint64_t showOrder_ = 0;
  bool modal_ = false;
  TimeTicks appearedAt_;  // when a modal window has appeared

  // The touch in progress.
  View* touchView_ = nullptr;
  std::vector<GestureRecognizer*> candidates_;
  GestureRecognizer* recognized_ = nullptr;
  Point touchStart_;
  Point lastLocation_;
  bool movedFar_ = false;
  int tapCount_ = 1;
  OneShotTimer longPressTimer_;
};

namespace internal {
// Every live window sees a view go, so no touch or focus points at it.
void viewWillBeDestroyed(View* view);
// Every live window forgets a recognizer that is being removed from its view.
void recognizerWillBeRemoved(GestureRecognizer* recognizer);
}  // namespace internal

}  // namespace kit
