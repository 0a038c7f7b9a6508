#include "travel/PXMoveInfo.h"

#include <gtest/gtest.h>

#include "kit/testing/TestEnvironment.h"

// The test presets pin TZ to Asia/Shanghai (UTC+8).

namespace {

class PXMoveInfoTest : public ::testing::Test {
 protected:
  void setNow(int64_t seconds) {
    env_.clock().setWallTime(kit::Time::fromSecondsSince1970(static_cast<double>(seconds)));
  }
  kit::testing::TestEnvironment env_;
};

TEST_F(PXMoveInfoTest, ReadsARepliedTripWithItsDefaults) {
  std::optional<PXMoveInfo> bare = PXMoveInfo::fromValue<PXMoveInfo>(kit::Value{{"move_id", "9"}});
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->move_type, 1);
  EXPECT_EQ(bare->status_desc, "");
  EXPECT_FALSE(bare->to_pos);
  EXPECT_FALSE(bare->target_user);

  std::optional<PXTrackInfo> track = PXTrackInfo::fromValue<PXTrackInfo>(kit::Value{
      {"move_info",
       kit::Value{{"move_id", "12"},
                  {"move_type", 2},
                  {"start_time", int64_t{5'000'000'000}},
                  {"status", 110},
                  {"alarm_status", 3},
                  {"target_user", kit::Value{{"uid", "L7"}, {"user_name", "王"}}},
                  {"to_pos", kit::Value{{"lat", 31820000}, {"lng", 117220000}, {"loc_name", "天鹅湖"}}}}},
      {"pos_track", kit::Value(kit::Value::Array{kit::Value{{"event_type", 3}, {"file_type", 2}, {"file_id", "f1"}},
                                                 kit::Value("not a point")})},
      {"simple_pos_track", kit::Value(kit::Value::Array{kit::Value{{"event_type", 1}}})},
  });
  ASSERT_TRUE(track);
  const PXMoveInfo& move = track->move_info;
  EXPECT_EQ(move.move_id, "12");
  EXPECT_EQ(move.move_type, 2);
  EXPECT_EQ(move.start_time, 5'000'000'000);  // past 2038, kept whole
  EXPECT_TRUE(move.isOver());
  EXPECT_TRUE(move.isAlarm());
  ASSERT_TRUE(move.target_user);
  EXPECT_EQ(move.target_user->user_id, "L7");
  ASSERT_TRUE(move.to_pos);
  EXPECT_EQ(move.to_pos->lat, 31820000);
  EXPECT_EQ(move.to_pos->loc_name, "天鹅湖");
  EXPECT_EQ(move.to_pos->time, 0);  // a position read from a reply is not stamped
  ASSERT_EQ(track->pos_track.size(), 1U);
  EXPECT_EQ(track->pos_track[0].file_id, "f1");
  EXPECT_EQ(track->pos_track[0].file_type, 2);
  EXPECT_TRUE(track->simple_pos_track.empty());  // filled on the phone only
}

TEST_F(PXMoveInfoTest, OverAndAlarmFollowTheStatuses) {
  struct Case {
    int32_t status;
    bool over;
  };
  for (const Case& c : {Case{100, true}, Case{110, true}, Case{0, false}, Case{-1, false}, Case{-100, false},
                        Case{101, false}}) {
    PXMoveInfo move;
    move.status = c.status;
    EXPECT_EQ(move.isOver(), c.over) << c.status;
  }
  PXMoveInfo move;
  EXPECT_FALSE(move.isAlarm());
  move.alarm_status = -1;
  EXPECT_TRUE(move.isAlarm());
}

TEST_F(PXMoveInfoTest, TimeTextsUseWholeDaysSince1970) {
  struct Case {
    const char* what;
    int64_t now, start, arrive;
    const char* startHr;
    const char* startDate;
    const char* arriveHr;
  };
  const Case cases[] = {
      // 07:50 and 08:00 on the same local day, but the day of 86400 s changed between them.
      {"utc day changed", 1781136000, 1781135400, 1781136000, "06/11 07:50", "2026/06/11", "08:00"},
      // 23:00 and 01:00 on two local days, one day of 86400 s.
      {"utc day same", 1781110800, 1781103600, 1781110800, "23:00", "", "01:00"},
      {"december seen in january", 1767232800, 1767193200, 1767232800, "2025/12/31 23:00", "2025/12/31", "10:00"},
      {"past arrival on the start's day", 1781082000, 1781056800, 1781070000, "10:00", "", "13:40"},
      {"past arrival on another day", 1781082000, 1780970400, 1781070000, "06/09 10:00", "2026/06/09",
       "06/10 13:40"},
      {"future arrival on another day", 1781082000, 1781056800, 1781233200, "10:00", "", "11:00"},
  };
  for (const Case& c : cases) {
    setNow(c.now);
    PXMoveInfo move;
    move.start_time = c.start;
    move.arrive_time = c.arrive;
    EXPECT_EQ(move.start_time_hr(), c.startHr) << c.what;
    EXPECT_EQ(move.start_time_date(), c.startDate) << c.what;
    EXPECT_EQ(move.arrive_time_hr(), c.arriveHr) << c.what;
  }
}

}  // namespace
