#include "kit/gui/TypeName.h"
#include "kit/gui/View.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "kit/gui/GestureRecognizer.h"
#include "kit/gui/Touch.h"
#include "kit/gui/ViewController.h"
#include "kit/gui/Window.h"

namespace kit {

View::View() : layer_(std::make_unique<Layer>()) { layer_->view_ = this; }

View::View(const Rect& frame) : View() { setFrame(frame); }

View::~View() {
  internal::viewWillBeDestroyed(this);
  if (viewController_) viewController_->viewWillBeDestroyed();
  // Children first, last to first, so each sees a live parent while it goes.
  while (!subviews_.empty()) {
    std::unique_ptr<View> child = std::move(subviews_.back());
    subviews_.pop_back();
    child->superview_ = nullptr;
  }
  layer_->removeAllAnimations();
}

void View::insertSubview(std::unique_ptr<View> view, size_t index) {
  if (!view) return;
  // A view added into itself or into its own subtree is ignored.
  if (isDescendantOf(view.get())) {
    view.release();  // It still belongs to its current parent (or its caller's owner).
    return;
  }
  if (view->superview_) {
    // Cannot happen through ownership: a view with a parent is owned by it.
    view.release();
    return;
  }
  index = std::min(index, subviews_.size());
  if (index == subviews_.size()) {
    view->order_ = internal::nextStackingOrder();
  } else {
    view->order_ = subviews_[index]->order_;
  }
  View* raw = view.get();
  raw->superview_ = this;
  subviews_.insert(subviews_.begin() + static_cast<long>(index), std::move(view));
  raw->didMoveToSuperview();
  didAddSubview(raw);
  if (window()) raw->notifyMovedToWindow();
  setNeedsLayout();
}

std::unique_ptr<View> View::removeFromSuperview() {
  if (!superview_) return nullptr;
  View* parent = superview_;
  const bool hadWindow = window() != nullptr;
  if (hadWindow) {
    // Focus does not stay in a view that leaves the screen.
    endEditing(true);
  }
  parent->willRemoveSubview(this);
  const size_t index = parent->indexOfSubview(this);
  std::unique_ptr<View> self = std::move(parent->subviews_[index]);
  parent->subviews_.erase(parent->subviews_.begin() + static_cast<long>(index));
  superview_ = nullptr;
  didMoveToSuperview();
  if (hadWindow) notifyMovedToWindow();
  return self;
}

void View::notifyMovedToWindow() {
  didMoveToWindow();
  for (auto& child : subviews_) child->notifyMovedToWindow();
}

void View::bringSubviewToFront(View* view) {
  const size_t index = indexOfSubview(view);
  if (index >= subviews_.size()) return;
  std::unique_ptr<View> moved = std::move(subviews_[index]);
  subviews_.erase(subviews_.begin() + static_cast<long>(index));
  moved->order_ = internal::nextStackingOrder();
  subviews_.push_back(std::move(moved));
}

void View::sendSubviewToBack(View* view) {
  const size_t index = indexOfSubview(view);
  if (index >= subviews_.size()) return;
  std::unique_ptr<View> moved = std::move(subviews_[index]);
  subviews_.erase(subviews_.begin() + static_cast<long>(index));
  moved->order_ = subviews_.empty() ? moved->order_ : std::min(moved->order_, subviews_.front()->order_);
  subviews_.insert(subviews_.begin(), std::move(moved));
}

void View::removeAllSubviews() {
  while (!subviews_.empty()) subviews_.back()->removeFromSuperview();
}

size_t View::indexOfSubview(const View* view) const {
  // From the end: views are most often removed newest first, which keeps
  // emptying a view of many subviews linear.
  for (size_t i = subviews_.size(); i-- > 0;) {
    if (subviews_[i].get() == view) return i;
  }
  return subviews_.size();
}

bool View::isDescendantOf(const View* ancestor) const {
  for (const View* v = this; v; v = v->superview_) {
    if (v == ancestor) return true;
  }
  return false;
}

View* View::viewWithTag(int tag) {
  if (tag_ == tag) return this;
  for (auto& child : subviews_) {
    if (View* found = child->viewWithTag(tag)) return found;
  }
  return nullptr;
}

Window* View::window() const {
  const View* root = this;
  while (root->superview_) root = root->superview_;
  return dynamic_cast<Window*>(const_cast<View*>(root));
}

void View::setFrame(const Rect& frame) {
  const Size oldSize = bounds().size();
  touchedByAnimation();
  layer_->setFrame(frame);
  applyGeometryChange(oldSize);
}

void View::setBounds(const Rect& bounds) {
  const Size oldSize = this->bounds().size();
  touchedByAnimation();
  layer_->setBounds(bounds);
  applyGeometryChange(oldSize);
}

void View::setCenter(const Point& center) {
  touchedByAnimation();
  layer_->setPosition(center);
}

void View::setTransform(const AffineTransform& transform) {
  touchedByAnimation();
  layer_->setTransform(transform);
}

void View::applyGeometryChange(Size oldSize) {
  if (bounds().size() == oldSize) return;
  boundsSizeDidChange(oldSize);
}

void View::boundsSizeDidChange(Size oldSize) {
  setNeedsLayout();
  if (autoresizesSubviews_) autoresizeSubviews(oldSize);
  if (contentMode_ == ContentMode::kRedraw) setNeedsDisplay();
}

void View::autoresizeSubviews(Size oldSize) {
  const Size newSize = bounds().size();
  const double dw = newSize.width - oldSize.width;
  const double dh = newSize.height - oldSize.height;
  for (auto& child : subviews_) {
    const unsigned m = child->autoresizingMask_;
    if (m == kAutoresizingNone) continue;
    Rect f = child->frame();
    // The change is shared among the flexible parts in proportion to their sizes.
    auto share = [](double delta, bool flexA, double a, bool flexB, double b, bool flexC, double c,
                    double* outA, double* outB) {
      double total = (flexA ? a : 0) + (flexB ? b : 0) + (flexC ? c : 0);
      const int count = (flexA ? 1 : 0) + (flexB ? 1 : 0) + (flexC ? 1 : 0);
      if (count == 0) return;
      if (total <= 0) {
        *outA = flexA ? delta / count : 0;
        *outB = flexB ? delta / count : 0;
        return;
      }
      *outA = flexA ? delta * a / total : 0;
      *outB = flexB ? delta * b / total : 0;
    };
    double dxLeft = 0, dWidth = 0;
    share(dw, m & kFlexibleLeftMargin, f.x, m & kFlexibleWidth, f.width, m & kFlexibleRightMargin,
          oldSize.width - f.maxX(), &dxLeft, &dWidth);
    double dyTop = 0, dHeight = 0;
    share(dh, m & kFlexibleTopMargin, f.y, m & kFlexibleHeight, f.height, m & kFlexibleBottomMargin,
          oldSize.height - f.maxY(), &dyTop, &dHeight);
    child->setFrame({f.x + dxLeft, f.y + dyTop, f.width + dWidth, f.height + dHeight});
  }
}

namespace {

// Maps a point in `v`'s bounds coordinates to its superview's coordinates.
AffineTransform toSuperview(const View* v) {
  const Rect b = v->bounds();
  return AffineTransform::translation(-b.x - b.width / 2, -b.y - b.height / 2)
      .concat(v->transform())
      .concat(AffineTransform::translation(v->center().x, v->center().y));
}

// The root view's coordinates are the window's.
Point toRoot(const View* view, Point p) {
  for (const View* v = view; v->superview(); v = v->superview()) p = toSuperview(v).apply(p);
  return p;
}

Point fromRoot(const View* view, Point p) {
  std::vector<const View*> chain;
  for (const View* v = view; v->superview(); v = v->superview()) chain.push_back(v);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    p = toSuperview(*it).inverted().value_or(AffineTransform{}).apply(p);
  }
  return p;
}

}  // namespace

Point View::convertPointToView(Point point, const View* view) const {
  if (view == this) return point;
  const Point inRoot = toRoot(this, point);
  return view ? fromRoot(view, inRoot) : inRoot;
}

Point View::convertPointFromView(Point point, const View* view) const {
  if (view == this) return point;
  const Point inRoot = view ? toRoot(view, point) : point;
  return fromRoot(this, inRoot);
}

Rect View::convertRectToView(Rect rect, const View* view) const {
  const Point a = convertPointToView(rect.origin(), view);
  const Point b = convertPointToView({rect.maxX(), rect.maxY()}, view);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

Rect View::convertRectFromView(Rect rect, const View* view) const {
  const Point a = convertPointFromView(rect.origin(), view);
  const Point b = convertPointFromView({rect.maxX(), rect.maxY()}, view);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

void View::setBackgroundColor(Color color) {
  touchedByAnimation();
  layer_->setBackgroundColor(color);
}

void View::setAlpha(float alpha) {
  touchedByAnimation();
  layer_->setOpacity(alpha);
}

void View::setHidden(bool hidden) {
  if (hidden == isHidden()) return;
  if (hidden && window()) endEditing(true);
  layer_->setHidden(hidden);
}

void View::setContentMode(ContentMode mode) {
  contentMode_ = mode;
  setNeedsDisplay();
}

void View::setNeedsLayout() { needsLayout_ = true; }

void View::layoutIfNeeded() {
  if (needsLayout_) {
    needsLayout_ = false;
    if (viewController_) viewController_->viewWillLayoutSubviews();
    layoutSubviews();
    if (viewController_) viewController_->viewDidLayoutSubviews();
  }
  // A copy: layout may add or remove subviews.
  std::vector<View*> children;
  children.reserve(subviews_.size());
  for (auto& child : subviews_) children.push_back(child.get());
  for (View* child : children) {
    if (child->superview_ == this) child->layoutIfNeeded();
  }
}

Size View::sizeThatFits(Size /*size*/) const { return bounds().size(); }

void View::sizeToFit() {
  const Size fitted = sizeThatFits(bounds().size());
  const Rect f = frame();
  setFrame({f.x, f.y, fitted.width, fitted.height});
}

void View::setNeedsDisplay() {
  // Headless drawing renders the whole tree on demand, so there is nothing to invalidate.
}

View* View::hitTest(Point point) {
  if (isHidden() || !userInteractionEnabled_ || alpha() < 0.01f) return nullptr;
  if (!pointInside(point)) return nullptr;
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    View* child = it->get();
    Point inChild;
    const Rect b = child->bounds();
    if (child->transform().isIdentity()) {
      const Point c = child->center();
      inChild = {point.x - c.x + b.width / 2 + b.x, point.y - c.y + b.height / 2 + b.y};
    } else {
      inChild = toSuperview(child).inverted().value_or(AffineTransform{}).apply(point);
    }
    if (View* hit = child->hitTest(inChild)) return hit;
  }
  return this;
}

void View::touchesBegan(const Touch& touch) {
  if (viewController_) {
    viewController_->touchesBegan(touch);
  } else if (superview_) {
    superview_->touchesBegan(touch);
  }
}

void View::touchesMoved(const Touch& touch) {
  if (viewController_) {
    viewController_->touchesMoved(touch);
  } else if (superview_) {
    superview_->touchesMoved(touch);
  }
}

void View::touchesEnded(const Touch& touch) {
  if (viewController_) {
    viewController_->touchesEnded(touch);
  } else if (superview_) {
    superview_->touchesEnded(touch);
  }
}

void View::touchesCancelled(const Touch& touch) {
  if (viewController_) {
    viewController_->touchesCancelled(touch);
  } else if (superview_) {
    superview_->touchesCancelled(touch);
  }
}

GestureRecognizer* View::addGestureRecognizer(std::unique_ptr<GestureRecognizer> recognizer) {
  GestureRecognizer* raw = recognizer.get();
  raw->view_ = this;
  recognizers_.push_back(std::move(recognizer));
  return raw;
}

void View::removeGestureRecognizer(GestureRecognizer* recognizer) {
  // A window remembers the recognizers of the touch in progress.
  internal::recognizerWillBeRemoved(recognizer);
  std::erase_if(recognizers_, [recognizer](const auto& r) { return r.get() == recognizer; });
}

namespace internal {
extern bool forcingResign;
}

bool View::endEditing(bool force) {
  if (isFirstResponder()) {
    const bool outer = internal::forcingResign;
    internal::forcingResign = force;
    resignFirstResponder();
    internal::forcingResign = outer;
    return !isFirstResponder();
  }
  bool done = true;
  for (auto& child : subviews_) done = child->endEditing(force) && done;
  return done;
}

std::string View::className() const { return internal::demangledTypeName(typeid(*this)); }

Point Touch::locationInView(const View* v) const {
  if (!v) return windowLocation;
  return v->convertPointFromView(windowLocation, nullptr);
}

}  // namespace kit
