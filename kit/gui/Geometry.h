#pragma once

#include <cmath>
#include <optional>
#include <string>

namespace kit {

// Points, sizes and rectangles in points (double precision), origin at the
// top left, y growing downwards.
struct Point {
  double x = 0;
  double y = 0;

  friend bool operator==(const Point&, const Point&) = default;
  Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
  Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
};

struct Size {
  double width = 0;
  double height = 0;

  friend bool operator==(const Size&, const Size&) = default;
  bool isEmpty() const { return width <= 0 || height <= 0; }
};

// Insets as (top, left, bottom, right).
struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;

  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  Rect() = default;
  Rect(double x_, double y_, double w, double h) : x(x_), y(y_), width(w), height(h) {}
  Rect(Point origin, Size size) : x(origin.x), y(origin.y), width(size.width), height(size.height) {}

  friend bool operator==(const Rect&, const Rect&) = default;

  Point origin() const { return {x, y}; }
  Size size() const { return {width, height}; }
  double minX() const { return x; }
  double minY() const { return y; }
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  double midX() const { return x + width / 2; }
  double midY() const { return y + height / 2; }
  Point center() const { return {midX(), midY()}; }
  bool isEmpty() const { return width <= 0 || height <= 0; }

  // Half-open on the far edges, as the platform's hit test is.
  bool contains(const Point& p) const { return p.x >= x && p.y >= y && p.x < maxX() && p.y < maxY(); }
  bool intersects(const Rect& o) const;
  Rect intersection(const Rect& o) const;  // empty (all zero) when they do not meet
  Rect united(const Rect& o) const;
  Rect inset(const EdgeInsets& insets) const;
  Rect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
  Rect offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }
  Rect integral() const;  // smallest whole-number rectangle holding this one
};

// A 2-D affine transform [a b 0; c d 0; tx ty 1] applied as x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  friend bool operator==(const AffineTransform&, const AffineTransform&) = default;

  static AffineTransform identity() { return {}; }
  static AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
  static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static AffineTransform rotation(double radians);

  bool isIdentity() const { return *this == AffineTransform{}; }
  // this, then `then`.
  AffineTransform concat(const AffineTransform& then) const;
  AffineTransform translated(double dx, double dy) const { return translation(dx, dy).concat(*this); }
  AffineTransform scaled(double sx, double sy) const { return AffineTransform::scale(sx, sy).concat(*this); }
  AffineTransform rotated(double radians) const { return rotation(radians).concat(*this); }
  std::optional<AffineTransform> inverted() const;

  Point apply(const Point& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Rect apply(const Rect& r) const;  // bounding box of the transformed corners
};

std::string toString(const Point& p);
std::string toString(const Size& s);
std::string toString(const Rect& r);

}  // namespace kit
