#include "travel/PXTrackPlan.h"

#include <algorithm>

#include "core/location/PXCoorUtil.h"

namespace {

PXUserLocInfo positionOf(const PXTrackPosInfo& point) {
  return point.pos.value_or(PXUserLocInfo::unstamped());
}

}  // namespace

bool PXTrackPlan::mergeTrackPosPoints(const PXTrackInfo* previous, PXTrackInfo& track,
                                      int64_t lastSeen) {
  std::vector<PXTrackPosInfo> merged =
      previous ? previous->simple_pos_track : std::vector<PXTrackPosInfo>{};
  std::vector<PXTrackPosInfo> all = previous ? previous->pos_track : std::vector<PXTrackPosInfo>{};
  all.insert(all.end(), track.pos_track.begin(), track.pos_track.end());
  bool newImportantEvent = false;
  std::optional<size_t> remembered;  // in merged; only points of this reply
  const size_t count = track.pos_track.size();
  for (size_t i = 0; i < count; ++i) {
    const PXTrackPosInfo& point = track.pos_track[i];
    const PXUserLocInfo pos = positionOf(point);
    if (pos.time > lastSeen && point.file_type != 0) newImportantEvent = true;
    if (remembered && point.event_type == 0 && i + 1 != count) {
      PXTrackPosInfo& kept = merged[*remembered];
      PXUserLocInfo keptPos = positionOf(kept);
      if (PXCoorUtil::isCoordinateSameTo(pos.coordinate(), keptPos.coordinate())) {
        keptPos.leave_time = pos.time;
        keptPos.ele = pos.ele;
        kept.pos = keptPos;
        continue;
      }
    }
    merged.push_back(point);
    remembered = merged.size() - 1;
  }
  track.simple_pos_track = std::move(merged);
  track.pos_track = std::move(all);
  return newImportantEvent;
}

PXTrackPlan PXTrackPlan::make(const PXTrackInfo& track, int64_t lastSeen) {
  PXTrackPlan plan;
  double maxLat = -2147483647, maxLng = -2147483647;
  double minLat = 2147483647, minLng = 2147483647;
  const auto widen = [&](const PXUserBaiduLocInfo& loc) {
    maxLat = std::max(maxLat, loc.lat);
    minLat = std::min(minLat, loc.lat);
    maxLng = std::max(maxLng, loc.lng);
    minLng = std::min(minLng, loc.lng);
  };
  const PXMoveInfo& move = track.move_info;
  if (move.status != 100 && move.to_pos) {
    Pin destination;
    destination.type = 1;
    destination.locInfo = move.to_pos->toUserBaiduLocInfo();
    plan.destination = destination.locInfo.coordinate();
    plan.pins.push_back(destination);
  }

  std::vector<kit::LocationCoordinate2D> seen;
  std::vector<kit::LocationCoordinate2D> fresh;
  for (const PXTrackPosInfo& point : track.pos_track) {
    const PXUserLocInfo pos = positionOf(point);
    const kit::LocationCoordinate2D bd = PXCoorUtil::gcj2bd(pos.coordinate());
    (pos.time <= lastSeen ? seen : fresh).push_back(bd);
  }

  const bool man = move.target_user && move.target_user->is_man();
  const size_t count = track.simple_pos_track.size();
  size_t framed = 0;
  for (size_t i = 0; i < count; ++i) {
    const PXTrackPosInfo& point = track.simple_pos_track[i];
    const PXUserLocInfo pos = positionOf(point);
    Pin pin;
    pin.index = i;
    pin.locInfo = pos.toUserBaiduLocInfo();
    pin.isEvent = point.event_type != 0;
    pin.isLast = i + 1 == count;
    if (pin.isLast) {
      pin.type = man ? 5 : 6;
    } else if (i == 0) {
      pin.type = 0;
    } else if (point.event_type == 100) {
      pin.type = 1;
    } else if (point.event_type == 101) {
      pin.type = 10;
    } else if (pos.time < lastSeen) {
      pin.type = 8;
    } else {
      pin.type = 7;
    }
    // A point without a position says nowhere: framing it would centre the map on (0, 0).
    if (point.pos) {
      widen(pin.locInfo);
      ++framed;
    }
    plan.pins.push_back(pin);
  }

  if (seen.size() >= 2) plan.seenLine = seen;
  if (!seen.empty()) fresh.insert(fresh.begin(), seen.back());
  if (fresh.size() >= 2) plan.newLine = std::move(fresh);
  if (framed > 0) {
    kit::CoordinateRegion region;
    region.center = {(maxLat + minLat) / 2, (maxLng + minLng) / 2};
    region.span.latitudeDelta = maxLat - minLat;
    region.span.longitudeDelta = maxLng - minLng;
    plan.trackRegion = region;
  }
  return plan;
}
