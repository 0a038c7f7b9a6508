// The guardian's road: from the home's safe-travel button to a friend's trip
// and its track, and a trip message opening the track screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "e2e/TollanEndToEndFixture.h"
#include "travel/PXMoveHomeViewController.h"
#include "travel/PXTrackViewController.h"

namespace tollan_e2e {
namespace {

using namespace std::chrono_literals;

kit::Value trip(int moveId) {
  const int64_t now = kit::Time::now().wholeSecondsSince1970();
  const kit::Value pos{
      {"time", now - 60}, {"lat", 31820000}, {"lng", 117230000}, {"loc_name", "长江路"}};
  return kit::Value{
      {"move_info", kit::Value{{"move_id", std::to_string(moveId)},
                               {"start_time", now - 600},
                               {"arrive_time", now + 600},
                               {"from_pos", pos},
                               {"to_pos", pos},
                               {"target_user", kit::Value{{"user_id", "7"}, {"gender", 1}}}}},
      {"pos_track", kit::Value::Array{kit::Value{{"pos", pos}}}}};
}

TEST_F(TollanEndToEndTest, FromTheHomeButtonToAFriendsTrack) {
  server_.reply(
      "tracks",
      Reply::envelope(0, "", {{"moves", kit::Value::Array{trip(201)}}, {"has_more", false}}));
  server_.reply("move/201/locs", Reply::envelope(0, "", trip(201)));
  seedSignedInUser();
  launch();
  ASSERT_NE(homeScreen(), nullptr);
  homeScreen()->menuListButtonClicked(106);
  settle();
  auto* home = topOfHomeAs<PXMoveHomeViewController>();
  ASSERT_NE(home, nullptr);

  home->moveButtonClick(PXMoveHomeViewController::kTrackTag);
  settle();
  auto* track = openFirstListedTrack();
  ASSERT_NE(track, nullptr);
  ASSERT_TRUE(runUntilWithTime([&] { return track->lastTrackPOSTime() > 0; }));
  EXPECT_EQ(server_.lastRequest("move/201/locs").queryValue("from_time"), "-1");
  EXPECT_EQ(track->currentLocationLbl()->text(), "长江路");
}

TEST_F(TollanEndToEndTest, ATripMessageOpensTheTrackScreenOfThatTrip) {
  server_.reply("move/7/locs", Reply::envelope(0, "", trip(7)));
  seedSignedInUser();
  launch();
  openFromNotificationCentre(
      kit::Value{{"id", 71}, {"type", 1}, {"mid", 7}, {"aps", kit::Value{{"alert", "行程开始"}}}});
  auto* track = topOfHomeAs<PXTrackViewController>();
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->moveId(), "7");
  ASSERT_TRUE(runUntilWithTime([&] { return track->lastTrackPOSTime() > 0; }));

  // In front, the next message of that trip refreshes it at once instead of opening another.
  const size_t asked = server_.requestCount("move/7/locs");
  const size_t screens = homeStackSize();
  push_->deliverPayload(
      kit::Value{{"id", 72}, {"type", 2}, {"mid", 7}, {"aps", kit::Value{{"alert", "行程更新"}}}});
  pass();
  // A second of virtual time: the 30-s refresh cannot be what asks.
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("move/7/locs") > asked; }));
  EXPECT_EQ(homeStackSize(), screens);
  EXPECT_EQ(topOfHomeAs<PXTrackViewController>(), track);
}

}  // namespace
}  // namespace tollan_e2e
