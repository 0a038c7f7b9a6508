#pragma once

#include <memory>
#include <optional>

#include "core/location/PXUserBaiduLocInfo.h"
#include "travel/PXRouteAnnotation.h"

// Where a trip screen's trip goes from and to, and the destination's pin. The
// screen owns it and hands it to its parts: the destination picker fills it
// while choosing, the track map from the running trip, and the trip runner
// reads it to start the trip. Main thread only.
struct PXMoveTripPlaces {
  // While choosing, the screen's own position fix; while running, the
  // track's first point.
  std::optional<PXUserBaiduLocInfo> start;
  // The confirmed destination; none while only a proposed point is shown.
  std::optional<PXUserBaiduLocInfo> end;
  // The destination's pin, proposed or confirmed.
  std::shared_ptr<PXRouteAnnotation> endAnnotation;
};
