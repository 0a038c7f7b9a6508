#pragma once

#include "kit/gui/Geometry.h"

namespace kit {

class View;
class Window;

enum class TouchPhase { kBegan, kMoved, kEnded, kCancelled };

// One finger on the screen, as the views it reaches see it.
struct Touch {
  TouchPhase phase = TouchPhase::kBegan;
  Point windowLocation;          // in the window's coordinates
  Point previousWindowLocation;  // where it was at the previous event
  Window* window = nullptr;
  View* view = nullptr;  // the view hit when the touch began
  int tapCount = 1;

  Point locationInView(const View* view) const;
};

}  // namespace kit
