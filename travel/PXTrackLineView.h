#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "kit/gui/Color.h"
#include "kit/gui/Image.h"
#include "kit/gui/View.h"

// The small drawing of one trip's track in a trip row: a thick line with a
// one-point outline on each side, the start picture on its first point and
// the current-position picture on its last. The row computes the points (in
// this view's coordinates) and the look. Main thread only.
class PXTrackLineView : public kit::View {
 public:
  // Each pair is the vertical position first, then the horizontal one.
  using TrackPoint = std::pair<double, double>;

  PXTrackLineView() = default;
  explicit PXTrackLineView(const kit::Rect& frame) : kit::View(frame) {}

  const std::vector<TrackPoint>& points() const { return points_; }
  void setPoints(std::vector<TrackPoint> points) { points_ = std::move(points); }
  size_t pointSize() const { return points_.size(); }

  kit::Image startLocImage;
  kit::Image endLocImage;  // held for the row; not drawn
  kit::Image currLocImage;
  // Inner colour (grey when unset) and outer colour (the inner one when unset).
  std::optional<kit::Color> borderColor;
  std::optional<kit::Color> border2Color;
  double borderWidth = 0;

  void draw(kit::Painter& painter) override;

 private:
  std::vector<TrackPoint> points_;
};
