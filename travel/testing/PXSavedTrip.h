#pragma once

#include <cstdint>
#include <vector>

#include "core/location/PXUserLocInfo.h"
#include "core/move/PXMoveContext.h"
#include "kit/base/AppContext.h"
#include "kit/base/Time.h"

namespace px_testing {

// Saves a running trip for the trip context to restore when it is first
// made: id 77 of `type` to 大蜀山 (GCJ-02 31.90, 117.30), started 1000 s
// ago and due `left` seconds from now, with `track` (GCJ-02 degrees) of
// which `drawn` points were drawn before.
inline void saveRunningTrip(int type, int64_t left, const std::vector<kit::LocationCoordinate2D>& track = {},
                            int drawn = 0) {
  kit::Value::Array locs;
  for (const auto& point : track) locs.push_back(PXUserLocInfo::create(point).toDictionary());
  PXUserLocInfo to = PXUserLocInfo::create({31.90, 117.30});
  to.loc_name = "大蜀山";
  const int64_t now = kit::Time::now().wholeSecondsSince1970();
  kit::Value saved = kit::Value::dictionary();
  saved.set("move_id", 77);
  saved.set("type", type);
  saved.set("to_pos", to.toDictionary());
  saved.set("start_time", now - 1000);
  saved.set("expect", 1000 + left);
  saved.set("latest_expect", 1000 + left);
  saved.set("move_locs", kit::Value(locs));
  saved.set("drawed_locs_count", drawn);
  kit::AppContext::current().userDefaults().setObject(PXMoveContext::kDefaultsKey, saved);
}

}  // namespace px_testing
