#pragma once

#include <cmath>
#include <functional>

#include "kit/gui/Geometry.h"

namespace kit {

class View;

// A recognizer of one kind of gesture on a view (and on its subviews' touches).
// The window recognises taps, long presses and pans from the touches it
// dispatches; `action` runs on each state change that the platform reports
// (tap: ended; long press: began, then ended; pan: began, changed, ended).
class GestureRecognizer {
 public:
  enum class Kind { kTap, kLongPress, kPan, kScreenEdgePan };
  enum class State { kPossible, kBegan, kChanged, kEnded, kCancelled, kFailed };

  explicit GestureRecognizer(Kind kind, std::function<void(GestureRecognizer&)> handler = {})
      : action(std::move(handler)), kind_(kind) {}
  virtual ~GestureRecognizer() = default;

  std::function<void(GestureRecognizer&)> action;
  // Asked before the gesture begins; false stops it (the platform's delegate).
  std::function<bool(GestureRecognizer&)> shouldBegin;
  // For a pan: whether its view can use a drag that began at `windowStart`
  // and has moved by `translation` when the pan would begin. A pan that
  // cannot leaves the drag to a pan further out that can (a page inside a
  // pager hands a sideways drag to the pager); when none can, the innermost
  // pan that may begin takes it. Unset: every drag.
  std::function<bool(Point windowStart, Point translation)> canUseDrag;

  Kind kind() const { return kind_; }
  State state() const { return state_; }
  View* view() const { return view_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
  // Where the gesture is, in `view`'s coordinates (the recognizer's view when null).
  Point locationInView(const View* view) const;
  Point translation() const { return translation_; }

  // Moves the recognizer to `state` and runs the action (used by the window's
  // touch dispatch and by test drivers).
  void transition(State state, Point windowLocation, Point translation = {});

 private:
  friend class View;
  Kind kind_;
  State state_ = State::kPossible;
  View* view_ = nullptr;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
  Point windowLocation_;
  Point translation_;
};

class TapGestureRecognizer : public GestureRecognizer {
 public:
  explicit TapGestureRecognizer(std::function<void(GestureRecognizer&)> handler = {})
      : GestureRecognizer(Kind::kTap, std::move(handler)) {}
};

class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  explicit LongPressGestureRecognizer(std::function<void(GestureRecognizer&)> handler = {})
      : GestureRecognizer(Kind::kLongPress, std::move(handler)) {}
  double minimumPressDuration = 0.5;  // seconds
};

class PanGestureRecognizer : public GestureRecognizer {
 public:
  explicit PanGestureRecognizer(std::function<void(GestureRecognizer&)> handler = {})
      : GestureRecognizer(Kind::kPan, std::move(handler)) {}
};

// A sideways pan from the window's left edge: it begins only on a drag that
// starts within 20 points of the edge and moves mostly rightward, so a
// vertical or diagonal drag there stays with the views under the finger.
class ScreenEdgePanGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kEdgeWidth = 20;

  explicit ScreenEdgePanGestureRecognizer(std::function<void(GestureRecognizer&)> handler = {})
      : GestureRecognizer(Kind::kScreenEdgePan, std::move(handler)) {}

  // Whether a drag that began at `windowStart` and has moved by `translation` is one.
  static bool isEdgeDrag(Point windowStart, Point translation) {
    return windowStart.x <= kEdgeWidth && translation.x > 0 && translation.x > 2 * std::abs(translation.y);
  }
};

}  // namespace kit
