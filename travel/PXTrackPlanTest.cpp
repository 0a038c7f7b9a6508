#include <gtest/gtest.h>

#include "kit/testing/TestEnvironment.h"
#include "travel/PXTrackPlan.h"

namespace {

// A track point at (lat, lng) in millionths of a degree.
PXTrackPosInfo point(int32_t time, int32_t lat, int32_t lng, int eventType = 0, int fileType = 0,
                     int ele = 50) {
  PXTrackPosInfo p;
  PXUserLocInfo pos = PXUserLocInfo::unstamped();
  pos.time = time;
  pos.lat = lat;
  pos.lng = lng;
  pos.ele = ele;
  pos.loc_name = "p" + std::to_string(time);
  p.pos = pos;
  p.event_type = eventType;
  p.file_type = fileType;
  return p;
}

constexpr int32_t kLat = 31820000;
constexpr int32_t kLng = 117230000;
constexpr int32_t kFar = 1000;  // a thousandth of a degree: about 100 m
constexpr int64_t kLastSeen = 1000;

PXTrackInfo trip(std::vector<PXTrackPosInfo> points, int status = 0, bool man = true) {
  PXTrackInfo track;
  track.pos_track = std::move(points);
  track.move_info.status = status;
  PXUser user;
  user.gender = man ? 1 : 2;
  track.move_info.target_user = user;
  PXUserLocInfo to = PXUserLocInfo::unstamped();
  to.lat = kLat - kFar;
  to.lng = kLng - kFar;
  track.move_info.to_pos = to;
  return track;
}

std::vector<int32_t> keptTimes(const PXTrackInfo& track) {
  std::vector<int32_t> times;
  for (const PXTrackPosInfo& p : track.simple_pos_track) times.push_back(p.pos->time);
  return times;
}

class PXTrackPlanTest : public ::testing::Test {
 protected:
  kit::testing::TestEnvironment env_;
};

TEST_F(PXTrackPlanTest, MergesNearPlainPointsAndTypesThePins) {
  PXTrackInfo track = trip({
      point(900, kLat, kLng),                          // start
      point(950, kLat + kFar, kLng),                   // seen
      point(960, kLat + kFar + 1, kLng, 0, 0, 40),     // near the one before: extends its stay
      point(1000, kLat + 2 * kFar, kLng),              // at the last-seen time
      point(1100, kLat + 3 * kFar, kLng, 101),         // alarm
      point(1200, kLat + 3 * kFar + 1, kLng, 105, 2),  // a voice note next to it keeps its pin
      point(1300, kLat + 3 * kFar + 2, kLng),          // the newest keeps its pin too
  });
  EXPECT_TRUE(PXTrackPlan::mergeTrackPosPoints(nullptr, track, kLastSeen));
  EXPECT_EQ(keptTimes(track), (std::vector<int32_t>{900, 950, 1000, 1100, 1200, 1300}));
  EXPECT_EQ(track.pos_track.size(), 7u);
  EXPECT_EQ(track.simple_pos_track[1].pos->leave_time, 960);
  EXPECT_EQ(track.simple_pos_track[1].pos->ele, 40);

  const PXTrackPlan plan = PXTrackPlan::make(track, kLastSeen);
  std::vector<uint64_t> types;
  std::vector<bool> events;
  for (const PXTrackPlan::Pin& pin : plan.pins) {
    types.push_back(pin.type);
    events.push_back(pin.isEvent);
  }
  // The destination first, then start, seen, at-last-seen (new pin), alarm, voice, the user.
  EXPECT_EQ(types, (std::vector<uint64_t>{1, 0, 8, 7, 10, 7, 5}));
  EXPECT_EQ(events, (std::vector<bool>{false, false, false, false, true, true, false}));
  EXPECT_TRUE(plan.pins.back().isLast);
  // Points up to the last-seen time are seen; the new line starts at the last seen point.
  EXPECT_EQ(plan.seenLine.size(), 4u);
  ASSERT_EQ(plan.newLine.size(), 4u);
  EXPECT_EQ(plan.newLine.front().latitude, plan.seenLine.back().latitude);
  // The walked track's extent leaves the destination out: three thousandths
  // of latitude from the start to the newest point, due north.
  ASSERT_TRUE(plan.trackRegion);
  EXPECT_NEAR(plan.trackRegion->span.latitudeDelta, 0.003, 0.00001);
  EXPECT_NEAR(plan.trackRegion->span.longitudeDelta, 0, 0.00001);
  ASSERT_TRUE(plan.destination);
  EXPECT_EQ(*plan.destination, plan.pins.front().locInfo.coordinate());
}

TEST_F(PXTrackPlanTest, AReplyIsJoinedToWhatWasHeldWithoutMergingAcrossReplies) {
  PXTrackInfo first = trip({point(900, kLat, kLng), point(950, kLat + kFar, kLng)});
  PXTrackPlan::mergeTrackPosPoints(nullptr, first, 0);
  // The next reply starts right next to the newest held point: it still gets a pin.
  PXTrackInfo second = trip({point(960, kLat + kFar + 1, kLng), point(970, kLat + kFar + 2, kLng),
                             point(980, kLat + kFar + 3, kLng)});
  PXTrackPlan::mergeTrackPosPoints(&first, second, 0);
  EXPECT_EQ(keptTimes(second), (std::vector<int32_t>{900, 950, 960, 980}));
  EXPECT_EQ(second.pos_track.size(), 5u);
  EXPECT_EQ(second.simple_pos_track[2].pos->leave_time, 970);
}

TEST_F(PXTrackPlanTest, EdgeCases) {
  // Never looked at: the whole route is new and any attachment sets the flag.
  PXTrackInfo fresh = trip({point(900, kLat, kLng, 0, 4), point(950, kLat + kFar, kLng)}, 0, false);
  EXPECT_TRUE(PXTrackPlan::mergeTrackPosPoints(nullptr, fresh, 0));
  PXTrackPlan plan = PXTrackPlan::make(fresh, 0);
  EXPECT_TRUE(plan.seenLine.empty());
  EXPECT_EQ(plan.newLine.size(), 2u);
  EXPECT_EQ(plan.pins.back().type, 6u);  // a woman's pin

  // A single point: no line, the user's pin; a trip over with status 100 has
  // no destination pin, 110 has.
  for (int status : {100, 110}) {
    SCOPED_TRACE(status);
    PXTrackInfo single = trip({point(900, kLat, kLng)}, status);
    PXTrackPlan::mergeTrackPosPoints(nullptr, single, 2000);
    plan = PXTrackPlan::make(single, 2000);
    EXPECT_TRUE(plan.seenLine.empty());
    EXPECT_TRUE(plan.newLine.empty());
    ASSERT_EQ(plan.pins.size(), status == 100 ? 1u : 2u);
    EXPECT_EQ(plan.pins.back().type, 5u);
  }

  // Nothing kept, or nothing with a position: no region.
  PXTrackInfo empty = trip({});
  PXTrackPlan::mergeTrackPosPoints(nullptr, empty, 0);
  EXPECT_FALSE(PXTrackPlan::make(empty, 0).trackRegion);
  PXTrackInfo bare = trip({PXTrackPosInfo(), PXTrackPosInfo()});
  PXTrackPlan::mergeTrackPosPoints(nullptr, bare, 0);
  EXPECT_FALSE(PXTrackPlan::make(bare, 0).trackRegion);
  // A point without a position among others keeps its pin but is not framed:
  // the map stays on the points that have one, not on (0, 0).
  PXTrackInfo mixed = trip({point(900, kLat, kLng), PXTrackPosInfo(), point(950, kLat + kFar, kLng)});
  PXTrackPlan::mergeTrackPosPoints(nullptr, mixed, 0);
  plan = PXTrackPlan::make(mixed, 0);
  EXPECT_EQ(plan.pins.size(), 4u);  // the destination and three points
  ASSERT_TRUE(plan.trackRegion);
  PXTrackInfo alone = trip({point(900, kLat, kLng), point(950, kLat + kFar, kLng)});
  PXTrackPlan::mergeTrackPosPoints(nullptr, alone, 0);
  const std::optional<kit::CoordinateRegion> expected = PXTrackPlan::make(alone, 0).trackRegion;
  ASSERT_TRUE(expected);
  EXPECT_DOUBLE_EQ(plan.trackRegion->center.latitude, expected->center.latitude);
  EXPECT_DOUBLE_EQ(plan.trackRegion->center.longitude, expected->center.longitude);
  EXPECT_DOUBLE_EQ(plan.trackRegion->span.latitudeDelta, expected->span.latitudeDelta);
}

}  // namespace
