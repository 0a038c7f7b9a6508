#include "kit/gui/NavigationController.h"

#include <algorithm>

#include "kit/base/MainQueue.h"
#include "kit/gui/Application.h"
#include "kit/gui/Screen.h"
#include "kit/gui/Window.h"

namespace kit {

NavigationController::NavigationController() = default;

NavigationController::NavigationController(std::unique_ptr<ViewController> root) {
  if (!root) return;
  root->finishCreation();
  root->parent_ = this;
  stack_.push_back(std::move(root));
}

NavigationController::~NavigationController() {
  transitionTimer_.stop();
  // Top first, as screens above depend on those below.
  while (!stack_.empty()) stack_.pop_back();
  leaving_.clear();
}

void NavigationController::loadView() {
  auto root = std::make_unique<View>(Screen::main().bounds());
  container_ = root->addSubview(std::make_unique<View>(root->bounds()));
  container_->setAutoresizingMask(kFlexibleWidth | kFlexibleHeight);
  container_->setName("navigationContent");
  bar_ = root->addSubview(std::make_unique<NavigationBar>());
  bar_->setContainerClassName(className());
  bar_->setFrame({0, Application::shared().statusBarHeight(), root->bounds().width, NavigationBar::kHeight});
  bar_->setAutoresizingMask(kFlexibleWidth);
  auto gesture = std::make_unique<ScreenEdgePanGestureRecognizer>();
  // Safe: the recognizer belongs to this controller's view.
  gesture->action = [this](GestureRecognizer& g) {
    // Back only when the finger lifts to the right of where it began, still
    // going right: a person who drags back towards the edge changed their mind.
    const double x = g.translation().x;
    if (g.state() == GestureRecognizer::State::kBegan) {
      popGoingRight_ = x > 0;
    } else if (x != popGestureLastX_) {
      popGoingRight_ = x > popGestureLastX_;
    }
    popGestureLastX_ = x;
    if (g.state() == GestureRecognizer::State::kEnded && x > 0 && popGoingRight_) popViewController(true);
  };
  gesture->shouldBegin = [this](GestureRecognizer&) { return stack_.size() > 1; };
  gesture->setEnabled(true);
  popGesture_ = root->addGestureRecognizer(std::move(gesture));
  setView(std::move(root));
  if (!stack_.empty()) {
    ViewController* top = stack_.back().get();
    top->view()->setFrame(contentFrame());
    top->attachView(container_, container_->subviews().size());
    bar_->setItem(&top->navigationItem());
  }
}

void NavigationController::viewWillAppear(bool animated) {
  if (ViewController* top = topViewController()) willShowViewController(*top, animated);
}

Rect NavigationController::contentFrame() const {
  if (!container_) return Screen::main().bounds();
  const Rect b = container_->bounds();
  if (barHidden_ || !bar_ || bar_->isTranslucent()) return b;
  const double top = bar_->frame().maxY();
  return {0, top, b.width, b.height - top};
}

void NavigationController::layoutContent() {
  if (ViewController* top = topViewController(); top && top->isViewLoaded()) {
    top->view()->setFrame(contentFrame());
  }
}

std::vector<ViewController*> NavigationController::viewControllers() const {
  std::vector<ViewController*> list;
  for (const auto& c : stack_) list.push_back(c.get());
  return list;
}

std::vector<ViewController*> NavigationController::appearanceChildren() const {
  if (stack_.empty()) return {};
  return {stack_.back().get()};
}

void NavigationController::didReceiveMemoryWarning() {
  ViewController::didReceiveMemoryWarning();
  for (ViewController* c : viewControllers()) c->didReceiveMemoryWarning();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool /*animated*/) {
  barHidden_ = hidden;
  view();
  bar_->setHidden(hidden);
  layoutContent();
}

void NavigationController::push(std::unique_ptr<ViewController> controller, bool animated) {
  if (!controller) return;
  if (std::any_of(stack_.begin(), stack_.end(), [&](const auto& c) { return c.get() == controller.get(); })) {
    controller.release();  // Already ours.
    return;
  }
  controller->finishCreation();
  ViewController* from = topViewController();
  controller->parent_ = this;
  stack_.push_back(std::move(controller));
  transition(from, {}, animated);
}

ViewController* NavigationController::popViewController(bool animated) {
  if (stack_.size() <= 1) return nullptr;
  std::vector<ViewController*> popped = popToViewController(stack_[stack_.size() - 2].get(), animated);
  return popped.empty() ? nullptr : popped.back();
}

std::vector<ViewController*> NavigationController::popToViewController(ViewController* target, bool animated) {
  auto it = std::find_if(stack_.begin(), stack_.end(), [target](const auto& c) { return c.get() == target; });
  if (it == stack_.end() || it + 1 == stack_.end()) return {};
  ViewController* from = topViewController();
  std::vector<std::unique_ptr<ViewController>> gone;
  std::vector<ViewController*> popped;
  for (auto g = it + 1; g != stack_.end(); ++g) {
    popped.push_back(g->get());
    gone.push_back(std::move(*g));
  }
  stack_.erase(it + 1, stack_.end());
  transition(from, std::move(gone), animated);
  return popped;
}

std::vector<ViewController*> NavigationController::popToRootViewController(bool animated) {
  if (stack_.empty()) return {};
  return popToViewController(stack_.front().get(), animated);
}

void NavigationController::setViewControllers(std::vector<std::unique_ptr<ViewController>> controllers,
                                              bool animated) {
  ViewController* from = topViewController();
  std::vector<std::unique_ptr<ViewController>> gone;
  std::vector<std::unique_ptr<ViewController>> kept;
  for (auto& c : stack_) {
    const bool stays = std::any_of(controllers.begin(), controllers.end(), [&](const auto& n) {
      return n.get() == c.get();
    });
    if (!stays) gone.push_back(std::move(c));
  }
  for (auto& c : controllers) {
    if (!c) continue;
    c->finishCreation();
    c->parent_ = this;
    kept.push_back(std::move(c));
  }
  // Screens that were already on the stack came back in `controllers` as
  // owning pointers to objects we also own; drop our old copies' ownership.
  for (auto& c : stack_) c.release();
  stack_ = std::move(kept);
  if (topViewController() == from) {
    for (auto& g : gone) MainQueue::deleteSoon(std::move(g));
    return;
  }
  transition(from, std::move(gone), animated);
}

TimeDelta NavigationController::barTransitionTimeLeft(const View& view) {
  for (const View* v = &view; v; v = v->superview()) {
    const auto* nav = dynamic_cast<const NavigationController*>(v->viewController());
    if (!nav || !nav->isTransitioning() || !nav->bar_ || !view.isDescendantOf(nav->bar_)) continue;
    return std::max(TimeDelta::zero(), nav->transitionTimer_.desiredRunTime() - TimeTicks::now());
  }
  return TimeDelta::zero();
}

void NavigationController::transition(ViewController* from, std::vector<std::unique_ptr<ViewController>> gone,
                                      bool animated) {
  if (transitionTimer_.isRunning()) {
    transitionTimer_.stop();
    finishTransition();
  }
  ViewController* to = topViewController();
  for (auto& g : gone) g->parent_ = nullptr;
  const bool visible = isVisible() || appearance_ == Appearance::kAppearing;
  const bool loaded = isViewLoaded();
  // The new screen loads before anyone hears of the transition.
  if (loaded && to) to->view();
  if (visible) {
    if (to && to != from) willShowViewController(*to, animated);
    if (from) from->beginAppearanceTransition(false, animated);
    if (to) to->beginAppearanceTransition(true, animated);
  }
  if (loaded && to) {
    to->view()->setFrame(contentFrame());
    to->view()->setAutoresizingMask(kFlexibleWidth | kFlexibleHeight);
    to->attachView(container_, container_->subviews().size());
    to->view()->layoutIfNeeded();
    bar_->setItem(&to->navigationItem());
  }
  appearing_ = to;
  disappearing_ = from;
  for (auto& g : gone) leaving_.push_back(std::move(g));
  if (animated && visible) {
    // Safe: the timer is a member of this controller.
    transitionTimer_.start(kit::seconds(kTransitionDuration), [this] { finishTransition(); });
  } else {
    finishTransition();
  }
}

void NavigationController::finishTransition() {
  ViewController* from = disappearing_;
  ViewController* to = appearing_;
  disappearing_ = appearing_ = nullptr;
  if (from && from != to) {
    from->detachView();
    from->endAppearanceTransition();
  }
  if (to) to->endAppearanceTransition();
  // A screen that leaves may be running the handler that made it leave.
  for (auto& g : leaving_) MainQueue::deleteSoon(std::move(g));
  leaving_.clear();
}

bool NavigationController::swipeBack() {
  view();
  if (!popGesture_->isEnabled() || stack_.size() <= 1) return false;
  if (popGesture_->shouldBegin && !popGesture_->shouldBegin(*popGesture_)) return false;
  return popViewController(true) != nullptr;
}

}  // namespace kit
