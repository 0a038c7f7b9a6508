#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/gui/Geometry.h"
#include "kit/gui/View.h"

namespace kit {
class TextField;
}

namespace kit::testing {

class TestEnvironment;

// Simulated fingers and keys for headless screen tests. Touches enter through
// the application's windows and are hit-tested like real ones, so a hidden,
// disabled or covered view does not react. Nothing here runs the main loop:
// tests run it (env.runUntilIdle(), fastForwardBy) where they expect effects.

// The centre of `view` in screen coordinates.
Point screenCenterOf(const View& view);
// Whether the view and every view around it are shown (not hidden, not
// transparent) in a window that is shown: what the user can see, covered or not.
bool isShownInWindow(const View& view);
// Whether a touch at the view's centre reaches the view (or a view inside it,
// or the enclosing view that takes its touches).
bool isReachable(const View& view);

// Every touch these make waits out the appearance of a modal window under
// the finger (in the current TestEnvironment's virtual time), as a person
// does; a test of that appearance sends touches through Application itself.
// Touch down and up at the view's centre; true when the touch reached it.
bool tap(View* view);
void tapAt(Point screenPoint);
// Two taps at the point, the second counted as a double tap's (as the desktop
// counts a double click).
void doubleTapAt(Point screenPoint);
// Down, hold `seconds` of virtual time, up.
bool longPress(View* view, TestEnvironment& env, double seconds = 0.6);
// Down at the view's centre, moves by `delta` in `steps` steps, then up
// unless `release` is false (finish with releaseTouch()).
void drag(View* view, Point delta, bool release = true, int steps = 5);
// The same from a point of the screen.
void dragFrom(Point screenStart, Point delta, bool release = true, int steps = 5);
void releaseTouch();
enum class SwipeDirection { kLeft, kRight, kUp, kDown };
void swipe(View* view, SwipeDirection direction);
// A swipe from the left edge of the key window (the back gesture).
void swipeFromLeftEdge();

// Keys, into the key window's first responder (a text field or text view).
// typeText focuses `field` first (by becoming first responder, like a tap);
// false, with nothing typed, when the keys would not reach it (a modal window
// in front holds them).
bool typeText(TextField* field, std::string_view text);
bool typeText(std::string_view text);
void pressDelete(int times = 1);
void pressReturn();
bool paste(std::string_view text);

// Finding views, depth first in subview order (null root: every visible window, front first).
std::vector<View*> findViews(View* root, const std::function<bool(View&)>& predicate);
View* findViewWithText(View* root, std::string_view text);  // label text, button title or field text
View* findViewWithName(View* root, std::string_view name);
View* findViewWithTag(View* root, int tag);
template <typename T>
T* findView(View* root, const std::function<bool(T&)>& predicate = {}) {
  std::vector<View*> found = findViews(root, [&](View& v) {
    T* t = dynamic_cast<T*>(&v);
    return t && (!predicate || predicate(*t));
  });
  return found.empty() ? nullptr : dynamic_cast<T*>(found.front());
}

}  // namespace kit::testing
