#include "kit/gui/Geometry.h"

#include <algorithm>
#include <cstdio>

namespace kit {

bool Rect::intersects(const Rect& o) const {
  return !isEmpty() && !o.isEmpty() && x < o.maxX() && o.x < maxX() && y < o.maxY() && o.y < maxY();
}

Rect Rect::intersection(const Rect& o) const {
  if (!intersects(o)) return {};
  const double x0 = std::max(x, o.x);
  const double y0 = std::max(y, o.y);
  return {x0, y0, std::min(maxX(), o.maxX()) - x0, std::min(maxY(), o.maxY()) - y0};
}

Rect Rect::united(const Rect& o) const {
  if (isEmpty()) return o;
  if (o.isEmpty()) return *this;
  const double x0 = std::min(x, o.x);
  const double y0 = std::min(y, o.y);
  return {x0, y0, std::max(maxX(), o.maxX()) - x0, std::max(maxY(), o.maxY()) - y0};
}

Rect Rect::inset(const EdgeInsets& i) const {
  return {x + i.left, y + i.top, width - i.left - i.right, height - i.top - i.bottom};
}

Rect Rect::integral() const {
  const double x0 = std::floor(x);
  const double y0 = std::floor(y);
  return {x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0};
}

AffineTransform AffineTransform::rotation(double radians) {
  const double cs = std::cos(radians);
  const double sn = std::sin(radians);
  return {cs, sn, -sn, cs, 0, 0};
}

AffineTransform AffineTransform::concat(const AffineTransform& t) const {
  return {a * t.a + b * t.c,          a * t.b + b * t.d,          c * t.a + d * t.c,
          c * t.b + d * t.d,          tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

std::optional<AffineTransform> AffineTransform::inverted() const {
  const double det = a * d - b * c;
  if (det == 0) return std::nullopt;
  return AffineTransform{d / det,  -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

Rect AffineTransform::apply(const Rect& r) const {
  const Point p[4] = {apply(Point{r.x, r.y}), apply(Point{r.maxX(), r.y}), apply(Point{r.x, r.maxY()}),
                      apply(Point{r.maxX(), r.maxY()})};
  double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const Point& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

namespace {
std::string number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v == 0 ? 0.0 : v);
  return buffer;
}
}  // namespace

std::string toString(const Point& p) { return "(" + number(p.x) + "," + number(p.y) + ")"; }
std::string toString(const Size& s) { return number(s.width) + "x" + number(s.height); }
std::string toString(const Rect& r) {
  return "(" + number(r.x) + "," + number(r.y) + "," + number(r.width) + "," + number(r.height) + ")";
}

}  // namespace kit
