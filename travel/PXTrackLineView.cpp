#include "travel/PXTrackLineView.h"

#include "kit/gui/Painter.h"

void PXTrackLineView::draw(kit::Painter& painter) {
  if (!borderColor) borderColor = kit::Color::gray();
  if (!border2Color) border2Color = borderColor;
  if (points_.size() >= 2) {
    std::vector<kit::Point> line;
    line.reserve(points_.size());
    for (const auto& [vertical, horizontal] : points_) line.push_back({horizontal, vertical});
    painter.strokePolyline(line, *border2Color, borderWidth, kit::LineCap::kRound,
                           kit::LineJoin::kRound);
    painter.strokePolyline(line, *borderColor, borderWidth - 2, kit::LineCap::kRound,
                           kit::LineJoin::kRound);
  }
  if (points_.empty()) return;
  const auto at = [](const TrackPoint& p) { return kit::Point{p.second, p.first}; };
  if (!startLocImage.isNull()) painter.drawImageCentered(startLocImage, at(points_.front()));
  if (!currLocImage.isNull()) painter.drawImageCentered(currLocImage, at(points_.back()));
}
