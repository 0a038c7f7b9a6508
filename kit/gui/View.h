#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/gui/Color.h"
#include "kit/gui/Geometry.h"
#include "kit/gui/Layer.h"

namespace kit {

class GestureRecognizer;
class Painter;
class ViewController;
class Window;
struct Touch;

enum class ContentMode {
  kScaleToFill, kScaleAspectFit, kScaleAspectFill, kRedraw, kCenter, kTop, kBottom, kLeft, kRight,
};

// Autoresizing: which margins and sizes follow a resize of the superview.
enum AutoresizingMask : unsigned {
  kAutoresizingNone = 0,
  kFlexibleLeftMargin = 1 << 0,
  kFlexibleWidth = 1 << 1,
  kFlexibleRightMargin = 1 << 2,
  kFlexibleTopMargin = 1 << 3,
  kFlexibleHeight = 1 << 4,
  kFlexibleBottomMargin = 1 << 5,
};

// Options of View::animate.
struct AnimationOptions {
  double delay = 0;
  enum class Curve { kEaseInOut, kEaseIn, kEaseOut, kLinear } curve = Curve::kEaseInOut;
  bool beginFromCurrentState = false;
  bool allowUserInteraction = false;
};

// A rectangle on screen that draws itself and holds subviews. A view owns its
// subviews; the tree is destroyed from the root. Its geometry lives in its
// backing layer. Main thread only.
class View {
 public:
  View();
  explicit View(const Rect& frame);
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // Tree. Adding a view to itself or to one of its own subviews is ignored
  // (the view is handed back through `rejected` when asked for).
  template <typename T>
  T* addSubview(std::unique_ptr<T> view) {
    T* raw = view.get();
    insertSubview(std::move(view), subviews_.size());
    return raw;
  }
  template <typename T>
  T* insertSubviewAt(std::unique_ptr<T> view, size_t index) {
    T* raw = view.get();
    insertSubview(std::move(view), index);
    return raw;
  }
  template <typename T>
  T* insertSubviewBelow(std::unique_ptr<T> view, View* sibling) {
    T* raw = view.get();
    insertSubview(std::move(view), indexOfSubview(sibling));
    return raw;
  }
  template <typename T>
  T* insertSubviewAbove(std::unique_ptr<T> view, View* sibling) {
    T* raw = view.get();
    const size_t index = indexOfSubview(sibling);
    insertSubview(std::move(view), index < subviews_.size() ? index + 1 : index);
    return raw;
  }
  std::unique_ptr<View> removeFromSuperview();
  void bringSubviewToFront(View* view);
  void sendSubviewToBack(View* view);
  // Destroys every subview (last first).
  void removeAllSubviews();
  View* superview() const { return superview_; }
  const std::vector<std::unique_ptr<View>>& subviews() const { return subviews_; }
  size_t indexOfSubview(const View* view) const;  // subviews().size() when not a subview
  bool isDescendantOf(const View* ancestor) const;  // true for the view itself
  View* viewWithTag(int tag);                       // this view or the first descendant, depth first
  Window* window() const;
  ViewController* viewController() const { return viewController_; }  // when this is a controller's root view

  // Geometry in points; frame in the superview's coordinates.
  Rect frame() const { return layer_->frame(); }
  void setFrame(const Rect& frame);
  Rect bounds() const { return layer_->bounds(); }
  void setBounds(const Rect& bounds);
  Point center() const { return layer_->position(); }
  void setCenter(const Point& center);
  const AffineTransform& transform() const { return layer_->transform(); }
  void setTransform(const AffineTransform& transform);

  Point convertPointToView(Point point, const View* view) const;  // null view: the window/root
  Point convertPointFromView(Point point, const View* view) const;
  Rect convertRectToView(Rect rect, const View* view) const;
  Rect convertRectFromView(Rect rect, const View* view) const;

  // Appearance.
  Color backgroundColor() const { return layer_->backgroundColor(); }
  virtual void setBackgroundColor(Color color);
  float alpha() const { return layer_->opacity(); }
  void setAlpha(float alpha);
  bool isHidden() const { return layer_->isHidden(); }
  virtual void setHidden(bool hidden);
  bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode);
  Layer* layer() const { return layer_.get(); }

  // Identity and interaction.
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // A name for tests and dumps (the screen's outlet name).
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  bool isExclusiveTouch() const { return exclusiveTouch_; }
  void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }
  bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
  void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }

  // Layout.
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  // Lays out this view now if it was marked, then its subviews.
  void layoutIfNeeded();
  virtual Size sizeThatFits(Size size) const;
  void sizeToFit();

  // Drawing.
  void setNeedsDisplay();
  // Draws the view's own content in its bounds' coordinates; subviews come after.
  virtual void draw(Painter& /*painter*/) {}

  // Touches. hitTest takes a point in this view's coordinates: hidden views,
  // views with interaction off or alpha below 0.01 and points outside the
  // bounds find nothing; otherwise the front-most subview that finds a view,
  // else this view.
  virtual View* hitTest(Point point);
  virtual bool pointInside(Point point) const { return bounds().contains(point); }
  // The default hands the touch to the next responder: the view's controller
  // when it is a controller's root view, then the superview.
  virtual void touchesBegan(const Touch& touch);
  virtual void touchesMoved(const Touch& touch);
  virtual void touchesEnded(const Touch& touch);
  virtual void touchesCancelled(const Touch& touch);
  // A mouse wheel or touchpad at `location` (this view's coordinates) moved
  // by `delta` points; true when the view used it. Scroll views are moved by
  // the application itself.
  virtual bool scrollWheel(Point /*location*/, Point /*delta*/) { return false; }

  GestureRecognizer* addGestureRecognizer(std::unique_ptr<GestureRecognizer> recognizer);
  void removeGestureRecognizer(GestureRecognizer* recognizer);
  const std::vector<std::unique_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

  // First responder (text input focus): only views that take text input can be one.
  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool becomeFirstResponder() { return false; }
  virtual bool resignFirstResponder() { return true; }
  virtual bool isFirstResponder() const { return false; }
  // Resigns the first responder inside this view (itself included); with
  // `force` it resigns even when asked not to. True when none is left.
  bool endEditing(bool force);

  // View animations: the changes made in `changes` apply at once (the model
  // values), and `completion(finished)` runs on the main loop when the
  // animation of every view touched has ended; it hears false when one of them
  // was removed first.
  static void animate(double duration, const std::function<void()>& changes,
                      std::function<void(bool finished)> completion = {}, AnimationOptions options = {});
  static void performWithoutAnimation(const std::function<void()>& changes);

  // Demangled class name ("kit::Button", "PXHomeViewController").
  std::string className() const;
  // Extra "key=value" fields of this view for the tree dump.
  virtual void describe(std::vector<std::string>& /*fields*/) const {}

  uint64_t stackingOrder() const { return order_; }

  // A subview tells its superview that its natural size may have changed (a
  // label's text or font), so a view that sizes it can lay out again.
  virtual void subviewContentSizeDidChange(View* /*subview*/) {}

  // False for a subview that the drawing may leave out because nothing of it
  // can show (a view of many far-off subviews draws only those near its bounds).
  virtual bool mayShowSubview(const View& /*subview*/) const { return true; }

 protected:
  virtual void layoutSubviews() {}
  // Hooks around tree changes.
  virtual void didAddSubview(View* /*subview*/) {}
  virtual void willRemoveSubview(View* /*subview*/) {}
  virtual void didMoveToSuperview() {}
  virtual void didMoveToWindow() {}
  // Called when the bounds size changed.
  virtual void boundsSizeDidChange(Size oldSize);

 private:
  friend class ViewController;
  friend class Layer;
  void insertSubview(std::unique_ptr<View> view, size_t index);
  void notifyMovedToWindow();
  void autoresizeSubviews(Size oldSize);
  void applyGeometryChange(Size oldSize);
  void touchedByAnimation();

  std::unique_ptr<Layer> layer_;
  View* superview_ = nullptr;
  std::vector<std::unique_ptr<View>> subviews_;
  std::vector<std::unique_ptr<GestureRecognizer>> recognizers_;
  ViewController* viewController_ = nullptr;
  uint64_t order_ = 0;
  int tag_ = 0;
  std::string name_;
  unsigned autoresizingMask_ = kAutoresizingNone;
  ContentMode contentMode_ = ContentMode::kScaleToFill;
  bool autoresizesSubviews_ = true;
  bool userInteractionEnabled_ = true;
  bool exclusiveTouch_ = false;
  bool multipleTouchEnabled_ = false;
  bool opaque_ = true;
  bool needsLayout_ = true;
};

// The first ancestor of `view` (itself included when `includeSelf`) of type T.
template <typename T>
T* findAncestor(View* view, bool includeSelf = false) {
  for (View* v = includeSelf ? view : (view ? view->superview() : nullptr); v; v = v->superview()) {
    if (T* t = dynamic_cast<T*>(v)) return t;
  }
  return nullptr;
}

}  // namespace kit
