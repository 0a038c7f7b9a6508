#pragma once

#include "kit/base/Timer.h"
#include "kit/gui/GestureRecognizer.h"
#include "kit/gui/View.h"

namespace kit {

class ScrollView;

// What a scroll view tells its delegate. Every method is optional.
class ScrollViewDelegate {
 public:
  virtual void scrollViewDidScroll(ScrollView& /*scrollView*/) {}
  virtual void scrollViewWillBeginDragging(ScrollView& /*scrollView*/) {}
  virtual void scrollViewWillEndDragging(ScrollView& /*scrollView*/, Point /*velocity*/, Point* /*targetOffset*/) {}
  virtual void scrollViewDidEndDragging(ScrollView& /*scrollView*/, bool /*willDecelerate*/) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView& /*scrollView*/) {}
  virtual void scrollViewDidEndDecelerating(ScrollView& /*scrollView*/) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView& /*scrollView*/) {}
  virtual View* viewForZoomingInScrollView(ScrollView& /*scrollView*/) { return nullptr; }
  virtual void scrollViewWillBeginZooming(ScrollView& /*scrollView*/, View* /*view*/) {}
  virtual void scrollViewDidEndZooming(ScrollView& /*scrollView*/, View* /*view*/, double /*scale*/) {}
  virtual void scrollViewDidZoom(ScrollView& /*scrollView*/) {}
  virtual bool scrollViewShouldScrollToTop(ScrollView& /*scrollView*/) { return true; }
  virtual void scrollViewDidScrollToTop(ScrollView& /*scrollView*/) {}

 protected:
  ~ScrollViewDelegate() = default;
};

enum class KeyboardDismissMode { kNone, kOnDrag, kInteractive };

// A view whose bounds origin is the offset of its content. A finger drag
// moves the content one to one (also past the edges, as a pull); on release
// the content settles back inside (or onto a page) over 0.3 s, reported as
// deceleration. The delegate is a plain pointer: its owner owns this view too.
//
// Zooming scales the delegate's view for zooming between the minimum and the
// maximum zoom scale; its scaled frame starts at the content's origin and is
// the content size. A pinch (or Ctrl with the wheel) keeps the point between
// the fingers where it is; a double tap zooms to the maximum around the tapped
// point, or back to the minimum. A delegate centres a view smaller than the
// scroll view in scrollViewDidZoom.
class ScrollView : public View {
 public:
  static constexpr double kSettleDuration = 0.3;

  ScrollView();
  explicit ScrollView(const Rect& frame);
  ~ScrollView() override;

  ScrollViewDelegate* delegate() const { return delegate_; }
  void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }

  Point contentOffset() const { return bounds().origin(); }
  // Animated: the offset is set now; didEndScrollingAnimation follows after 0.3 s.
  void setContentOffset(Point offset, bool animated = false);
  Size contentSize() const { return contentSize_; }
  void setContentSize(Size size);
  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(EdgeInsets inset);
  // The offsets the content rests between.
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;
  // `offset` moved inside the range above on each axis.
  Point clampedContentOffset(Point offset) const;
  void scrollRectToVisible(Rect rect, bool animated);

  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled);
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool on) { alwaysBounceHorizontal_ = on; }
  bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool on) { scrollsToTop_ = on; }
  KeyboardDismissMode keyboardDismissMode() const { return keyboardDismissMode_; }
  void setKeyboardDismissMode(KeyboardDismissMode mode) { keyboardDismissMode_ = mode; }

  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  // Ends the settling of a let-go drag now: the delegate hears its end at once.
  void endDecelerating();
  bool isTracking() const { return tracking_; }

  // Zooming of the delegate's view for zooming.
  double minimumZoomScale() const { return minimumZoom_; }
  void setMinimumZoomScale(double scale) { minimumZoom_ = scale; }
  double maximumZoomScale() const { return maximumZoom_; }
  void setMaximumZoomScale(double scale) { maximumZoom_ = scale; }
  double zoomScale() const { return zoomScale_; }
  void setZoomScale(double scale, bool animated = false);
  // Whether there is a view for zooming and room between the two scales.
  bool canZoom() const;
  // A pinch: the zoom scale times `factor` (within the scales), with the
  // content under `location` (in this view's coordinates) kept where it is.
  // False when the zoom did not change.
  bool zoomBy(double factor, Point location);
  bool bouncesZoom() const { return bouncesZoom_; }
  void setBouncesZoom(bool bounces) { bouncesZoom_ = bounces; }

  GestureRecognizer* panGestureRecognizer() const { return pan_; }
  void describe(std::vector<std::string>& fields) const override;
  // A second tap (Touch::tapCount 2) zooms when the view can zoom; every
  // other touch goes on to the next responder.
  void touchesEnded(const Touch& touch) override;

 protected:
  // Hooks for subclasses (tables lay out their rows when the offset moves).
  virtual void contentOffsetDidChange() {}
  // A horizontal swipe that a vertical scroller does not use (table rows use it for delete).
  virtual void horizontalSwipe(Point /*start*/, double /*dx*/) {}
  // Whether a drag that began at `start` (in this view) and has moved by
  // `translation` can move the content: it can scroll along the drag's main
  // axis and is not already at the edge the drag pushes toward. A drag this
  // view cannot use goes to a scroll view around it, if one can.
  virtual bool canUseDrag(Point start, Point translation);

 private:
  void handlePan(GestureRecognizer& pan);
  void applyOffset(Point offset);
  Point restingOffset(Point offset) const;
  void finishDeceleration();
  View* zoomingView() const;
  // Scales the view for zooming and moves the content so that `location` (in
  // this view's coordinates before the zoom) shows at `visibleAt` (in the
  // visible area). False when the scale stays.
  bool zoomTo(double scale, Point location, Point visibleAt);
  void applyZoom(View& zoomed, double scale);

  ScrollViewDelegate* delegate_ = nullptr;
  GestureRecognizer* pan_ = nullptr;
  Size contentSize_;
  EdgeInsets contentInset_;
  bool scrollEnabled_ = true;
  bool pagingEnabled_ = false;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool showsVertical_ = true;
  bool showsHorizontal_ = true;
  bool scrollsToTop_ = true;
  KeyboardDismissMode keyboardDismissMode_ = KeyboardDismissMode::kNone;
  bool dragging_ = false;
  bool tracking_ = false;
  bool decelerating_ = false;
  Point dragStartOffset_;
  Point dragStartLocation_;
  double minimumZoom_ = 1;
  double maximumZoom_ = 1;
  double zoomScale_ = 1;
  bool bouncesZoom_ = true;
  OneShotTimer settleTimer_;
  OneShotTimer scrollAnimationTimer_;
};

}  // namespace kit
