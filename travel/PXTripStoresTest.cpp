#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "core/db/PXDBManager.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/Files.h"
#include "kit/testing/TestEnvironment.h"
#include "travel/PXHistoryLocInfoManager.h"
#include "travel/PXTrackManager.h"

namespace {

using ::testing::ElementsAre;

class PXTripStoresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db().setupDatabase();
    signIn("L1001");
  }

  PXDBManager& db() { return PXDBManager::sharedInstance(); }
  PXHistoryLocInfoManager& history() { return PXHistoryLocInfoManager::sharedInstance(); }
  PXTrackManager& tracks() { return PXTrackManager::sharedInstance(); }
  static void signIn(const std::optional<std::string>& user) { PXLiteStorage::sharedInstance().setUser_id(user); }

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

// Each person's destinations are theirs: the next person on the phone neither
// sees them nor clears them, and keeping the same place does not take over
// another's row.
TEST_F(PXTripStoresTest, HistoryIsReadKeptAndClearedOnlyForThePersonSignedIn) {
  save("天鹅湖", 31.82, 117.22);
  save("大剧院", 31.83, 117.23);
  signIn("L2002");
  EXPECT_TRUE(names().empty());
  save("天鹅湖", 31.82, 117.22);
  save("O'Brien's bar", 31.8, 117.2);
  EXPECT_THAT(names(), ElementsAre("O'Brien's bar", "天鹅湖"));
  EXPECT_EQ(db().count("select count(1) from app_history_locs"), 4);
  history().clearAllHistoryLocInfos();
  EXPECT_TRUE(names().empty());

  // With nobody signed in nothing is kept, read or cleared.
  signIn(std::nullopt);
  save("无人", 30, 117);
  EXPECT_TRUE(names().empty());
  history().clearAllHistoryLocInfos();
  EXPECT_EQ(db().count("select count(1) from app_history_locs"), 2);

  signIn("L1001");
  EXPECT_THAT(names(), ElementsAre("大剧院", "天鹅湖"));
}

// A store kept by a version whose destinations named nobody upgrades in place
// (from the shipped store, and from one the identity records' upgrade had
// reached): nothing else in it is lost, its places are read and cleared by
// nobody, not even by whoever was signed in, and they go at the next sign-in.
TEST(PXHistoryUpgradeTest, AnOlderStoresPlacesAreReadByNobodyAndGoAtTheNextSignIn) {
  for (const int olderVersion : {1, 2}) {
    SCOPED_TRACE(olderVersion);
    kit::testing::TestEnvironment env;
    const std::string documents = env.context().sandbox().documentsPath();
    ASSERT_TRUE(kit::makeDirectories(documents));
    const std::string bundle = env.context().sandbox().bundlePath();
    const std::string path = documents + "/tollan.db";
    const std::optional<std::string> shipped = kit::readFile(bundle + "/tollan.db");
    ASSERT_TRUE(shipped);
    ASSERT_TRUE(kit::writeFileAtomically(path, *shipped));
    sqlite3* older = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &older), SQLITE_OK);
    if (olderVersion == 2) {
      const std::optional<std::string> identityUpgrade = kit::readFile(bundle + "/tollan.db_2.sql");
      ASSERT_TRUE(identityUpgrade);
      ASSERT_EQ(sqlite3_exec(older, (*identityUpgrade + "insert into app_versions(version) values(2);").c_str(),
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
    }
    ASSERT_EQ(sqlite3_exec(older,
                           "insert into app_history_locs(lat, lng, time, loc_name, city_name) "
                           "values(31.82, 117.22, 1765500000, '天鹅湖', '合肥市'), "
                           "(31.83, 117.23, 1765500100, '大剧院', '合肥市');"
                           "insert into app_messages(msg_id, content, message_user_id) values(9, '留言', 'L2002');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(older);

    PXLiteStorage::sharedInstance().setUser_id("L2002");
    PXDBManager& db = PXDBManager::sharedInstance();
    db.setupDatabase();
    PXHistoryLocInfoManager& history = PXHistoryLocInfoManager::sharedInstance();
    EXPECT_EQ(db.latestDatabaseVersion(), 5);
    EXPECT_EQ(db.count("select count(1) from app_messages where msg_id=9"), 1);
    EXPECT_TRUE(history.getHistoryLocInfos(10).empty());
    history.clearAllHistoryLocInfos();
    EXPECT_EQ(db.count("select count(1) from app_history_locs"), 2);
    PXUserBaiduLocInfo mine;
    mine.loc_name = "天鹅湖";
    mine.lat = 31.82;
    mine.lng = 117.22;
    history.saveHistoryLocInfo(mine);
    EXPECT_EQ(db.count("select count(1) from app_history_locs"), 3);

    PXLiteStorage::sharedInstance().setUser_id(std::nullopt);
    EXPECT_EQ(db.count("select count(1) from app_history_locs"), 3);
    PXLiteStorage::sharedInstance().setUser_id("L1001");
    EXPECT_EQ(db.count("select count(1) from app_history_locs"), 1);
    EXPECT_TRUE(history.getHistoryLocInfos(10).empty());

    // The next start finds the store as it was left.
    PXLiteStorage::sharedInstance().setUser_id("L2002");
    PXLiteStorage::sharedInstance().synchronize();
    env.restartContext();
    PXDBManager::sharedInstance().setupDatabase();
    EXPECT_EQ(PXDBManager::sharedInstance().latestDatabaseVersion(), 5);
    const std::vector<PXUserBaiduLocInfo> kept = PXHistoryLocInfoManager::sharedInstance().getHistoryLocInfos(10);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].loc_name, "天鹅湖");
  }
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
