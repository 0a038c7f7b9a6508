#include "core/move/PXMoveContext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "core/PXNotification.h"
#include "core/location/PXCoorUtil.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/base/Json.h"
#include "kit/base/UserDefaults.h"
#include "kit/services/Location.h"
#include "kit/testing/TestEnvironment.h"

namespace {

using namespace std::chrono_literals;

class PXMoveContextTest : public ::testing::Test {
 protected:
  PXMoveContextTest() {
    // Safe: the token is a member of the fixture.
    moveIdChanges_ = kit::NotificationCenter::defaultCenter().addObserver(
        PXNotification::kMoveIdChange,
        [this](const kit::Notification& n) { moveIdChanges.push_back(n.userInfo["move_id"].intValue()); });
  }
  PXMoveContext& context() { return PXMoveContext::sharedInstance(); }
  int32_t now() { return static_cast<int32_t>(kit::Time::now().wholeSecondsSince1970()); }
  void post(const char* name, kit::Value userInfo = {}) {
    kit::NotificationCenter::defaultCenter().post(name, std::move(userInfo));
  }
  // Restarts the app: what the next process finds in the user defaults.
  void restart() {
    moveIdChanges_.reset();
    env.restartContext();
  }

  kit::testing::TestEnvironment env;
  std::vector<int64_t> moveIdChanges;
  kit::ObserverToken moveIdChanges_;
};

TEST_F(PXMoveContextTest, FirstLaunchHasNoTripButAPosition) {
  EXPECT_EQ(context().move_id(), 0);
  EXPECT_EQ(context().type(), 0);
  EXPECT_FALSE(context().to_pos());
  EXPECT_FALSE(context().location());
  EXPECT_FALSE(context().hasCurrPos());
  const PXUserLocInfo position = context().curr_pos();
  EXPECT_EQ(position.time, now());
  EXPECT_EQ(position.lat, 0);
  EXPECT_EQ(position.loc_name, "");
}

// The latest position is as old as it is: reading it never makes it "now".
TEST_F(PXMoveContextTest, CurrPosKeepsItsOwnTime) {
  PXUserLocInfo position = PXUserLocInfo::create({30.25, 120.16});
  position.city_name = "杭州市";
  context().setCurr_pos(position);
  env.clock().jumpBy(5min);
  const PXUserLocInfo read = context().curr_pos();
  EXPECT_EQ(read.time, position.time);
  EXPECT_EQ(read.city_name, "杭州市");
  EXPECT_EQ(read.lat, 30250000);
}

// The position and its place names are kept for the person signed in: a
// change of person forgets them at once (a recent fix of this run stays, as
// where the phone is), and a saved one comes back only for the person it was
// saved for (one an older version saved names nobody).
TEST_F(PXMoveContextTest, AChangeOfPersonForgetsThePositionARestartBringsItBackOnlyForItsPerson) {
  // The person's fix and its named position, `age` old.
  const auto keepPositionFor = [this](const std::optional<std::string>& person, kit::TimeDelta age = 10min) {
    PXLiteStorage::sharedInstance().setUser_id(person);
    kit::Location fix;
    fix.coordinate = {30.2, 120.1};
    fix.timestamp = kit::Time::now() - age;
    context().setLocation(fix);
    PXUserLocInfo named = PXMoveContext::positionOfFix(fix);
    named.loc_name = "翠屏山小区";
    context().setCurr_pos(named);
    context().synchronize();
  };
  const auto restoredPosition = [this] { return context().hasCurrPos() || context().location(); };

  {
    SCOPED_TRACE("sign-out, another sign-in, a lost sign-in");
    for (const std::optional<std::string>& next : {std::optional<std::string>(), std::optional<std::string>("B")}) {
      keepPositionFor("A");
      PXLiteStorage::sharedInstance().setUser_id(next);
      EXPECT_FALSE(restoredPosition());
      EXPECT_FALSE(context().recentFix());
      EXPECT_EQ(context().recentPositionParameter(), kit::Value::dictionary());
      const kit::Value saved = kit::UserDefaults::standard().objectForKey(PXMoveContext::kDefaultsKey);
      EXPECT_EQ(saved.find("curr_pos"), nullptr);
      EXPECT_EQ(saved["lat"], kit::Value(0.0));
    }
    // A fix recent enough to say where the phone is now stays, without the names.
    keepPositionFor("A", 30s);
    PXLiteStorage::sharedInstance().setUser_id("B");
    EXPECT_FALSE(context().hasCurrPos());
    ASSERT_TRUE(context().recentPosition());
    EXPECT_EQ(context().recentPosition()->loc_name, "");
  }

  struct Case {
    const char* name;
    std::optional<std::string> savedFor;
    std::optional<std::string> signedInAtStart;
    bool withoutOwner;  // as an older version saved it
    bool restored;
  };
  const Case kCases[] = {
      {"the same person", "A", "A", false, true},
      {"nobody, then nobody", std::nullopt, std::nullopt, false, true},
      {"another person, the change unheard (a kill)", "A", "B", false, false},
      {"saved by an older version", "A", "A", true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    keepPositionFor(c.savedFor);
    if (c.withoutOwner) {
      kit::Value saved = kit::UserDefaults::standard().objectForKey(PXMoveContext::kDefaultsKey);
      saved.erase(PXMoveContext::kPositionOwnerKey);
      kit::UserDefaults::standard().setObject(PXMoveContext::kDefaultsKey, saved);
    }
    restart();
    // Who is signed in when the context is made (a killed run changed it unheard).
    PXLiteStorage::sharedInstance().setUser_id(c.signedInAtStart);
    EXPECT_EQ(restoredPosition(), c.restored);
    if (c.restored) EXPECT_EQ(context().curr_pos().loc_name, "翠屏山小区");
    EXPECT_FALSE(context().recentFix()) << "never one of an earlier run";
    restart();
  }
}

TEST_F(PXMoveContextTest, TripIsSavedAndRestored) {
  kit::Location fix;
  fix.coordinate = {30.2, 120.1};
  fix.speed = 3;
  context().setLocation(fix);
  PXUserLocInfo destination = PXUserLocInfo::create({30.3, 120.2});
  destination.loc_name = "灵隐寺";
  context().setTo_pos(destination);
  context().setType(2);
  context().setStart_time(now() - 100);
  context().setExpect(900);
  context().setLatest_expect(1200);
  context().setDelay_times(1);
  context().setMove_id(57);
  context().setCurr_pos(PXUserLocInfo::create({30.21, 120.11}));
  context().setIs_arrived(true);
  context().setWill_arrive_reminded(true);
  context().setDrawed_locs_count(1);
  context().noteAlarmRaised();
  env.runUntilIdle();  // the mark is written on a later turn

  const kit::Value saved = kit::UserDefaults::standard().objectForKey("PX_MOVE_CONTEXT");
  std::vector<std::string> keys;
  for (const auto& [key, value] : saved.asDictionary()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"move_id", "to_pos", "delay_times", "expect", "latest_expect",
                                            "time_used", "start_time", "type", "position_owner", "curr_pos",
                                            "move_locs",
                                            "drawed_locs_count", "lat", "lng", "on_car_reminded",
                                            "will_arrive_reminded", "is_arrived", "alarm_move_id"}));
  EXPECT_EQ(saved["time_used"], kit::Value(100));
  EXPECT_EQ(saved["to_pos"]["loc_name"], kit::Value("灵隐寺"));
  EXPECT_EQ(saved["move_locs"].size(), 1u);  // the current position, taken while the trip ran

  restart();
  PXMoveContext& restored = context();
  EXPECT_EQ(restored.move_id(), 57);
  EXPECT_EQ(restored.type(), 2);
  EXPECT_EQ(restored.expect(), 900);
  EXPECT_EQ(restored.latest_expect(), 1200);
  EXPECT_EQ(restored.delay_times(), 1);
  EXPECT_EQ(restored.time_used(), 100);
  EXPECT_EQ(restored.drawed_locs_count(), 1);
  EXPECT_EQ(restored.to_pos()->loc_name, "灵隐寺");
  EXPECT_EQ(restored.to_pos()->lat, 30300000);
  EXPECT_EQ(restored.curr_pos().lng, 120110000);
  EXPECT_EQ(restored.move_locs().size(), 1u);
  ASSERT_TRUE(restored.location());
  EXPECT_EQ(restored.location()->coordinate, fix.coordinate);
  EXPECT_EQ(restored.location()->speed, -1);  // only the coordinate is kept
  EXPECT_TRUE(restored.is_arrived());
  EXPECT_TRUE(restored.will_arrive_reminded());
  EXPECT_FALSE(restored.on_car_reminded());
  EXPECT_TRUE(restored.alarm_raised());
  // The next trip is one without an alarm.
  restored.resetContext();
  restored.setMove_id(58);
  EXPECT_FALSE(restored.alarm_raised());
}

TEST_F(PXMoveContextTest, SavedWithoutAFixRestoresNoFix) {
  context().synchronize();
  restart();
  // (0, 0) was saved for "no fix": it must not come back as the device's position.
  EXPECT_FALSE(context().location());
  // The saved empty destination comes back as a position without coordinates.
  ASSERT_TRUE(context().to_pos());
  EXPECT_EQ(context().to_pos()->lat, 0);

  // A fix on one of the two axes is a fix.
  kit::Location onTheEquator;
  onTheEquator.coordinate = {0, 120.1};
  context().setLocation(onTheEquator);
  context().synchronize();
  restart();
  ASSERT_TRUE(context().location());
  EXPECT_EQ(context().location()->coordinate, onTheEquator.coordinate);
}

// Where the phone is now comes only from a fix of this run while it is
// recent, as of the time it was taken; a receiver's clock is not trusted to
// make a fix newer than its arrival. A fix restored from an earlier run is
// where the phone was.
TEST_F(PXMoveContextTest, OnlyARecentFixOfThisRunSaysWhereThePhoneIsNow) {
  struct Case {
    const char* name;
    std::optional<kit::TimeDelta> takenBefore;  // none: no time of its own (0)
    bool recent;
    kit::TimeDelta asOfBefore;  // the time it is taken as, before now
  };
  const Case kCases[] = {
      {"just taken", 0s, true, 0s},
      {"taken a while ago", 170s, true, 170s},
      {"older than the bound", PXMoveContext::kRecentFixAge + 1s, false, 0s},
      {"without a time of its own", std::nullopt, true, 0s},
      {"stamped an hour ahead", -1h, true, 0s},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    kit::Location fix;
    fix.coordinate = {30.25, 120.16};
    if (c.takenBefore) fix.timestamp = kit::Time::now() - *c.takenBefore;
    context().setLocation(fix);
    ASSERT_EQ(context().recentFix().has_value(), c.recent);
    ASSERT_EQ(context().recentPosition().has_value(), c.recent);
    if (!c.recent) {
      EXPECT_EQ(context().recentPositionParameter(), kit::Value::dictionary());
      continue;
    }
    EXPECT_EQ(context().recentFix()->timestamp, kit::Time::now() - c.asOfBefore);
    EXPECT_EQ(context().recentPosition()->time, now() - std::chrono::duration_cast<std::chrono::seconds>(c.asOfBefore).count());
  }

  context().setLocation(kit::Location{.coordinate = {30.25, 120.16}});
  context().synchronize();
  restart();
  ASSERT_TRUE(context().location()) << "kept to centre a map";
  EXPECT_FALSE(context().recentFix());
  EXPECT_FALSE(context().recentPosition());
}

// A place name tells where the phone is only while it names a position this
// run set near the fix: not one an earlier run saved, not a far-off one.
TEST_F(PXMoveContextTest, ThePlaceOfTheNowPositionIsOneThisRunNamedNearTheFix) {
  kit::Location fix;
  fix.coordinate = {30.25, 120.16};
  PXUserLocInfo named = PXMoveContext::positionOfFix(fix);
  named.loc_name = "文三路90号";
  context().setCurr_pos(named);
  context().synchronize();
  restart();
  context().setLocation(fix);
  EXPECT_EQ(context().recentPosition()->loc_name, "") << "named by an earlier run";

  PXUserLocInfo farOff = PXUserLocInfo::create({30.30, 120.16});
  farOff.loc_name = "灵隐寺";
  context().setCurr_pos(farOff);
  EXPECT_EQ(context().recentPosition()->loc_name, "");

  context().setCurr_pos(named);
  EXPECT_EQ(context().recentPosition()->loc_name, "文三路90号");
  EXPECT_EQ(context().recentPosition()->lat, named.lat);
}

TEST_F(PXMoveContextTest, ChosenKeysOfTheServerFormLeaveOutZeroNumbers) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    std::string expected;
  };
  const Case kCases[] = {
      {"end request: no delay yet",
       {"latest_expect", "delay_times", "time_used"},
       R"({"latest_expect":1200,"time_used":100})"},
      {"given order, not the form's",
       {"time_used", "start_time", "move_id"},
       R"({"time_used":100,"start_time":)" + std::to_string(now() - 100) + R"(,"move_id":57})"},
      {"unknown keys and zero numbers", {"speed", "delay_times", "expect"}, "{}"},
      {"the destination is no number", {"to_pos"}, R"({"to_pos":{}})"},
      {"none", {}, "{}"},
  };
  context().setMove_id(57);
  context().setStart_time(now() - 100);
  context().setLatest_expect(1200);
  context().setType(1);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kit::Json::write(context().toDictionaryWithKeys(c.keys)), c.expected);
  }

  // A trip adopted from the server has no start time, so it has used no time
  // known here (not the seconds since 1970).
  context().resetContext();
  context().setMove_id(57);
  EXPECT_EQ(context().time_used(), 0);
  EXPECT_EQ(kit::Json::write(
                context().toDictionaryWithKeys({"latest_expect", "delay_times", "time_used"})),
            "{}");
}

TEST_F(PXMoveContextTest, GarbageInTheDefaultsReadsAsNoTrip) {
  kit::UserDefaults::standard().setObject(
      "PX_MOVE_CONTEXT", *kit::Json::parse(R"({"move_id":"x","to_pos":[1],"curr_pos":"y","move_locs":{},"type":2})"));
  kit::UserDefaults::standard().synchronize();
  restart();
  EXPECT_EQ(context().move_id(), 0);
  EXPECT_EQ(context().type(), 2);
  EXPECT_FALSE(context().to_pos());
  EXPECT_FALSE(context().hasCurrPos());
  EXPECT_TRUE(context().move_locs().empty());

  kit::UserDefaults::standard().setObject("PX_MOVE_CONTEXT", "not a dictionary");
  kit::UserDefaults::standard().synchronize();
  restart();
  EXPECT_FALSE(context().location());
}

// As the end begins, and as it ends.
TEST_F(PXMoveContextTest, TerminationSaves) {
  int32_t moveId = 9;
  for (const char* end : {kit::ApplicationNotification::kShouldSaveBeforeTerminate,
                          kit::ApplicationNotification::kWillTerminate}) {
    SCOPED_TRACE(end);
    context().setMove_id(++moveId);
    post(end);
    restart();
    EXPECT_EQ(context().move_id(), moveId);
  }
}

TEST_F(PXMoveContextTest, TrackKeepsPointsTwentyMapUnitsApartWhileATripRuns) {
  const PXUserLocInfo start = PXUserLocInfo::create({30.25, 120.16});
  auto east = [&](int32_t microDegrees) {
    PXUserLocInfo p = start;
    p.lng += microDegrees;
    return p;
  };
  // About 0.11 map units per millionth of a degree of longitude.
  ASSERT_LT(PXCoorUtil::distanceFromCoordinate(start.coordinate(), east(170).coordinate()), 19.5);
  ASSERT_GE(PXCoorUtil::distanceFromCoordinate(start.coordinate(), east(180).coordinate()), 20);

  context().setCurr_pos(start);  // no trip: no track
  EXPECT_TRUE(context().move_locs().empty());

  context().setMove_id(57);
  context().setCurr_pos(start);
  context().setCurr_pos(east(170));
  context().setCurr_pos(east(180));
  context().setCurr_pos(east(180 + 170));
  ASSERT_EQ(context().move_locs().size(), 2u);
  EXPECT_EQ(context().move_locs()[0], start.toDictionary());
  EXPECT_EQ(context().move_locs()[1], east(180).toDictionary());
  EXPECT_EQ(context().curr_pos().lng, east(350).lng);
}

TEST_F(PXMoveContextTest, ResetEndsTheTripAndKeepsThePosition) {
  kit::Location fix;
  fix.coordinate = {30.2, 120.1};
  context().setLocation(fix);
  context().setMove_id(57);
  context().setType(1);
  context().setCurr_pos(PXUserLocInfo::create({30.21, 120.11}));
  context().setTo_pos(PXUserLocInfo::create({30.3, 120.2}));
  context().setOn_car_reminded(true);
  context().setIs_arrived(true);
  context().resetContext();

  EXPECT_EQ(context().move_id(), 0);
  EXPECT_EQ(context().type(), -1);
  EXPECT_FALSE(context().to_pos());
  EXPECT_FALSE(context().on_car_reminded());
  EXPECT_FALSE(context().is_arrived());
  EXPECT_TRUE(context().move_locs().empty());
  EXPECT_EQ(context().curr_pos().lat, 30210000);
  EXPECT_EQ(context().location()->coordinate, fix.coordinate);
  EXPECT_TRUE(moveIdChanges.empty());
  // Saved at once.
  EXPECT_EQ(kit::UserDefaults::standard().objectForKey("PX_MOVE_CONTEXT")["type"], kit::Value(-1));
}

TEST_F(PXMoveContextTest, SignInLossAndUserChangeResetWithoutNotice) {
  for (const char* name : {PXNotification::kUserMustLogin, PXNotification::kUserIdChange}) {
    SCOPED_TRACE(name);
    context().setMove_id(57);
    post(name);
    EXPECT_EQ(context().move_id(), 0);
    EXPECT_EQ(context().type(), -1);
  }
  EXPECT_TRUE(moveIdChanges.empty());
}

// A lost sign-in (replaced elsewhere, refused) ends the running trip and
// remembers which it was, for what its person presses in that second: past
// the prompt that follows, until someone signs in, never across a restart.
// A loss without a trip, or a sign-out by choice, remembers none.
TEST_F(PXMoveContextTest, ALostSignInRemembersTheTripItEndedUntilSomeoneSignsIn) {
  const auto signIn = [] {
    PXLiteStorage::sharedInstance().setToken("t-1001");
    PXLiteStorage::sharedInstance().setUser_id("L1001");
  };
  signIn();
  context().setMove_id(57);
  PXLiteStorage::sharedInstance().endSignIn();
  EXPECT_FALSE(context().isMoving());
  EXPECT_EQ(context().tripOfLostSignIn(), 57);
  post(PXNotification::kUserMustLogin);
  EXPECT_EQ(context().tripOfLostSignIn(), 57);
  restart();
  EXPECT_EQ(context().tripOfLostSignIn(), 0);

  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  signIn();
  context().setMove_id(58);
  store.endSignIn();
  ASSERT_EQ(context().tripOfLostSignIn(), 58);
  signIn();
  EXPECT_EQ(context().tripOfLostSignIn(), 0);
  store.endSignIn();  // no trip ran
  EXPECT_EQ(context().tripOfLostSignIn(), 0);

  signIn();
  context().setMove_id(59);
  context().willSignOut();  // by choice, in 设置
  store.setToken(std::nullopt);
  store.setUser_id(std::nullopt);
  EXPECT_FALSE(context().isMoving());
  EXPECT_EQ(context().tripOfLostSignIn(), 0);
}

TEST_F(PXMoveContextTest, ReconcilesWithTheServersLatestTrip) {
  struct Case {
    const char* name;
    int32_t running;
    kit::Value userInfo;
    int32_t moveId;
    std::vector<int32_t> quits;
    std::vector<int64_t> changes;
  };
  constexpr char kAsked[] = "move_id_when_asked";
  // A trip the server names and this phone does not run is handed to the
  // trip-end service, never taken up here as running. The server's "none"
  // ends only the trip that ran when the activation was asked: one started
  // since (or whose start was on its way, asked with no trip running) may
  // have started at the server after it answered.
  const Case kCases[] = {
      {"unknown server trip is ended", 0, {{"latest_move_id", 57}}, 0, {57}, {}},
      {"as text", 0, {{"latest_move_id", "57"}}, 0, {57}, {}},
      {"server has none, asked during this trip: reset", 57, {{"latest_move_id", 0}, {kAsked, 57}}, 0, {}, {0}},
      {"server has none, asked with no trip running: nothing", 57, {{"latest_move_id", 0}}, 57, {}, {}},
      {"server has none, asked during an earlier trip: nothing", 57, {{"latest_move_id", 0}, {kAsked, 56}}, 57, {}, {}},
      {"another trip runs here: nothing", 60, {{"latest_move_id", 57}}, 60, {}, {}},
      {"negative: nothing", 60, {{"latest_move_id", -1}, {kAsked, 60}}, 60, {}, {}},
      {"missing: nothing", 60, {{"other", 0}, {kAsked, 60}}, 60, {}, {}},
      {"null: nothing", 60, {{"latest_move_id", nullptr}, {kAsked, 60}}, 60, {}, {}},
      {"none on either side", 0, {{"latest_move_id", 0}}, 0, {}, {}},
  };
  std::vector<int64_t> forcedEnds;
  const kit::ObserverToken forced = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kForceMoveDone,
      [&](const kit::Notification& n) { forcedEnds.push_back(n.userInfo["move_id"].intValue()); });
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> quits;
    std::vector<int32_t> told;
    context().onQuitUnknownTrip = [&](int32_t moveId) { quits.push_back(moveId); };
    context().onEndedByServer = [&](int32_t moveId, int32_t) { told.push_back(moveId); };
    context().setMove_id(c.running);
    moveIdChanges.clear();
    forcedEnds.clear();
    post(PXNotification::kGetLatestMoveId, c.userInfo);
    EXPECT_EQ(context().move_id(), c.moveId);
    EXPECT_EQ(quits, c.quits);
    EXPECT_EQ(moveIdChanges, c.changes);
    // A trip the server's word ends here is announced as ended, and the person told.
    const std::vector<int64_t> ended = c.moveId == c.running ? std::vector<int64_t>{} : std::vector<int64_t>{c.running};
    EXPECT_EQ(forcedEnds, ended);
    EXPECT_EQ(std::vector<int64_t>(told.begin(), told.end()), ended);
  }
}

}  // namespace
