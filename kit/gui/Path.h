#pragma once

#include <vector>

#include "kit/gui/Geometry.h"

typedef struct _cairo cairo_t;

namespace kit {

enum class LineCap { kButt, kRound, kSquare };
enum class LineJoin { kMiter, kRound, kBevel };

// A vector path in points: sub-paths of lines, cubic curves and arcs.
class Path {
 public:
  static Path rect(Rect r);
  static Path roundedRect(Rect r, double radius);
  static Path ellipse(Rect r);
  // A circle arc about `center` from `startAngle` to `endAngle` (radians, clockwise on screen).
  static Path arc(Point center, double radius, double startAngle, double endAngle, bool clockwise = true);

  Path& moveTo(Point p);
  Path& lineTo(Point p);
  Path& curveTo(Point control1, Point control2, Point end);
  Path& close();
  Path& addRect(Rect r);
  Path& addRoundedRect(Rect r, double radius);
  Path& addEllipse(Rect r);
  Path& addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise = true);

  bool isEmpty() const { return elements_.empty(); }
  Rect boundingBox() const;  // of the points, control points included
  // Replays the path on a cairo context (after cairo_new_path).
  void apply(cairo_t* cr) const;

  friend bool operator==(const Path&, const Path&) = default;

 private:
  struct Element {
    enum Kind { kMove, kLine, kCurve, kArc, kClose } kind;
    Point p[3];
    double radius = 0, start = 0, end = 0;
    bool clockwise = true;
    friend bool operator==(const Element&, const Element&) = default;
  };
  std::vector<Element> elements_;
};

}  // namespace kit
