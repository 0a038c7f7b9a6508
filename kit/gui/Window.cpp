#include "kit/gui/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit/base/AppContext.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/Application.h"
#include "kit/gui/Control.h"
#include "kit/gui/GestureRecognizer.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/gui/ViewController.h"

namespace kit {

namespace {

// Further than this from where it began, a touch is no tap or long press.
constexpr double kTapSlop = 10;

std::vector<Window*>& liveWindows() {
  static std::vector<Window*> windows;
  return windows;
}

bool stillAttached(GestureRecognizer* recognizer, View* view) {
  for (const auto& r : view->gestureRecognizers()) {
    if (r.get() == recognizer) return true;
  }
  return false;
}

}  // namespace

namespace internal {
void viewWillBeDestroyed(View* view) {
  for (Window* window : liveWindows()) window->viewWillBeDestroyed(view);
}
void recognizerWillBeRemoved(GestureRecognizer* recognizer) {
  for (Window* window : liveWindows()) window->recognizerWillBeRemoved(recognizer);
}
}  // namespace internal

Window::Window() : Window(Screen::main().bounds()) {}

Window::Window(const Rect& frame) : View(frame) {
  View::setHidden(true);
  liveWindows().push_back(this);
  Application::shared().addWindow(this);
}

Window::~Window() {
  // The root controller goes first, while its view still has this window.
  if (root_) {
    std::unique_ptr<ViewController> root = std::move(root_);
    root.reset();
  }
  std::erase(liveWindows(), this);
  if (AppContext* context = AppContext::currentOrNull()) {
    if (Application* app = context->existingSingleton<Application>()) app->removeWindow(this);
  }
}

void Window::viewWillBeDestroyed(View* view) {
  if (firstResponder_ == view) firstResponder_ = nullptr;
  if (touchView_ && touchView_->isDescendantOf(view)) {
    touchView_ = nullptr;
    longPressTimer_.stop();
  }
  std::erase_if(candidates_, [view](GestureRecognizer* r) { return r->view() == view; });
  if (recognized_ && recognized_->view() == view) recognized_ = nullptr;
}

void Window::recognizerWillBeRemoved(GestureRecognizer* recognizer) {
  std::erase(candidates_, recognizer);
  if (recognized_ == recognizer) recognized_ = nullptr;
}

void Window::replaceRootViewController(std::unique_ptr<ViewController> controller) {
  if (controller.get() == root_.get()) return;
  const bool visible = !isHidden();
  std::unique_ptr<ViewController> old = std::move(root_);
  if (controller) controller->finishCreation();
  if (old) {
    if (visible) old->beginAppearanceTransition(false, false);
    old->detachView();
    if (visible) old->endAppearanceTransition();
  }
  root_ = std::move(controller);
  if (root_) {
    View* view = root_->view();
    view->setFrame(bounds());
    view->setAutoresizingMask(kFlexibleWidth | kFlexibleHeight);
    if (visible) root_->beginAppearanceTransition(true, false);
    root_->attachView(this, subviews().size());
    layoutIfNeeded();
    if (visible) root_->endAppearanceTransition();
  }
  // The old root may be running the handler that replaced it.
  MainQueue::deleteSoon(std::move(old));
}

void Window::makeKeyAndVisible() {
  makeKey();
  setHidden(false);
}

void Window::makeKey() { Application::shared().windowDidBecomeKey(this); }

bool Window::isKeyWindow() const { return Application::shared().keyWindow() == this; }

void Window::setHidden(bool hidden) {
  if (hidden == isHidden()) return;
  if (!hidden) {
    showOrder_ = internal::nextStackingOrder();
    appearedAt_ = TimeTicks::now() + kModalAppearance;
  }
  if (root_) root_->beginAppearanceTransition(!hidden, false);
  View::setHidden(hidden);
  if (!hidden) layoutIfNeeded();
  if (root_) root_->endAppearanceTransition();
  Application::shared().windowVisibilityChanged(this);
}

bool Window::isAppearing() const { return appearanceTimeLeft() > TimeDelta::zero(); }

TimeDelta Window::appearanceTimeLeft() const {
  if (!modal_ || isHidden()) return TimeDelta::zero();
  return std::max(TimeDelta::zero(), appearedAt_ - TimeTicks::now());
}

Touch Window::makeTouch(TouchPhase phase, Point location) const {
  Touch touch;
  touch.phase = phase;
  touch.windowLocation = location;
  touch.previousWindowLocation = lastLocation_;
  touch.window = const_cast<Window*>(this);
  touch.view = touchView_;
  touch.tapCount = tapCount_;
  return touch;
}

void Window::sendTouch(TouchPhase phase, Point location, int tapCount) {
  if (phase == TouchPhase::kBegan) {
    if (touchView_) sendTouch(TouchPhase::kCancelled, lastLocation_);
    // Swallowed whole: the rest of this touch finds no touch view either.
    if (isAppearing()) return;
    View* hit = hitTest(location);
    if (!hit || NavigationController::barTransitionTimeLeft(*hit) > TimeDelta::zero()) return;
    touchView_ = hit;
    tapCount_ = tapCount;
    touchStart_ = lastLocation_ = location;
    movedFar_ = false;
    recognized_ = nullptr;
    candidates_.clear();
    const auto* control = dynamic_cast<const Control*>(hit);
    const bool controlTakesTaps = control && control->isEnabled();
    for (View* v = hit; v; v = v->superview()) {
      for (const auto& r : v->gestureRecognizers()) {
        if (!r->isEnabled()) continue;
        if (controlTakesTaps && v != hit && r->kind() == GestureRecognizer::Kind::kTap) continue;
        candidates_.push_back(r.get());
      }
    }
    const bool wantsLongPress = std::any_of(candidates_.begin(), candidates_.end(), [](GestureRecognizer* r) {
      return r->kind() == GestureRecognizer::Kind::kLongPress;
    });
    if (wantsLongPress) {
      // Safe: the timer is a member of this window.
      longPressTimer_.start(kit::seconds(0.5), [this] { longPressFired(); });
    }
    touchView_->touchesBegan(makeTouch(phase, location));
    return;
  }
  if (!touchView_) return;
  View* view = touchView_;
  const Touch touch = makeTouch(phase, location);
  lastLocation_ = location;
  const Point delta = location - touchStart_;
  if (std::hypot(delta.x, delta.y) > kTapSlop) movedFar_ = true;

  if (phase == TouchPhase::kMoved) {
    if (movedFar_) longPressTimer_.stop();
    if (recognized_) {
      if (recognized_->kind() != GestureRecognizer::Kind::kTap && stillAttached(recognized_, recognized_->view())) {
        recognized_->transition(GestureRecognizer::State::kChanged, location, delta);
      }
      return;
    }
    if (movedFar_) {
      // The innermost pan that can use the drag takes it; a scroll view that
      // cannot move that way (or is at its edge) leaves it to the one around it.
      GestureRecognizer* innermost = nullptr;
      GestureRecognizer* taker = nullptr;
      for (GestureRecognizer* r : candidates_) {
        const bool pan = r->kind() == GestureRecognizer::Kind::kPan ||
                         (r->kind() == GestureRecognizer::Kind::kScreenEdgePan &&
                          ScreenEdgePanGestureRecognizer::isEdgeDrag(touchStart_, delta));
        if (!pan || !stillAttached(r, r->view())) continue;
        if (r->shouldBegin && !r->shouldBegin(*r)) continue;
        if (!innermost) innermost = r;
        if (!r->canUseDrag || r->canUseDrag(touchStart_, delta)) {
          taker = r;
          break;
        }
      }
      if (!taker) taker = innermost;
      if (taker) {
        recognized_ = taker;
        taker->transition(GestureRecognizer::State::kBegan, location, delta);
        if (touchView_ && taker->cancelsTouchesInView()) view->touchesCancelled(touch);
        return;
      }
    }
    view->touchesMoved(touch);
    return;
  }

  longPressTimer_.stop();
  touchView_ = nullptr;
  if (phase == TouchPhase::kCancelled) {
    if (recognized_ && stillAttached(recognized_, recognized_->view())) {
      recognized_->transition(GestureRecognizer::State::kCancelled, location, delta);
    } else {
      view->touchesCancelled(touch);
    }
    recognized_ = nullptr;
    return;
  }
  // Ended.
  if (recognized_) {
    GestureRecognizer* r = recognized_;
    recognized_ = nullptr;
    if (stillAttached(r, r->view())) r->transition(GestureRecognizer::State::kEnded, location, delta);
    return;
  }
  if (!movedFar_) {
    for (GestureRecognizer* r : candidates_) {
      if (r->kind() != GestureRecognizer::Kind::kTap || !stillAttached(r, r->view())) continue;
      if (r->shouldBegin && !r->shouldBegin(*r)) continue;
      const bool cancels = r->cancelsTouchesInView();
      if (cancels) view->touchesCancelled(touch); else view->touchesEnded(touch);
      r->transition(GestureRecognizer::State::kEnded, location, delta);
      return;
    }
  }
  view->touchesEnded(touch);
}

void Window::longPressFired() {
  if (!touchView_ || movedFar_ || recognized_) return;
  for (GestureRecognizer* r : candidates_) {
    if (r->kind() != GestureRecognizer::Kind::kLongPress || !stillAttached(r, r->view())) continue;
    if (r->shouldBegin && !r->shouldBegin(*r)) continue;
    recognized_ = r;
    if (r->cancelsTouchesInView()) touchView_->touchesCancelled(makeTouch(TouchPhase::kCancelled, lastLocation_));
    r->transition(GestureRecognizer::State::kBegan, lastLocation_);
    return;
  }
}

void Window::describe(std::vector<std::string>& fields) const {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "level=%g", level_);
  fields.push_back(buffer);
}

void GestureRecognizer::transition(State state, Point windowLocation, Point translation) {
  state_ = state;
  windowLocation_ = windowLocation;
  translation_ = translation;
  if (action) {
    auto run = action;
    run(*this);
  }
  if (state == State::kEnded || state == State::kCancelled || state == State::kFailed) state_ = State::kPossible;
}

Point GestureRecognizer::locationInView(const View* view) const {
  const View* target = view ? view : view_;
  if (!target) return windowLocation_;
  return target->convertPointFromView(windowLocation_, nullptr);
}

}  // namespace kit
