#include "kit/gui/TypeName.h"
#include "kit/gui/ViewController.h"

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "kit/base/MainQueue.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/gui/Window.h"

namespace kit {

namespace {
constexpr double kPresentationDuration = 0.3;
}

ViewController::ViewController() = default;

ViewController::~ViewController() {
  presentationTimer_.stop();
  presented_.reset();
  children_.clear();
  if (view_) {
    view_->viewController_ = nullptr;
    // A view still in some tree leaves it with its screen.
    if (view_->superview()) {
      std::unique_ptr<View> view = view_->removeFromSuperview();
      view.reset();
    }
    view_ = nullptr;
  }
  ownedView_.reset();
}

void ViewController::finishCreation() {
  if (created_) return;
  created_ = true;
  didCreate();
}

View* ViewController::view() {
  if (!view_) {
    loadView();
    if (!view_) setView(std::make_unique<View>(Screen::main().bounds()));
    viewDidLoad();
  }
  return view_;
}

void ViewController::loadView() {
  auto view = std::make_unique<View>(Screen::main().bounds());
  view->setBackgroundColor(Color::clear());
  setView(std::move(view));
}

void ViewController::setView(std::unique_ptr<View> view) {
  if (view_) {
    view_->viewController_ = nullptr;
    if (view_->superview()) {
      std::unique_ptr<View> old = view_->removeFromSuperview();
      old.reset();
    }
  }
  ownedView_ = std::move(view);
  view_ = ownedView_.get();
  if (view_) view_->viewController_ = this;
}

void ViewController::viewWillBeDestroyed() {
  // The tree that held the root view destroyed it.
  view_ = nullptr;
}

void ViewController::attachView(View* parent, size_t index) {
  View* v = view();
  if (v->superview() == parent) return;
  if (v->superview()) detachView();
  if (!ownedView_) return;
  parent->insertSubviewAt(std::move(ownedView_), index);
}

void ViewController::detachView() {
  if (!view_ || !view_->superview()) return;
  ownedView_ = view_->removeFromSuperview();
}

void ViewController::setTitle(std::string title) {
  title_ = std::move(title);
  navigationItem_.setTitle(title_);
}

NavigationController* ViewController::navigationController() const {
  for (ViewController* p = parent_; p; p = p->parent_) {
    if (auto* nav = dynamic_cast<NavigationController*>(p)) return nav;
  }
  return nullptr;
}

void ViewController::adoptChild(std::unique_ptr<ViewController> child) {
  if (!child || child.get() == this) return;
  child->finishCreation();
  child->parent_ = this;
  children_.push_back(std::move(child));
}

std::unique_ptr<ViewController> ViewController::releaseChild(ViewController* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [child](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  std::unique_ptr<ViewController> owned = std::move(*it);
  children_.erase(it);
  owned->parent_ = nullptr;
  return owned;
}

std::unique_ptr<ViewController> ViewController::removeFromParentViewController() {
  if (!parent_) return nullptr;
  detachView();
  return parent_->releaseChild(this);
}

std::vector<ViewController*> ViewController::appearanceChildren() const {
  std::vector<ViewController*> visible;
  for (const auto& child : children_) {
    if (child->view_ && view_ && child->view_->isDescendantOf(view_)) visible.push_back(child.get());
  }
  return visible;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  appearanceAnimated_ = animated;
  if (appearing) {
    if (appearance_ == Appearance::kAppeared || appearance_ == Appearance::kAppearing) return;
    appearance_ = Appearance::kAppearing;
    view();
    viewWillAppear(animated);
  } else {
    if (appearance_ == Appearance::kDisappeared || appearance_ == Appearance::kDisappearing) return;
    appearance_ = Appearance::kDisappearing;
    viewWillDisappear(animated);
  }
  for (ViewController* child : appearanceChildren()) child->beginAppearanceTransition(appearing, animated);
  if (presented_) presented_->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition() {
  if (appearance_ == Appearance::kAppearing) {
    appearance_ = Appearance::kAppeared;
    if (view_) view_->layoutIfNeeded();
    viewDidAppear(appearanceAnimated_);
  } else if (appearance_ == Appearance::kDisappearing) {
    appearance_ = Appearance::kDisappeared;
    viewDidDisappear(appearanceAnimated_);
  } else {
    return;
  }
  for (ViewController* child : appearanceChildren()) child->endAppearanceTransition();
  if (presented_) presented_->endAppearanceTransition();
}

void ViewController::present(std::unique_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion) {
  if (!controller) return;
  if (presented_) {
    // One at a time, as on the platform: the new one goes on top of the presented one.
    presented_->present(std::move(controller), animated, std::move(completion));
    return;
  }
  Window* window = view_ ? view_->window() : nullptr;
  controller->finishCreation();
  presented_ = std::move(controller);
  presented_->presenting_ = this;
  ViewController* shown = presented_.get();
  const bool visible = window && !window->isHidden();
  if (visible) {
    beginAppearanceTransition(false, animated);
    // The presenter's own presented screen is the one appearing, not part of its disappearance.
    shown->appearance_ = Appearance::kDisappeared;
    shown->beginAppearanceTransition(true, animated);
  }
  if (window) {
    shown->view()->setFrame(window->bounds());
    shown->attachView(window, window->subviews().size());
    window->layoutIfNeeded();
  }
  auto finish = [this, visible, shown, completion = std::move(completion)] {
    if (visible) {
      shown->endAppearanceTransition();
      // Covered: the presenter's view stays in the tree but has disappeared.
      if (appearance_ == Appearance::kDisappearing) endAppearanceTransition();
    }
    if (completion) completion();
  };
  if (animated) {
    // Safe: the timer is a member of this presenter.
    presentationTimer_.start(kit::seconds(kPresentationDuration), finish);
  } else {
    finish();
  }
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
  if (!presented_) {
    // A screen inside a presented container (the root of a presented
    // navigation stack) dismisses that container.
    if (presenting_) {
      presenting_->dismissViewController(animated, std::move(completion));
    } else if (parent_) {
      parent_->dismissViewController(animated, std::move(completion));
    }
    return;
  }
  std::unique_ptr<ViewController> gone = std::move(presented_);
  gone->presenting_ = nullptr;
  Window* window = gone->view_ ? gone->view_->window() : nullptr;
  const bool visible = window && !window->isHidden();
  if (visible) {
    gone->beginAppearanceTransition(false, animated);
    if (isShownByParent()) {
      appearance_ = Appearance::kDisappeared;
      beginAppearanceTransition(true, animated);
    }
  }
  gone->detachView();
  ViewController* goneRaw = gone.get();
  // The dismissed screen may be running the handler that dismissed it.
  auto holder = std::make_shared<std::unique_ptr<ViewController>>(std::move(gone));
  auto finish = [this, visible, holder, goneRaw, completion = std::move(completion)] {
    if (visible) {
      goneRaw->endAppearanceTransition();
      endAppearanceTransition();
    }
    MainQueue::deleteSoon(std::move(*holder));
    if (completion) completion();
  };
  if (animated) {
    // Safe: the timer is a member of this presenter.
    presentationTimer_.start(kit::seconds(kPresentationDuration), finish);
  } else {
    finish();
  }
}

bool ViewController::isShownByParent() const {
  if (!parent_) return true;
  const std::vector<ViewController*> shown = parent_->appearanceChildren();
  return std::find(shown.begin(), shown.end(), this) != shown.end();
}

ViewController* ViewController::presentingViewController() const {
  for (const ViewController* c = this; c; c = c->parent_) {
    if (c->presenting_) return c->presenting_;
  }
  return nullptr;
}

void ViewController::didReceiveMemoryWarning() {
  std::vector<ViewController*> children;
  for (const auto& child : children_) children.push_back(child.get());
  for (ViewController* child : children) child->didReceiveMemoryWarning();
  if (presented_) presented_->didReceiveMemoryWarning();
}

void ViewController::touchesBegan(const Touch& touch) {
  if (view_ && view_->superview()) view_->superview()->touchesBegan(touch);
}
void ViewController::touchesMoved(const Touch& touch) {
  if (view_ && view_->superview()) view_->superview()->touchesMoved(touch);
}
void ViewController::touchesEnded(const Touch& touch) {
  if (view_ && view_->superview()) view_->superview()->touchesEnded(touch);
}
void ViewController::touchesCancelled(const Touch& touch) {
  if (view_ && view_->superview()) view_->superview()->touchesCancelled(touch);
}

std::string ViewController::className() const { return internal::demangledTypeName(typeid(*this)); }

}  // namespace kit
