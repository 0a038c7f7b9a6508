#pragma once

#include "kit/gui/Geometry.h"

namespace kit {

class View;
class Window;

enum class TouchPhase { kBegan, kMoved, kEnded, kCancelled };

// The longest pause, in seconds, between the taps of a double tap: the
// desktop counts clicks with it, and a view that takes both single and double
// taps waits this long before it acts on a single one.
inline constexpr double kDoubleTapInterval = 0.35;

// One finger on the screen, as the views it reaches see it.
struct Touch {
  TouchPhase phase = TouchPhase::kBegan;
  Point windowLocation;          // in the window's coordinates
  Point previousWindowLocation;  // where it was at the previous event
  Window* window = nullptr;
  View* view = nullptr;  // the view hit when the touch began
  int tapCount = 1;  // 2 for the second tap of a double tap

  Point locationInView(const View* view) const;
};

}  // namespace kit
