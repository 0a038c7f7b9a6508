// Track replies: any body read as the answer to a trip's track request (an
// envelope's "data", or the body itself) makes a track or nothing; joining
// it to a held track and working out the pins, lines and region never
// crashes, keeps every pin on a kept point and gives a finite region.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "kit/base/Json.h"
#include "kit/testing/TestEnvironment.h"
#include "travel/PXMoveInfo.h"
#include "travel/PXTrackPlan.h"

namespace {

void check(const PXTrackInfo& track, int64_t lastSeen) {
  const PXTrackPlan plan = PXTrackPlan::make(track, lastSeen);
  size_t kept = 0;
  for (const PXTrackPlan::Pin& pin : plan.pins) {
    if (!pin.index) continue;
    if (*pin.index >= track.simple_pos_track.size()) std::abort();
    ++kept;
  }
  if (kept != track.simple_pos_track.size()) std::abort();
  if (plan.trackRegion) {
    const kit::CoordinateRegion& r = *plan.trackRegion;
    for (double v :
         {r.center.latitude, r.center.longitude, r.span.latitudeDelta, r.span.longitudeDelta}) {
      if (!std::isfinite(v)) std::abort();
    }
    if (r.span.latitudeDelta < 0 || r.span.longitudeDelta < 0) std::abort();
  }
  if (plan.seenLine.size() == 1 || plan.newLine.size() == 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Positions read the clock: a context for the whole run.
  static kit::testing::TestEnvironment* environment = new kit::testing::TestEnvironment();
  (void)environment;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<kit::Value> body = kit::Json::parse(text);
  if (!body) return 0;
  const kit::Value& reply = (*body)["data"].isDictionary() ? (*body)["data"] : *body;
  std::optional<PXTrackInfo> first = PXJSONModel::fromValue<PXTrackInfo>(reply);
  if (!first) return 0;
  const int64_t lastSeen = first->move_info.start_time;
  PXTrackInfo held = *first;
  PXTrackPlan::mergeTrackPosPoints(nullptr, held, lastSeen);
  if (held.pos_track.size() != first->pos_track.size()) std::abort();
  if (held.simple_pos_track.size() > held.pos_track.size()) std::abort();
  check(held, lastSeen);
  // The same reply again, joined to what is held.
  PXTrackInfo next = *first;
  PXTrackPlan::mergeTrackPosPoints(&held, next, lastSeen);
  if (next.pos_track.size() != 2 * first->pos_track.size()) std::abort();
  check(next, lastSeen);
  return 0;
}
