#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/location/PXUserBaiduLocInfo.h"
#include "kit/gui/Color.h"
#include "kit/services/MapView.h"
#include "travel/PXMoveInfo.h"

// The pin of every point on the trip maps (start, destination, the user, track
// points, events, alarms). It makes its own view, with a picture chosen by its
// type and, for a selected track or alarm point, a pulsing circle.
class PXRouteAnnotation : public kit::PointAnnotation {
 public:
  // Tags of the pin view's subviews.
  static constexpr int kTextCircleTag = 7001;
  static constexpr int kLabelTag = 7002;
  // The key of the pulsing circle's animation.
  static constexpr const char* kExpandAnimationKey = "gourpTrans";
  // Types 0 … 12; 13 and above make no view.
  static constexpr uint64_t kTypeCount = 13;

  std::optional<PXTrackPosInfo> info;  // the track point shown, on the track screen
  PXUserBaiduLocInfo locInfo;
  uint64_t type = 0;
  std::string text;  // written on the pin (the user's short name on "me" pins)
  bool selected = false;

  // A view for this pin, reused from the map when it has one with the same
  // identifier; null for a type of 13 or more.
  std::unique_ptr<kit::AnnotationView> getAnnotationView(kit::MapView& map);
  // Adds a circle as wide as the view that grows from 1.1 to 1.8 times while
  // it fades out, every 2 s without end.
  static void addExpandCircle(kit::AnnotationView& view, kit::Color color);
};

// A trip line drawn with a border: in the stroke colour at the line width,
// then in the fill colour 2 points thinner.
class PXPolylineView : public kit::OverlayPathView {
 public:
  explicit PXPolylineView(std::shared_ptr<kit::Polyline> polyline);
  const std::shared_ptr<kit::Polyline>& polyline() const { return polyline_; }

 protected:
  void renderPoints(const std::vector<std::vector<kit::Point>>& runs, kit::Painter& painter) override;

 private:
  std::shared_ptr<kit::Polyline> polyline_;
};
