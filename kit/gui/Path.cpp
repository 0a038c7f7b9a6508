#include "kit/gui/Path.h"

#include <cairo.h>

#include <algorithm>
#include <numbers>

namespace kit {

Path Path::rect(Rect r) { return Path().addRect(r); }
Path Path::roundedRect(Rect r, double radius) { return Path().addRoundedRect(r, radius); }
Path Path::ellipse(Rect r) { return Path().addEllipse(r); }
Path Path::arc(Point c, double radius, double a0, double a1, bool clockwise) {
  return Path().addArc(c, radius, a0, a1, clockwise);
}

Path& Path::moveTo(Point p) {
  elements_.push_back({Element::kMove, {p}});
  return *this;
}
Path& Path::lineTo(Point p) {
  elements_.push_back({Element::kLine, {p}});
  return *this;
}
Path& Path::curveTo(Point c1, Point c2, Point end) {
  elements_.push_back({Element::kCurve, {c1, c2, end}});
  return *this;
}
Path& Path::close() {
  elements_.push_back({Element::kClose, {}});
  return *this;
}
Path& Path::addRect(Rect r) {
  return moveTo({r.x, r.y}).lineTo({r.maxX(), r.y}).lineTo({r.maxX(), r.maxY()}).lineTo({r.x, r.maxY()}).close();
}
Path& Path::addRoundedRect(Rect r, double radius) {
  // A rectangle of negative size has no room for corners.
  radius = std::clamp(radius, 0.0, std::max(0.0, std::min(r.width, r.height) / 2));
  if (radius <= 0) return addRect(r);
  constexpr double kHalfPi = std::numbers::pi / 2;
  moveTo({r.x + radius, r.y});
  addArc({r.maxX() - radius, r.y + radius}, radius, -kHalfPi, 0);
  addArc({r.maxX() - radius, r.maxY() - radius}, radius, 0, kHalfPi);
  addArc({r.x + radius, r.maxY() - radius}, radius, kHalfPi, 2 * kHalfPi);
  addArc({r.x + radius, r.y + radius}, radius, 2 * kHalfPi, 3 * kHalfPi);
  return close();
}
Path& Path::addEllipse(Rect r) {
  // Four cubic quarter arcs (kappa), so the path scales into an ellipse.
  constexpr double k = 0.5522847498;
  const double cx = r.midX(), cy = r.midY(), rx = r.width / 2, ry = r.height / 2;
  moveTo({cx + rx, cy});
  curveTo({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
  curveTo({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
  curveTo({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
  curveTo({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
  return close();
}
Path& Path::addArc(Point c, double radius, double a0, double a1, bool clockwise) {
  Element e{Element::kArc, {c}};
  e.radius = radius;
  e.start = a0;
  e.end = a1;
  e.clockwise = clockwise;
  elements_.push_back(e);
  return *this;
}

Rect Path::boundingBox() const {
  bool first = true;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  auto add = [&](Point p) {
    if (first) {
      x0 = x1 = p.x;
      y0 = y1 = p.y;
      first = false;
    }
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  };
  for (const Element& e : elements_) {
    switch (e.kind) {
      case Element::kMove:
      case Element::kLine: add(e.p[0]); break;
      case Element::kCurve: add(e.p[0]); add(e.p[1]); add(e.p[2]); break;
      case Element::kArc:
        add({e.p[0].x - e.radius, e.p[0].y - e.radius});
        add({e.p[0].x + e.radius, e.p[0].y + e.radius});
        break;
      case Element::kClose: break;
    }
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

void Path::apply(cairo_t* cr) const {
  for (const Element& e : elements_) {
    switch (e.kind) {
      case Element::kMove: cairo_move_to(cr, e.p[0].x, e.p[0].y); break;
      case Element::kLine: cairo_line_to(cr, e.p[0].x, e.p[0].y); break;
      case Element::kCurve:
        cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
        break;
      case Element::kArc:
        if (e.clockwise) {
          cairo_arc(cr, e.p[0].x, e.p[0].y, e.radius, e.start, e.end);
        } else {
          cairo_arc_negative(cr, e.p[0].x, e.p[0].y, e.radius, e.start, e.end);
        }
        break;
      case Element::kClose: cairo_close_path(cr); break;
    }
  }
}

}  // namespace kit
