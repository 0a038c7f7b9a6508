#include "core/storage/PXLiteStorage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "core/PXBuildConstants.h"
#include "core/PXNotification.h"
#include "kit/base/AppContext.h"
#include "kit/base/Json.h"
#include "kit/base/UserDefaults.h"
#include "kit/testing/TestEnvironment.h"

namespace {

class PXLiteStorageTest : public ::testing::Test {
 protected:
  PXLiteStorage& store() { return PXLiteStorage::sharedInstance(); }
  kit::UserDefaults& defaults() { return kit::UserDefaults::standard(); }
  // What the next launch sees: the defaults file as last flushed, a new store.
  PXLiteStorage& restart() {
    env_.restartContext();
    return PXLiteStorage::sharedInstance();
  }

  kit::testing::TestEnvironment env_;
};

TEST_F(PXLiteStorageTest, FreshInstallationAnswersDefaults) {
  PXLiteStorage& s = store();
  for (const PXLiteStorage::Text& text :
       {s.user_id(), s.token(), s.udid(), s.user_name(), s.user_avatar(), s.ignore_upgrade_version(),
        s.city_name(), s.phone(), s.signal(), s.user_real_name(), s.alarm_sms_number(), s.alarm_sms_text(),
        s.alarm_sms_text2()}) {
    EXPECT_FALSE(text.has_value());
  }
  EXPECT_EQ(s.lat(), 0);
  EXPECT_EQ(s.lng(), 0);
  EXPECT_EQ(s.gender(), 0);
  EXPECT_EQ(s.min_finish_move_id(), 0);
  EXPECT_FALSE(s.map_tip_longpress());
  EXPECT_FALSE(s.location_permission_requested());
  EXPECT_FALSE(s.is_user_kicked());
  EXPECT_FALSE(s.is_version_inited());
  EXPECT_TRUE(s.globalLiteStorage().empty());
  EXPECT_EQ(s.domain_server(), kPXProductionBaseURL);
  EXPECT_FALSE(defaults().hasKey("domain"));  // the default is not stored
}

TEST_F(PXLiteStorageTest, ValuesSurviveARestartInTheirStoredForms) {
  store().setUser_id("L1001");
  store().setToken("tok");
  store().setUdid("");
  store().setCity_name("深圳市");
  store().setLat(30.25);
  store().setLng(-114.5);
  store().setGender(1);
  store().setMin_finish_move_id(9007199254740993);  // beyond a double's exact integers
  store().setIs_user_kicked(true);
  store().setMap_tip_longpress(false);
  store().setIs_version_inited(true);
  store().setDomain_server("http://127.0.0.1:8080/");

  EXPECT_EQ(defaults().objectForKey("last_lat"), kit::Value("30.25"));
  EXPECT_EQ(defaults().objectForKey("gender"), kit::Value("1"));
  EXPECT_EQ(defaults().objectForKey("user_kicked"), kit::Value("1"));
  EXPECT_EQ(defaults().objectForKey("map_tip_longpress"), kit::Value("0"));
  EXPECT_EQ(defaults().objectForKey("version_inited_2.1.4"), kit::Value("1"));
  store().synchronize();

  PXLiteStorage& s = restart();
  EXPECT_EQ(s.user_id(), "L1001");
  EXPECT_EQ(s.token(), "tok");
  EXPECT_EQ(s.udid(), "");  // empty, not absent
  EXPECT_EQ(s.city_name(), "深圳市");
  EXPECT_EQ(s.lat(), 30.25);
  EXPECT_EQ(s.lng(), -114.5);
  EXPECT_EQ(s.gender(), 1);
  EXPECT_EQ(s.min_finish_move_id(), 9007199254740993);
  EXPECT_TRUE(s.is_user_kicked());
  EXPECT_TRUE(s.is_version_inited());
  EXPECT_EQ(s.domain_server(), "http://127.0.0.1:8080/");
}

// A value set reaches the disk on the main loop's next turn, without waiting
// for a synchronize that a crash would never reach; the end flushes too, as
// it begins and as it ends.
TEST_F(PXLiteStorageTest, SetValuesReachTheDiskSoonAndWillTerminateFlushes) {
  store().setUser_id("u1");
  store().setLat(31.5);
  store().setGlobalLiteStorage({{"k", kit::Value("v")}});
  env_.runUntilIdle();
  PXLiteStorage& afterCrash = restart();
  EXPECT_EQ(afterCrash.user_id(), "u1");
  EXPECT_EQ(afterCrash.lat(), 31.5);
  EXPECT_EQ(afterCrash.globalLiteStorage().find("k")->stringValue(), "v");

  // Set from a worker thread, written on the main loop all the same.
  std::thread worker([&] { store().setUdid("device-7"); });
  worker.join();
  env_.runUntilIdle();
  EXPECT_EQ(restart().udid(), "device-7");

  // The module dictionary reaches the settings only when they are synchronized.
  for (const char* end : {kit::ApplicationNotification::kShouldSaveBeforeTerminate,
                          kit::ApplicationNotification::kWillTerminate}) {
    SCOPED_TRACE(end);
    store().setupLiteStorage();
    store().setGlobalLiteStorage({{"k", kit::Value(end)}});
    kit::NotificationCenter::defaultCenter().post(end);
    const kit::Dictionary kept = restart().globalLiteStorage();
    ASSERT_NE(kept.find("k"), nullptr);
    EXPECT_EQ(kept.find("k")->stringValue(), end);
  }
}

TEST_F(PXLiteStorageTest, SignOutClearsTheUserAndKeepsTheDevice) {
  store().setUser_id("L1001");
  store().setToken("tok");
  store().setUdid("device-1");
  store().setUser_name("Wang");
  store().synchronize();

  // Loss of sign-in and log-out: marked as kicked, user id and token cleared.
  store().setIs_user_kicked(true);
  store().setUser_id(std::nullopt);
  store().setToken(std::nullopt);
  EXPECT_FALSE(defaults().hasKey("current_user_id"));
  EXPECT_FALSE(defaults().hasKey("current_user_token"));
  store().synchronize();

  PXLiteStorage& s = restart();
  EXPECT_TRUE(s.is_user_kicked());
  EXPECT_FALSE(s.user_id().has_value());
  EXPECT_FALSE(s.token().has_value());
  EXPECT_EQ(s.udid(), "device-1");
  EXPECT_EQ(s.user_name(), "Wang");
}

// The details of a person stay over a sign-out and come back with the same
// person, and are gone, in memory and on disk, once another person signs in.
TEST_F(PXLiteStorageTest, APersonsDetailsStayWithThatPersonOnly) {
  int changes = 0;
  kit::ObserverToken observation = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kSignedInPersonChange, [&](const kit::Notification&) { ++changes; });
  auto storeDetails = [](PXLiteStorage& s) {
    s.setUser_name("韩梅梅");
    s.setPhone("13800000001");
    s.setGender(2);
    s.setUser_avatar("http://a/1.png");
    s.setSignal("AB12CD");
    s.setUser_real_name("韩梅");
    s.setLicenseNumber("440301199001011234");
    s.setlicenseArchiveNumber("4403001");
  };
  auto detailsKept = [](PXLiteStorage& s) {
    return s.user_name() == "韩梅梅" && s.phone() == "13800000001" && s.gender() == 2 &&
           s.user_avatar() == "http://a/1.png" && s.signal() == "AB12CD" && s.user_real_name() == "韩梅" &&
           s.getLicenseNumber() == "440301199001011234" && s.getLicenseArchiveNumber() == "4403001";
  };
  auto detailsGone = [](PXLiteStorage& s) {
    return !s.user_name() && !s.phone() && s.gender() == 0 && !s.user_avatar() && !s.signal() &&
           !s.user_real_name() && !s.getLicenseNumber() && !s.getLicenseArchiveNumber();
  };
  store().setUser_id("L1001");
  storeDetails(store());
  store().setUser_id("L1001");
  EXPECT_EQ(changes, 1);
  store().setToken(std::nullopt);
  store().setUser_id(std::nullopt);
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(detailsKept(store()));
  store().setUser_id("L1001");
  EXPECT_TRUE(detailsKept(store()));
  store().setUser_id(std::nullopt);
  store().synchronize();
  observation.reset();

  PXLiteStorage& next = restart();
  next.setUser_id("L2002");
  EXPECT_TRUE(detailsGone(next));
  next.synchronize();
  EXPECT_TRUE(detailsGone(restart()));

  // Details kept by a version that did not record their owner belong to the
  // person signed in at the upgrade. Kept while nobody was, they are nobody's:
  // whoever signs in next, even the person they came from, starts without them.
  struct Upgrade {
    const char* name;
    std::optional<std::string> signedIn;
  };
  for (const Upgrade& u : {Upgrade{"signed in", "L1001"}, Upgrade{"signed out", std::nullopt}}) {
    SCOPED_TRACE(u.name);
    defaults().removeObject("details_user_id");
    if (u.signedIn) {
      defaults().setString("current_user_id", *u.signedIn);
    } else {
      defaults().removeObject("current_user_id");
    }
    defaults().setString("current_user_name", "韩梅梅");
    defaults().setString("drive_license_number", "440301199001011234");
    defaults().synchronize();
    PXLiteStorage& upgraded = restart();
    upgraded.setUser_id(std::nullopt);
    EXPECT_EQ(upgraded.user_name(), "韩梅梅");
    upgraded.setUser_id("L1001");
    EXPECT_EQ(upgraded.user_name().has_value(), u.signedIn.has_value());
    EXPECT_EQ(upgraded.getLicenseNumber().has_value(), u.signedIn.has_value());
    upgraded.setUser_id("L2002");
    EXPECT_FALSE(upgraded.user_name());
  }
}

TEST_F(PXLiteStorageTest, SettingRealNameToNothingKeepsTheStoredName) {
  store().setUser_real_name("张三");
  store().setUser_real_name(std::nullopt);
  EXPECT_FALSE(store().user_real_name().has_value());
  EXPECT_EQ(defaults().objectForKey("user_real_name"), kit::Value("张三"));
}

TEST_F(PXLiteStorageTest, StoredValuesOfTheWrongKindReadAsDefaults) {
  defaults().setObject("current_user_id", kit::Value{{"id", 1}});
  defaults().setObject("current_user_token", kit::Value(12));
  defaults().setObject("last_lat", kit::Value("north"));
  defaults().setObject("last_lng", kit::Value(kit::Value::Array{1, 2}));
  defaults().setObject("user_kicked", kit::Value{{"a", true}});
  defaults().setObject("gender", kit::Value("male"));
  defaults().setObject("global_storage", kit::Value("not a dictionary"));
  defaults().setObject("domain", kit::Value(8080));
  defaults().synchronize();

  PXLiteStorage& s = restart();
  EXPECT_FALSE(s.user_id().has_value());
  EXPECT_FALSE(s.token().has_value());
  EXPECT_EQ(s.lat(), 0);
  EXPECT_EQ(s.lng(), 0);
  EXPECT_FALSE(s.is_user_kicked());
  EXPECT_EQ(s.gender(), 0);
  EXPECT_TRUE(s.globalLiteStorage().empty());
  EXPECT_EQ(s.domain_server(), kPXProductionBaseURL);
}

TEST_F(PXLiteStorageTest, StoredNumberObjectsReadLikeTheirTexts) {
  defaults().setObject("last_lat", kit::Value(22.5));
  defaults().setObject("gender", kit::Value(int64_t{1}));
  defaults().setObject("user_kicked", kit::Value(true));
  defaults().setObject("location_permission_requested", kit::Value("YES"));
  defaults().setObject("version_inited_2.1.4", kit::Value(true));
  defaults().setObject("version_inited_2.1.3", kit::Value("1"));  // another version's mark
  defaults().synchronize();

  PXLiteStorage& s = restart();
  EXPECT_EQ(s.lat(), 22.5);
  EXPECT_EQ(s.gender(), 1);
  EXPECT_TRUE(s.is_user_kicked());
  EXPECT_TRUE(s.location_permission_requested());
  EXPECT_TRUE(s.is_version_inited());
}

TEST_F(PXLiteStorageTest, BlankDomainCountsAsUnset) {
  store().setDomain_server(" \n");
  EXPECT_EQ(store().domain_server(), kPXProductionBaseURL);
}

TEST_F(PXLiteStorageTest, GlobalStorageIsWrittenBackAtCreationAndSurvivesRestarts) {
  defaults().setObject("global_storage", kit::Value{{"b", 2}, {"a", kit::Value::Array{"x"}}});
  defaults().synchronize();
  PXLiteStorage& s = restart();
  const kit::Dictionary expected{{"b", 2}, {"a", kit::Value::Array{"x"}}};
  EXPECT_EQ(s.globalLiteStorage(), expected);
  defaults().removeObject("global_storage");
  s.synchronize();
  EXPECT_EQ(restart().globalLiteStorage(), expected);

  // Changes stay in memory until synchronize().
  kit::Dictionary changed = expected;
  changed.set("c", 3);
  store().setGlobalLiteStorage(changed);
  EXPECT_EQ(defaults().objectForKey("global_storage"), kit::Value(expected));
  store().synchronize();
  EXPECT_EQ(defaults().objectForKey("global_storage"), kit::Value(changed));
}

// Two people on one phone: each one's unsent comments are kept for their own
// last request, and one person's save never removes the other's.
TEST_F(PXLiteStorageTest, UnsentCommentsAreKeptForOneRequestAtATimePerWriter) {
  const auto by = [](const std::string& writer, const std::string& text) {
    return kit::Value{{"content", text}, {"writer", writer}};
  };
  const kit::Value::Array older{kit::Value{{"content", "kept by an older version"}}};
  store().setMoveCarCommentFailedData(older, "R0");
  const kit::Value::Array a1{by("L1001", "a1")};
  store().setMoveCarCommentFailedData(a1, "R1", std::string("L1001"));
  EXPECT_FALSE(defaults().hasKey("R0"));  // nobody's, gone with the next save

  store().setUser_id("L2002");
  const kit::Value::Array b2{by("L2002", "b2")};
  store().setMoveCarCommentFailedData(b2, "R2");
  EXPECT_EQ(store().getMoveCarCommentFailedData("R1"), kit::Value(a1));

  // Both on one request: the first one's save for another request takes only theirs.
  const kit::Value::Array both{by("L2002", "b2"), by("L1001", "a2")};
  store().setMoveCarCommentFailedData(both, "R2", std::string("L1001"));
  EXPECT_FALSE(defaults().hasKey("R1"));
  const kit::Value::Array a3{by("L1001", "a3")};
  store().setMoveCarCommentFailedData(a3, "R3", std::string("L1001"));
  EXPECT_EQ(restart().getMoveCarCommentFailedData("R2"), kit::Value(b2));
  EXPECT_EQ(store().getMoveCarCommentFailedData("R3"), kit::Value(a3));

  // Taking one sent comment out touches no other request.
  store().replaceMoveCarCommentFailedData({}, "R3");
  EXPECT_FALSE(defaults().hasKey("R3"));
  EXPECT_EQ(store().getMoveCarCommentFailedData("R2"), kit::Value(b2));
}

TEST_F(PXLiteStorageTest, UnsentCommentsAreKeptForOneRequestAtATime) {
  const kit::Value::Array comments{kit::Value{{"content", "on my way"}, {"time", 1.5}}};
  store().setMoveCarCommentFailedData(comments, "A");
  store().setMoveCarCommentFailedData(comments, "B");
  EXPECT_FALSE(defaults().hasKey("A"));
  EXPECT_EQ(store().getMoveCarLastSid(), "B");
  EXPECT_FALSE(store().getMoveCarCommentFailedData("A").has_value());
  EXPECT_EQ(restart().getMoveCarCommentFailedData("B"), kit::Value(comments));  // flushed, kinds kept

  store().setMoveCarCommentFailedData(kit::Value::Array{}, "B");
  EXPECT_FALSE(defaults().hasKey("B"));
  EXPECT_EQ(store().getMoveCarLastSid(), "B");

  // Saving again for the same request replaces its comments.
  store().setMoveCarCommentFailedData(comments, "B");
  store().setMoveCarCommentFailedData(kit::Value::Array{"second"}, "B");
  EXPECT_EQ(store().getMoveCarCommentFailedData("B"), kit::Value(kit::Value::Array{"second"}));

  store().setMoveCarCommentFailedData(comments, "  ");
  store().setMoveCarCommentFailedData(std::nullopt, std::nullopt);
  EXPECT_EQ(store().getMoveCarLastSid(), "B");
}

TEST_F(PXLiteStorageTest, CallerKeysNeverOverwriteSettings) {
  store().setUser_id("L1");
  const kit::Dictionary result{{"count", 2}};
  store().setMoveCarCommentFailedData(kit::Value::Array{"x"}, "current_user_token");
  EXPECT_FALSE(defaults().hasKey("current_user_token"));

  // Plates are cached apart from every other key, whatever their text.
  defaults().setString("PX_MOVE_CONTEXT", "trip");
  for (const char* plate : {"current_user_id", "PX_MOVE_CONTEXT", "粤B12345"}) {
    SCOPED_TRACE(plate);
    store().setViolationResultData(plate, kit::Dictionary{{"hphm", plate}});
    EXPECT_EQ(restart().getViolatonResultData(plate), (kit::Dictionary{{"hphm", plate}}));
  }
  EXPECT_EQ(defaults().objectForKey("current_user_id"), kit::Value("L1"));
  EXPECT_EQ(store().user_id(), "L1");
  EXPECT_EQ(defaults().objectForKey("PX_MOVE_CONTEXT"), kit::Value("trip"));

  store().setViolationResultData(" ", result);
  store().setViolationResultData("京A1", std::nullopt);
  EXPECT_FALSE(store().getViolatonResultData(" ").has_value());
  EXPECT_FALSE(store().getViolatonResultData("京A1").has_value());
  EXPECT_FALSE(store().getViolatonResultData(std::nullopt).has_value());
}

TEST_F(PXLiteStorageTest, DrivingLicenceValues) {
  store().setLicenseNumber("  ");
  store().setlicenseArchiveNumber(std::nullopt);
  store().setMyDriveLicenseInfo(std::nullopt);
  EXPECT_FALSE(store().getLicenseNumber().has_value());
  EXPECT_FALSE(store().getLicenseArchiveNumber().has_value());
  EXPECT_FALSE(store().getMyDriveLicenseInfo().has_value());

  const kit::Dictionary info{{"name", "张三"}, {"score", 12}};
  store().setLicenseNumber("440301199001011234");
  store().setlicenseArchiveNumber("4403001");
  store().setMyDriveLicenseInfo(info);
  PXLiteStorage& s = restart();
  EXPECT_EQ(s.getLicenseNumber(), "440301199001011234");
  EXPECT_EQ(s.getLicenseArchiveNumber(), "4403001");
  EXPECT_EQ(s.getMyDriveLicenseInfo(), info);
  s.clearMyDriveLicenseInfo();
  EXPECT_FALSE(restart().getMyDriveLicenseInfo().has_value());
}

TEST_F(PXLiteStorageTest, OwnLicenceReadsOnlyForTheUserWhoStoredIt) {
  const kit::Dictionary info{{"info", kit::Dictionary{{"xm", "张三"}}}};
  store().setUser_id("L1001");
  store().setMyDriveLicenseInfo(info);
  PXLiteStorage& s = restart();
  EXPECT_EQ(s.getMyDriveLicenseInfo(), info);
  s.setUser_id("L2002");
  EXPECT_FALSE(s.getMyDriveLicenseInfo().has_value());
  s.setUser_id("L1001");
  EXPECT_EQ(s.getMyDriveLicenseInfo(), info);
}

TEST_F(PXLiteStorageTest, EmptyTextMeansNothingOrOnlyBlanks) {
  struct Case {
    PXLiteStorage::Text text;
    bool empty;
  };
  const Case kCases[] = {
      {std::nullopt, true}, {"", true}, {" \t\r\n", true}, {"\u3000\u00a0", true},
      {"a", false},        {" 0 ", false}, {"\xff", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text.value_or("(none)"));
    EXPECT_EQ(PXLiteStorage::isEmptyText(c.text), c.empty);
  }
}

TEST_F(PXLiteStorageTest, WorkerThreadsMayReadAndWrite) {
  PXLiteStorage& s = store();
  std::thread worker([&s] {
    for (int i = 0; i < 200; ++i) {
      s.setIs_version_inited(true);
      (void)s.udid();
    }
  });
  for (int i = 0; i < 200; ++i) {
    s.setUdid("device-" + std::to_string(i));
    (void)s.is_version_inited();
  }
  worker.join();
  EXPECT_TRUE(s.is_version_inited());
  EXPECT_EQ(s.udid(), "device-199");
}

// Threads setting the same values at once: whichever is last, memory, the
// defaults and then the file hold the same ones. The setters spin rather than
// sleep between rounds, so that a round's settings start within a fraction of
// a microsecond of each other, and rounds go on until the setters have met in
// enough of them, however busy the machine.
TEST_F(PXLiteStorageTest, OneValueSetByTwoThreadsAtOnceIsTheSameInMemoryAndOnDisk) {
  PXLiteStorage& s = store();
  constexpr int kRoundsMet = 1000;
  constexpr int kMostRounds = 20000;
  std::atomic<int> round{0};
  std::atomic<int> done{0};
  std::atomic<int> setting{0};
  std::atomic<bool> met{false};
  std::atomic<bool> over{false};
  auto setter = [&](const std::string& text, double number) {
    for (int i = 1;; ++i) {
      while (round.load() < i && !over.load()) std::this_thread::yield();
      if (over.load()) return;
      if (setting.fetch_add(1) > 0) met = true;
      s.setCity_name(text);
      s.setPhone(text);
      s.setSignal(text);
      s.setLat(number);
      s.setLng(number);
      setting.fetch_sub(1);
      done.fetch_add(1);
      done.notify_one();
    }
  };
  const auto sameInMemoryAndDefaults = [&](const kit::UserDefaults& d) {
    return d.stringForKey("last_city") == s.city_name() && d.stringForKey("phone") == s.phone() &&
           d.stringForKey("signal") == s.signal() &&
           d.stringForKey("last_lat") == kit::Value(s.lat()).stringValue() &&
           d.stringForKey("last_lng") == kit::Value(s.lng()).stringValue();
  };
  // Four setters: on a busy machine two of them still run side by side.
  const std::pair<std::string, double> kValues[] = {
      {"合肥", 31.5}, {"芜湖", 30.25}, {"蚌埠", 32.75}, {"安庆", 30.5}};
  std::vector<std::thread> setters;
  for (const auto& [text, number] : kValues) setters.emplace_back(setter, text, number);
  const int perRound = static_cast<int>(std::size(kValues));
  int rounds = 0;
  int roundsMet = 0;
  int apart = 0;
  while (roundsMet < kRoundsMet && rounds < kMostRounds) {
    met = false;
    round.store(++rounds);
    // The checker sleeps: the setters have the processors to themselves.
    for (int d = done.load(); d < perRound * rounds; d = done.load()) done.wait(d);
    roundsMet += met.load();
    apart += !sameInMemoryAndDefaults(defaults());
  }
  over = true;
  for (std::thread& t : setters) t.join();
  EXPECT_EQ(apart, 0) << "setters met in " << roundsMet << " of " << rounds << " rounds";

  s.synchronize();
  EXPECT_TRUE(sameInMemoryAndDefaults(kit::UserDefaults(defaults().filePath())));
}

}  // namespace
