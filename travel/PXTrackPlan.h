#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/location/PXUserBaiduLocInfo.h"
#include "kit/services/LocationCoordinate2D.h"
#include "kit/services/MapView.h"
#include "travel/PXMoveInfo.h"

// What the track screen draws for a trip, worked out apart from the screen so
// that any reply can be checked without a map: the joining of a reply's new
// points to the track already held, and the pins, lines and region. Pure.
struct PXTrackPlan {
  // A pin of a kept point (index into simple_pos_track), or the destination.
  struct Pin {
    std::optional<size_t> index;  // none for the destination
    uint64_t type = 0;
    PXUserBaiduLocInfo locInfo;
    bool isEvent = false;
    bool isLast = false;
  };

  // Pins in the order they are added: the destination (when drawn) first.
  std::vector<Pin> pins;
  // The route, BD-09: the part seen before and the new part (which starts at
  // the last seen point when there is one). Shorter than 2: no line.
  std::vector<kit::LocationCoordinate2D> seenLine;
  std::vector<kit::LocationCoordinate2D> newLine;
  // The extent of the kept points' pins (the walked track and the user's
  // newest position) around its centre, without the destination and points
  // without a position; none without such points. A single spot has no span: the screen sets the least one.
  std::optional<kit::CoordinateRegion> trackRegion;
  // The destination pin's place, when it is drawn.
  std::optional<kit::LocationCoordinate2D> destination;

  // Appends `track`'s points (the reply's new ones) to what `previous` held
  // and keeps a pin only for points that moved away from the last kept one:
  // a plain point within 20 map units of it extends its stay (leave time and
  // battery) instead. A reply's first and last points always keep theirs.
  // True when a point newer than `lastSeen` carries an attachment.
  static bool mergeTrackPosPoints(const PXTrackInfo* previous, PXTrackInfo& track,
                                  int64_t lastSeen);

  // Pins, lines and region of a merged track. Points up to `lastSeen` lie on
  // the seen line; a kept point older than it gets the seen-point pin.
  static PXTrackPlan make(const PXTrackInfo& track, int64_t lastSeen);
};
