#include "kit/testing/EventInjector.h"

#include "kit/gui/Application.h"
#include "kit/gui/Button.h"
#include "kit/gui/Control.h"
#include "kit/gui/Label.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/TextField.h"
#include "kit/gui/TextInput.h"
#include "kit/gui/Window.h"
#include "kit/testing/TestEnvironment.h"

namespace kit::testing {

namespace {

Point lastTouch;

TextInput* focusedInput() { return Application::shared().focusedTextInput(); }

bool effectivelyVisible(const View& view) {
  for (const View* v = &view; v; v = v->superview()) {
    if (v->isHidden() || v->alpha() < 0.01f) return false;
  }
  return true;
}

void collect(View* view, const std::function<bool(View&)>& predicate, std::vector<View*>& out) {
  if (predicate(*view)) out.push_back(view);
  for (const auto& child : view->subviews()) collect(child.get(), predicate, out);
}

// A finger that comes down on a modal window still appearing, or on a
// navigation bar still sliding, waits until it has settled.
void awaitAppearance(Point screenPoint) {
  Window* window = nullptr;
  Application::shared().hitTest(screenPoint, &window);
  TestEnvironment* env = TestEnvironment::current();
  if (window && env && window->isAppearing()) env->fastForwardBy(window->appearanceTimeLeft());
  View* hit = Application::shared().hitTest(screenPoint, &window);
  if (!hit || !env) return;
  const TimeDelta sliding = NavigationController::barTransitionTimeLeft(*hit);
  if (sliding > TimeDelta::zero()) env->fastForwardBy(sliding);
}

void touchDown(Point screenPoint) {
  awaitAppearance(screenPoint);
  Application::shared().sendTouch(TouchPhase::kBegan, screenPoint);
}

}  // namespace

Point screenCenterOf(const View& view) {
  const Rect b = view.bounds();
  const Point inRoot = view.convertPointToView({b.midX(), b.midY()}, nullptr);
  const View* root = &view;
  while (root->superview()) root = root->superview();
  return {inRoot.x + root->frame().x, inRoot.y + root->frame().y};
}

bool isShownInWindow(const View& view) {
  return effectivelyVisible(view) && view.window() && !view.window()->isHidden();
}

bool isReachable(const View& view) {
  if (!isShownInWindow(view)) return false;
  View* hit = Application::shared().hitTest(screenCenterOf(view));
  if (!hit) return false;
  // A disabled control takes the touch and does nothing with it.
  for (const View* v = hit; v; v = v->superview()) {
    if (auto* control = dynamic_cast<const Control*>(v); control && !control->isEnabled()) return false;
  }
  // A control acts only on touches that begin on itself: one that lands on a
  // subview that takes touches (a plain view, a card) is not its tap.
  if (hit->isDescendantOf(&view)) return hit == &view || !dynamic_cast<const Control*>(&view);
  // A view that takes no touches itself (a label) passes them to the view around
  // it; a control that takes none is simply missed.
  if (!view.isDescendantOf(hit)) return false;
  for (const View* v = &view; v && v != hit; v = v->superview()) {
    if (dynamic_cast<const Control*>(v)) return false;
  }
  return true;
}

bool tap(View* view) {
  if (!view) return false;
  awaitAppearance(screenCenterOf(*view));
  const bool reachable = isReachable(*view);
  tapAt(screenCenterOf(*view));
  return reachable;
}

void tapAt(Point p) {
  touchDown(p);
  Application::shared().sendTouch(TouchPhase::kEnded, p);
}

void doubleTapAt(Point p) {
  tapAt(p);
  Application::shared().sendTouch(TouchPhase::kBegan, p, 2);
  Application::shared().sendTouch(TouchPhase::kEnded, p);
}

bool longPress(View* view, TestEnvironment& env, double seconds) {
  if (!view) return false;
  awaitAppearance(screenCenterOf(*view));
  const bool reachable = isReachable(*view);
  const Point p = screenCenterOf(*view);
  touchDown(p);
  env.fastForwardBy(kit::seconds(seconds));
  Application::shared().sendTouch(TouchPhase::kEnded, p);
  return reachable;
}

void drag(View* view, Point delta, bool release, int steps) {
  if (!view) return;
  dragFrom(screenCenterOf(*view), delta, release, steps);
}

void dragFrom(Point start, Point delta, bool release, int steps) {
  touchDown(start);
  steps = std::max(1, steps);
  for (int i = 1; i <= steps; ++i) {
    lastTouch = {start.x + delta.x * i / steps, start.y + delta.y * i / steps};
    Application::shared().sendTouch(TouchPhase::kMoved, lastTouch);
  }
  if (release) releaseTouch();
}

void releaseTouch() { Application::shared().sendTouch(TouchPhase::kEnded, lastTouch); }

void swipe(View* view, SwipeDirection direction) {
  Point delta;
  switch (direction) {
    case SwipeDirection::kLeft: delta = {-120, 0}; break;
    case SwipeDirection::kRight: delta = {120, 0}; break;
    case SwipeDirection::kUp: delta = {0, -120}; break;
    case SwipeDirection::kDown: delta = {0, 120}; break;
  }
  drag(view, delta, true, 4);
}

void swipeFromLeftEdge() {
  Window* key = Application::shared().keyWindow();
  const double y = key ? key->frame().midY() : 300;
  const Point start{5, y};
  touchDown(start);
  for (int i = 1; i <= 4; ++i) {
    lastTouch = {start.x + 40.0 * i, y};
    Application::shared().sendTouch(TouchPhase::kMoved, lastTouch);
  }
  releaseTouch();
}

bool typeText(TextField* field, std::string_view text) {
  if (!field || !field->becomeFirstResponder()) return false;
  // The keys go where a keyboard's would: nowhere while a modal window holds them.
  TextInput* input = focusedInput();
  if (input != field) return false;
  input->insertText(text);
  return true;
}

bool typeText(std::string_view text) {
  TextInput* input = focusedInput();
  if (!input) return false;
  input->insertText(text);
  return true;
}

void pressDelete(int times) {
  for (int i = 0; i < times; ++i) {
    if (TextInput* input = focusedInput()) input->deleteBackward();
  }
}

void pressReturn() {
  if (TextInput* input = focusedInput()) input->returnKey();
}

bool paste(std::string_view text) {
  TextInput* input = focusedInput();
  if (!input) return false;
  size_t length = 0;
  if (auto* field = dynamic_cast<TextField*>(input)) length = utf16Length(field->text());
  if (auto* view = dynamic_cast<TextView*>(input)) length = utf16Length(view->text());
  input->replaceRange({length, 0}, text);
  return true;
}

std::vector<View*> findViews(View* root, const std::function<bool(View&)>& predicate) {
  std::vector<View*> out;
  if (root) {
    collect(root, predicate, out);
    return out;
  }
  std::vector<Window*> windows = Application::shared().windows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) collect(*it, predicate, out);
  return out;
}

View* findViewWithText(View* root, std::string_view text) {
  auto found = findViews(root, [text](View& v) {
    if (auto* label = dynamic_cast<Label*>(&v)) return label->text() == text && !dynamic_cast<Button*>(v.superview());
    if (auto* button = dynamic_cast<Button*>(&v)) return button->currentTitle() == text;
    if (auto* field = dynamic_cast<TextField*>(&v)) return field->text() == text;
    return false;
  });
  return found.empty() ? nullptr : found.front();
}

View* findViewWithName(View* root, std::string_view name) {
  auto found = findViews(root, [name](View& v) { return v.name() == name; });
  return found.empty() ? nullptr : found.front();
}

View* findViewWithTag(View* root, int tag) {
  auto found = findViews(root, [tag](View& v) { return v.tag() == tag; });
  return found.empty() ? nullptr : found.front();
}

}  // namespace kit::testing
