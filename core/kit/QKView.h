#pragma once

#include <functional>
#include <string>

#include "kit/gui/Image.h"
#include "kit/gui/View.h"

// Short geometry accessors of every view, read from and written to its frame
// or centre at the moment of the call, and view-tree utilities.
//
//   QKView::setTop(*label, QKView::bottom(*title) + 10);
struct QKView {
  static double left(const kit::View& v) { return v.frame().x; }
  static double top(const kit::View& v) { return v.frame().y; }
  static double right(const kit::View& v) { return v.frame().maxX(); }
  static double bottom(const kit::View& v) { return v.frame().maxY(); }
  static double width(const kit::View& v) { return v.frame().width; }
  static double height(const kit::View& v) { return v.frame().height; }
  static double centerX(const kit::View& v) { return v.center().x; }
  static double centerY(const kit::View& v) { return v.center().y; }
  static kit::Point origin(const kit::View& v) { return v.frame().origin(); }
  static kit::Size size(const kit::View& v) { return v.frame().size(); }
  static void setLeft(kit::View& v, double x);
  static void setTop(kit::View& v, double y);
  static void setRight(kit::View& v, double right);
  static void setBottom(kit::View& v, double bottom);
  static void setWidth(kit::View& v, double width);
  static void setHeight(kit::View& v, double height);
  static void setCenterX(kit::View& v, double x);
  static void setCenterY(kit::View& v, double y);
  static void setOrigin(kit::View& v, kit::Point origin);
  static void setSize(kit::View& v, kit::Size size);

  // Sums of left (top) of the view and every superview up to the root; 0 for no view.
  static double screenX(const kit::View* v);
  static double screenY(const kit::View* v);
  // The same, less the content offset of every scroll view on the way (the view included).
  static double screenViewX(const kit::View* v);
  static double screenViewY(const kit::View* v);
  static kit::Rect screenFrame(const kit::View& v);
  // Height and width exchanged in landscape.
  static double orientationWidth(const kit::View& v);
  static double orientationHeight(const kit::View& v);

  // The view itself when of class T, else the first match depth first.
  template <typename T>
  static T* qk_descendantOrSelfWithClass(kit::View* v) {
    if (!v) return nullptr;
    if (T* t = dynamic_cast<T*>(v)) return t;
    for (const auto& child : v->subviews()) {
      if (T* t = qk_descendantOrSelfWithClass<T>(child.get())) return t;
    }
    return nullptr;
  }
  template <typename T>
  static T* qk_ancestorOrSelfWithClass(kit::View* v) {
    return kit::findAncestor<T>(v, /*includeSelf=*/true);
  }
  // The first view below `v` whose class name is exactly `className` (no subclasses).
  static kit::View* qk_subviewWithClassname(kit::View* v, const std::string& className);
  static void qk_removeAllSubviews(kit::View& v);
  // Sums of left and top up to (not including) `ancestor`, or to the root.
  static kit::Point qk_offsetFromView(const kit::View& v, const kit::View* ancestor);
  // Moves `view` into `receiver` keeping its place on screen.
  static void qk_addSubviewAndPreservePosition(kit::View& receiver, kit::View* view);

  // One tap (long-press) recognizer per view; each call replaces the block.
  static void qk_setTapActionWithBlock(kit::View& v, std::function<void()> block);
  static void qk_setLongPressActionWithBlock(kit::View& v, std::function<void()> block);

  static kit::Image qk_snapshotImage(const kit::View& v);
  static void qk_setRoundedCornersWithRadius(kit::View& v, double radius, double width,
                                             std::optional<kit::Color> color);
  static void qk_addShadowWithColor(kit::View& v, std::optional<kit::Color> color, float alpha, double radius,
                                    kit::Size offset);
  static void qk_updateShadowPathToBounds(kit::View& v, kit::Rect bounds, double duration);
  static void qk_performAnimatedBlock(const std::function<void()>& block, double duration);
  static void qk_setAlpha(kit::View& v, float alpha, double duration);
  // `angle` in half turns (1.0 is 180 degrees).
  static void qk_rotateToAngle(kit::View& v, double angle, double duration);
  static void qk_moveToPoint(kit::View& v, kit::Point point, double duration);
  static void qk_spinWithVelocity(kit::View& v, double duration, double repeatCount);
};
