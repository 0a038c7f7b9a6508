#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/db/PXDBManager.h"
#include "kit/testing/TestEnvironment.h"
#include "travel/PXHistoryLocInfoManager.h"
#include "travel/PXTrackManager.h"

namespace {

using ::testing::ElementsAre;

class PXTripStoresTest : public ::testing::Test {
 protected:
  void SetUp() override { db().setupDatabase(); }

  PXDBManager& db() { return PXDBManager::sharedInstance(); }
  PXHistoryLocInfoManager& history() { return PXHistoryLocInfoManager::sharedInstance(); }
  PXTrackManager& tracks() { return PXTrackManager::sharedInstance(); }

  // Saves a place one second after the previous save.
  void save(const std::string& name, double lat, double lng) {
    env_.clock().jumpBy(kit::seconds(1));
    PXUserBaiduLocInfo info;
    info.loc_name = name;
    info.city_name = "合肥市";
    info.lat = lat;
    info.lng = lng;
    history().saveHistoryLocInfo(info);
  }
  std::vector<std::string> names(int n = 10) {
    std::vector<std::string> result;
    for (const PXUserBaiduLocInfo& info : history().getHistoryLocInfos(n)) result.push_back(info.loc_name);
    return result;
  }

  kit::testing::TestEnvironment env_;
};

TEST_F(PXTripStoresTest, SamePlaceIsKeptOnceAndMovesToTheTop) {
  save("天鹅湖", 31.820000, 117.220000);
  save("大剧院", 31.830000, 117.230000);
  save("天鹅湖", 31.820000, 117.220000);
  EXPECT_THAT(names(), ElementsAre("天鹅湖", "大剧院"));
  EXPECT_EQ(db().count("select count(1) from app_history_locs"), 2);

  PXUserBaiduLocInfo top = history().getHistoryLocInfos(1).at(0);
  EXPECT_DOUBLE_EQ(top.lat, 31.82);
  EXPECT_DOUBLE_EQ(top.lng, 117.22);
  EXPECT_EQ(top.city_name, "合肥市");
}

TEST_F(PXTripStoresTest, NearnessAndNameDecideWhetherARowIsReplaced) {
  struct Case {
    double dLat, dLng;
    std::string secondName;
    int rows;
  };
  const Case cases[] = {
      {0.00009, 0.00009, "O'Brien's bar", 1},  // within 0.0001 in both axes, same name with quotes
      {0.0002, 0, "O'Brien's bar", 2},         // too far north
      {0, 0.0002, "O'Brien's bar", 2},         // too far east
      {0, 0, "O'Brien bar", 2},                // same point, another name
  };
  for (const Case& c : cases) {
    history().clearAllHistoryLocInfos();
    save("O'Brien's bar", 31.8, 117.2);
    save(c.secondName, 31.8 + c.dLat, 117.2 + c.dLng);
    EXPECT_EQ(db().count("select count(1) from app_history_locs"), c.rows) << c.secondName << " " << c.dLat;
    EXPECT_EQ(names().at(0), c.secondName);
  }
  history().clearAllHistoryLocInfos();
  EXPECT_TRUE(names().empty());
}

TEST_F(PXTripStoresTest, HistoryAnswersTheNewestTen) {
  for (int i = 0; i < 12; ++i) save("p" + std::to_string(i), 30 + i, 117);
  EXPECT_THAT(names(), ElementsAre("p11", "p10", "p9", "p8", "p7", "p6", "p5", "p4", "p3", "p2"));
  EXPECT_TRUE(history().getHistoryLocInfos(0).empty());
}

TEST_F(PXTripStoresTest, TrackAccessTimeIsSavedAndOverwritten) {
  EXPECT_EQ(tracks().getTrackLastAccessTime("42"), 0);
  tracks().saveTrackLastAccessTime("42", 1'765'500'000);
  EXPECT_EQ(tracks().getTrackLastAccessTime("42"), 1'765'500'000);
  tracks().saveTrackLastAccessTime("42", 5'000'000'000);  // past 2038: kept whole
  EXPECT_EQ(tracks().getTrackLastAccessTime("42"), 5'000'000'000);
  EXPECT_EQ(tracks().getTrackLastAccessTime("43"), 0);
  EXPECT_EQ(db().count("select count(1) from app_track_access_time"), 1);
}

TEST_F(PXTripStoresTest, TripIdThatIsNotAWholeNumberReadsZeroAndStoresNothing) {
  tracks().saveTrackLastAccessTime("42", 100);
  for (const char* id : {"42 or 1=1", "0; delete from app_track_access_time", "", "4.2", "42 "}) {
    tracks().saveTrackLastAccessTime(id, 7);
    EXPECT_EQ(tracks().getTrackLastAccessTime(id), 0) << id;
  }
  EXPECT_EQ(db().count("select count(1) from app_track_access_time"), 1);
  EXPECT_EQ(tracks().getTrackLastAccessTime("42"), 100);
}

}  // namespace
