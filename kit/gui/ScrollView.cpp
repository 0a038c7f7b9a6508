#include "kit/gui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit/gui/Touch.h"

namespace kit {

ScrollView::ScrollView() {
  setClipsToBounds(true);
  auto pan = std::make_unique<PanGestureRecognizer>();
  // Safe: the recognizer belongs to this view.
  pan->action = [this](GestureRecognizer& g) { handlePan(g); };
  pan->setCancelsTouchesInView(true);
  // Safe: the recognizer belongs to this view.
  pan->canUseDrag = [this](Point windowStart, Point translation) {
    return canUseDrag(convertPointFromView(windowStart, nullptr), translation);
  };
  pan_ = addGestureRecognizer(std::move(pan));
}

ScrollView::ScrollView(const Rect& frame) : ScrollView() { setFrame(frame); }

ScrollView::~ScrollView() = default;

void ScrollView::applyOffset(Point offset) {
  const Rect b = bounds();
  if (b.origin() == offset) return;
  setBounds({offset.x, offset.y, b.width, b.height});
  contentOffsetDidChange();
  setNeedsLayout();
  if (delegate_) delegate_->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
  applyOffset(offset);
  if (animated) {
    // Safe: the timer is a member of this view.
    scrollAnimationTimer_.start(kit::seconds(kSettleDuration), [this] {
      if (delegate_) delegate_->scrollViewDidEndScrollingAnimation(*this);
    });
  }
}

void ScrollView::setContentSize(Size size) {
  contentSize_ = size;
  setNeedsLayout();
}

void ScrollView::setContentInset(EdgeInsets inset) {
  contentInset_ = inset;
  setNeedsLayout();
}

Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maximumContentOffset() const {
  const Rect b = bounds();
  const Point min = minimumContentOffset();
  return {std::max(min.x, contentSize_.width + contentInset_.right - b.width),
          std::max(min.y, contentSize_.height + contentInset_.bottom - b.height)};
}

Point ScrollView::clampedContentOffset(Point offset) const {
  const Point min = minimumContentOffset();
  const Point max = maximumContentOffset();
  return {std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
}

Point ScrollView::restingOffset(Point offset) const {
  const Point min = minimumContentOffset();
  const Point max = maximumContentOffset();
  Point p = clampedContentOffset(offset);
  if (pagingEnabled_) {
    const Rect b = bounds();
    if (b.width > 0) p.x = std::clamp(std::round(p.x / b.width) * b.width, min.x, max.x);
    if (b.height > 0 && contentSize_.height > b.height) p.y = std::clamp(std::round(p.y / b.height) * b.height, min.y, max.y);
  }
  return p;
}

void ScrollView::scrollRectToVisible(Rect rect, bool animated) {
  const Rect b = bounds();
  Point offset = b.origin();
  if (rect.maxX() > b.maxX()) offset.x = rect.maxX() - b.width;
  if (rect.x < offset.x) offset.x = rect.x;
  if (rect.maxY() > b.maxY()) offset.y = rect.maxY() - b.height;
  if (rect.y < offset.y) offset.y = rect.y;
  setContentOffset(clampedContentOffset(offset), animated);
}

bool ScrollView::canUseDrag(Point /*start*/, Point translation) {
  // Less than this from an edge counts as at it (offsets come from scaled sizes).
  constexpr double kEdge = 0.5;
  const Point offset = contentOffset();
  const Point min = minimumContentOffset();
  const Point max = maximumContentOffset();
  // A finger moving left shows content further right, so the offset grows.
  if (std::abs(translation.x) > std::abs(translation.y)) {
    return translation.x < 0 ? offset.x < max.x - kEdge : offset.x > min.x + kEdge;
  }
  return translation.y < 0 ? offset.y < max.y - kEdge : offset.y > min.y + kEdge;
}

void ScrollView::setScrollEnabled(bool enabled) {
  scrollEnabled_ = enabled;
  pan_->setEnabled(enabled);
}

View* ScrollView::zoomingView() const {
  return delegate_ ? delegate_->viewForZoomingInScrollView(*const_cast<ScrollView*>(this)) : nullptr;
}

bool ScrollView::canZoom() const { return maximumZoom_ > minimumZoom_ && zoomingView(); }

void ScrollView::applyZoom(View& zoomed, double scale) {
  zoomScale_ = scale;
  zoomed.setTransform(AffineTransform::scale(zoomScale_, zoomScale_));
  const Rect f = zoomed.frame();
  // The scaled view starts the content; the delegate may centre it next.
  zoomed.setCenter({f.width / 2, f.height / 2});
  contentSize_ = {f.width, f.height};
  setNeedsLayout();
}

void ScrollView::setZoomScale(double scale, bool /*animated*/) {
  zoomScale_ = std::clamp(scale, minimumZoom_, maximumZoom_);
  if (View* zoomed = zoomingView()) {
    applyZoom(*zoomed, zoomScale_);
    // The visible content may have shrunk below the offset.
    applyOffset(clampedContentOffset(contentOffset()));
  }
  if (delegate_) delegate_->scrollViewDidZoom(*this);
}

bool ScrollView::zoomTo(double scale, Point location, Point visibleAt) {
  View* zoomed = zoomingView();
  if (!zoomed || !std::isfinite(scale)) return false;
  scale = std::clamp(scale, minimumZoom_, maximumZoom_);
  if (scale == zoomScale_) return false;
  const Point inZoomed = zoomed->convertPointFromView(location, this);
  if (delegate_) delegate_->scrollViewWillBeginZooming(*this, zoomed);
  applyZoom(*zoomed, scale);
  if (delegate_) delegate_->scrollViewDidZoom(*this);
  const Point moved = zoomed->convertPointToView(inZoomed, this);
  applyOffset(clampedContentOffset(moved - visibleAt));
  if (delegate_) delegate_->scrollViewDidEndZooming(*this, zoomed, zoomScale_);
  return true;
}

bool ScrollView::zoomBy(double factor, Point location) {
  if (!(factor > 0)) return false;
  return zoomTo(zoomScale_ * factor, location, location - contentOffset());
}

void ScrollView::touchesEnded(const Touch& touch) {
  if (touch.tapCount == 2 && canZoom()) {
    // Zoomed in at all: back to the whole picture; else all the way in, with
    // the tapped point brought to the middle.
    const Point location = touch.locationInView(this);
    const Rect b = bounds();
    const bool zoomedIn = zoomScale_ > minimumZoom_;
    zoomTo(zoomedIn ? minimumZoom_ : maximumZoom_, location, {b.width / 2, b.height / 2});
    return;
  }
  View::touchesEnded(touch);
}

void ScrollView::handlePan(GestureRecognizer& pan) {
  const Point t = pan.translation();
  switch (pan.state()) {
    case GestureRecognizer::State::kBegan: {
      // A finger that lands while the content still settles ends the settling
      // first, so its delegate hears where the last drag came to rest (a pager
      // turns its page then) before the new drag starts.
      if (decelerating_) {
        settleTimer_.stop();
        finishDeceleration();
      }
      const bool canScrollVertically = alwaysBounceVertical_ || contentSize_.height > bounds().height;
      const bool canScrollHorizontally = alwaysBounceHorizontal_ || contentSize_.width > bounds().width;
      if (std::abs(t.x) > std::abs(t.y) && !canScrollHorizontally) {
        dragStartLocation_ = {t.x, t.y};
        tracking_ = false;
        return;
      }
      settleTimer_.stop();
      decelerating_ = false;
      tracking_ = true;
      dragging_ = true;
      dragStartOffset_ = contentOffset();
      dragStartLocation_ = pan.locationInView(nullptr);
      if (keyboardDismissMode_ != KeyboardDismissMode::kNone) {
        View* root = this;
        while (root->superview()) root = root->superview();
        root->endEditing(true);
      }
      if (delegate_) delegate_->scrollViewWillBeginDragging(*this);
      const bool vertical = canScrollVertically;
      applyOffset({canScrollHorizontally ? dragStartOffset_.x - t.x : dragStartOffset_.x,
                   vertical ? dragStartOffset_.y - t.y : dragStartOffset_.y});
      break;
    }
    case GestureRecognizer::State::kChanged: {
      if (!tracking_) return;
      const bool canScrollVertically = alwaysBounceVertical_ || contentSize_.height > bounds().height;
      const bool canScrollHorizontally = alwaysBounceHorizontal_ || contentSize_.width > bounds().width;
      applyOffset({canScrollHorizontally ? dragStartOffset_.x - t.x : dragStartOffset_.x,
                   canScrollVertically ? dragStartOffset_.y - t.y : dragStartOffset_.y});
      break;
    }
    case GestureRecognizer::State::kEnded:
    case GestureRecognizer::State::kCancelled: {
      if (!tracking_) {
        if (std::abs(t.x) > std::abs(t.y)) horizontalSwipe(pan.locationInView(this), t.x);
        return;
      }
      tracking_ = false;
      Point target = restingOffset(contentOffset());
      if (delegate_) delegate_->scrollViewWillEndDragging(*this, {0, 0}, &target);
      const bool willDecelerate = target != contentOffset();
      dragging_ = false;
      const EdgeInsets insetBefore = contentInset_;
      if (delegate_) delegate_->scrollViewDidEndDragging(*this, willDecelerate);
      // An inset set on letting go (a pull-to-refresh gap) moves where the content rests.
      if (contentInset_ != insetBefore) target = restingOffset(contentOffset());
      if (target == contentOffset()) return;
      decelerating_ = true;
      if (delegate_) delegate_->scrollViewWillBeginDecelerating(*this);
      // The content settles over a short time; its end is what screens hear.
      applyOffset(target);
      settleTimer_.start(kit::seconds(kSettleDuration), [this] { finishDeceleration(); });
      break;
    }
    default: break;
  }
}

void ScrollView::endDecelerating() {
  if (!decelerating_) return;
  settleTimer_.stop();
  finishDeceleration();
}

void ScrollView::finishDeceleration() {
  decelerating_ = false;
  if (delegate_) delegate_->scrollViewDidEndDecelerating(*this);
}

void ScrollView::describe(std::vector<std::string>& fields) const {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "offset=(%g,%g) contentSize=%gx%g", contentOffset().x, contentOffset().y,
                contentSize_.width, contentSize_.height);
  fields.push_back(buffer);
}

}  // namespace kit
