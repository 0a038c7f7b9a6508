// Runs the built program as a person would and stops it with a signal.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gio/gio.h>

#include <cstdio>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "app/TollanProcessTest.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/linux/LinuxPushService.h"
#include "kit/linux/LinuxReachability.h"
#include "kit/linux/testing/ChildProcess.h"
#include "kit/linux/testing/MockBusService.h"
#include "kit/linux/testing/PrivateBus.h"
#include "kit/testing/TestEnvironment.h"
#include "testsupport/PXFakeAppServer.h"

namespace {

using namespace std::chrono_literals;

class TollanHeadlessTest : public TollanProcessTest {
 protected:
  static mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
  }
};

TEST_F(TollanHeadlessTest, StartsLogsItsFirstPageAndStopsCleanlyOnSigterm) {
  kit::testing::ChildProcess app(TOLLAN_BINARY, {"--headless", "--home", home_, "--domain", "http://127.0.0.1:9"});
  ASSERT_TRUE(app.started());
  std::optional<std::string> line = app.waitForLine("first page:", 20s);
  ASSERT_TRUE(line.has_value()) << app.output();
  EXPECT_NE(line->find("PXLaunchGuideRootController"), std::string::npos) << *line;

  app.sendSignal(SIGTERM);
  EXPECT_EQ(app.waitForExit(20s), 0) << app.output();

  EXPECT_EQ(modeOf(home_), 0700u);
  EXPECT_EQ(modeOf(settingsPath()), 0600u);
  std::optional<kit::Value> stored = storedSettings();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ((*stored)["domain"], kit::Value("http://127.0.0.1:9/"));
  EXPECT_TRUE((*stored)["APPFirstLoad:2.1.4"].boolValue());

  // The second launch goes to sign-in, and SIGINT stops it the same way.
  kit::testing::ChildProcess again(TOLLAN_BINARY, {"--headless", "--home", home_});
  line = again.waitForLine("first page:", 20s);
  ASSERT_TRUE(line.has_value()) << again.output();
  EXPECT_NE(line->find("PXNavigationController > PXLoginViewController"), std::string::npos) << *line;
  again.sendSignal(SIGINT);
  EXPECT_EQ(again.waitForExit(20s), 0) << again.output();

  // Closing the terminal it was started from (SIGHUP) ends it in order too,
  // rather than killing it.
  kit::testing::ChildProcess third(TOLLAN_BINARY, {"--headless", "--home", home_});
  ASSERT_TRUE(third.waitForLine("first page:", 20s).has_value()) << third.output();
  third.sendSignal(SIGHUP);
  EXPECT_EQ(third.waitForExit(20s), 0) << third.output();
  EXPECT_NE(third.output().find("signal " + std::to_string(SIGHUP) + ": terminating"), std::string::npos)
      << third.output();
  EXPECT_NE(third.output().find("stopped"), std::string::npos) << third.output();
}

// One app per home: a second start on a home folder in use says so in one
// line and leaves with status 1, touching nothing there; the first goes on.
TEST_F(TollanHeadlessTest, ASecondStartOnAHomeInUseSaysSoInOneLineAndTouchesNothing) {
  kit::testing::ChildProcess app(TOLLAN_BINARY, {"--headless", "--home", home_, "--domain", "http://127.0.0.1:9"});
  ASSERT_TRUE(app.waitForLine("first page:", 20s).has_value()) << app.output();

  // Its --domain would be stored at once by a start that went on.
  kit::testing::ChildProcess second(TOLLAN_BINARY,
                                    {"--headless", "--home", home_, "--domain", "http://127.0.0.1:8"});
  EXPECT_EQ(second.waitForExit(20s), 1) << second.output();
  EXPECT_EQ(second.output(), "tollan: another tollan is running on the home folder " + home_ + "\n");
  EXPECT_EQ((*storedSettings())["domain"], kit::Value("http://127.0.0.1:9/"));

  app.sendSignal(SIGTERM);
  EXPECT_EQ(app.waitForExit(20s), 0) << app.output();
  // Free again once the first has gone.
  kit::testing::ChildProcess third(TOLLAN_BINARY, {"--headless", "--home", home_});
  EXPECT_TRUE(third.waitForLine("first page:", 20s).has_value()) << third.output();
  third.sendSignal(SIGTERM);
  EXPECT_EQ(third.waitForExit(20s), 0) << third.output();
}

TEST_F(TollanHeadlessTest, ASignedInStartLoadsHomeWhichAsksForItsButtonOrder) {
  kit::testing::TestEnvironment env;
  PXFakeAppServer server;
  server.reply("common/module/info", PXFakeAppServer::Reply::envelope(0));
  ASSERT_TRUE(kit::makeDirectories(home_ + "/Library/Preferences"));
  ASSERT_TRUE(kit::writeFileAtomically(
      settingsPath(), R"({"$dict":[["APPFirstLoad:2.1.4",true],["current_user_id","10001"],["current_user_token","t"]]})"));
  kit::testing::ChildProcess app(TOLLAN_BINARY, {"--headless", "--home", home_, "--domain", server.baseUrl()});
  std::optional<std::string> line = app.waitForLine("first page:", 20s);
  ASSERT_TRUE(line.has_value()) << app.output();
  EXPECT_NE(line->find("PXHomeViewController"), std::string::npos) << *line;
  EXPECT_TRUE(env.runUntil([&] { return server.requestCount("common/module/info") > 0; }, 20s)) << app.output();
  app.sendSignal(SIGTERM);
  EXPECT_EQ(app.waitForExit(20s), 0) << app.output();
}

// One text column of the first row `sql` answers in the database at `path`.
std::optional<std::string> queryText(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  std::optional<std::string> result;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
      if (const unsigned char* text = sqlite3_column_text(statement, 0)) result = reinterpret_cast<const char*>(text);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return result;
}

TEST_F(TollanHeadlessTest, APayloadSentToTheRunningAppIsStoredAndAcknowledged) {
  kit::testing::TestEnvironment env;
  PXFakeAppServer server;
  server.reply("common/ack", PXFakeAppServer::Reply::envelope(0));
  // A payload naming nobody is the signed-in person's; with nobody signed in it is not acknowledged.
  ASSERT_TRUE(kit::makeDirectories(home_ + "/Library/Preferences"));
  ASSERT_TRUE(kit::writeFileAtomically(
      settingsPath(), R"({"$dict":[["APPFirstLoad:2.1.4",true],["current_user_id","10001"],["current_user_token","t"]]})"));
  kit::testing::ChildProcess app(TOLLAN_BINARY, {"--headless", "--home", home_, "--domain", server.baseUrl()});
  ASSERT_TRUE(app.waitForLine("first page:", 20s).has_value()) << app.output();

  const std::string payload = root_ + "/payload.json";
  ASSERT_TRUE(kit::writeFileAtomically(payload, R"({"id":4242,"type":2018,"aps":{"alert":"请挪车"}})"));
  kit::testing::ChildProcess send(TOLLAN_BINARY, {"--home", home_, "--push", payload});
  EXPECT_EQ(send.waitForExit(20s), 0) << send.output();
  ASSERT_TRUE(env.runUntil([&] { return server.requestCount("common/ack") > 0; }, 20s)) << app.output();
  EXPECT_EQ(server.lastRequest("common/ack").formValue("msg_ids"), "4242");

  // Not JSON, or a JSON text that is no object: refused, and the app runs on.
  for (const char* bad : {"not json", "[1,2]"}) {
    ASSERT_TRUE(kit::writeFileAtomically(payload, bad));
    kit::testing::ChildProcess refused(TOLLAN_BINARY, {"--home", home_, "--push", payload});
    EXPECT_EQ(refused.waitForExit(20s), 1) << refused.output();
    EXPECT_NE(refused.output().find("not a JSON object"), std::string::npos) << refused.output();
  }

  // The server hears of the push client's device id.
  EXPECT_TRUE(env.runUntil([&] {
    const std::vector<PXFakeAppServer::Request> pinits = server.requestsTo("v2/common/pinit");
    return !pinits.empty() && pinits.back().queryParams.at(0).second.starts_with("LNX");
  }, 20s));

  app.sendSignal(SIGTERM);
  EXPECT_EQ(app.waitForExit(20s), 0) << app.output();
  EXPECT_EQ(queryText(home_ + "/Documents/tollan.db", "select content from app_messages where msg_id=4242"), "请挪车");
  // The first activation registered the installation: the device id is the push client's.
  const std::optional<kit::Value> stored = storedSettings();
  ASSERT_TRUE(stored.has_value());
  EXPECT_TRUE((*stored)["current_udid"].stringValue().starts_with("LNX")) << kit::Json::write(*stored);

  // With no app running on the home folder, the sender says so.
  kit::testing::ChildProcess nobody(TOLLAN_BINARY, {"--home", home_, "--push", payload});
  EXPECT_EQ(nobody.waitForExit(20s), 1);
  EXPECT_NE(nobody.output().find("no application is running"), std::string::npos) << nobody.output();
}

// Every payload the sender was told "ok" for is stored, also when the app is
// ended right after the last one, before their hand-over was due.
TEST_F(TollanHeadlessTest, PushesAnsweredOkAreStoredWhenSigtermFollowsAtOnce) {
  kit::testing::TestEnvironment env;
  PXFakeAppServer server;
  server.reply("common/ack", PXFakeAppServer::Reply::envelope(0));
  kit::testing::ChildProcess app(TOLLAN_BINARY, {"--headless", "--home", home_, "--domain", server.baseUrl()});
  ASSERT_TRUE(app.waitForLine("first page:", 20s).has_value()) << app.output();
  const std::string database = home_ + "/Documents/tollan.db";
  const auto stored = [&](const std::string& where) {
    return std::stoi(queryText(database, ("select count(1) from app_messages where " + where).c_str()).value_or("0"));
  };
  // The message store opens with the first activation; a stored probe shows it is open.
  bool open = false;
  for (int probe = 1; probe <= 200 && !open; ++probe) {
    kit::LinuxPushService::send(home_, R"({"type":2017,"id":)" + std::to_string(probe) + "}", nullptr);
    std::this_thread::sleep_for(100ms);
    open = stored("msg_id < 1000") > 0;
  }
  ASSERT_TRUE(open) << app.output();

  constexpr int kPushes = 200;
  int answeredOk = 0;
  for (int id = 5000; id < 5000 + kPushes; ++id) {
    std::string error;
    if (kit::LinuxPushService::send(home_, R"({"type":2017,"id":)" + std::to_string(id) + "}", &error)) {
      ++answeredOk;
    } else {
      ADD_FAILURE() << error;
    }
  }
  std::this_thread::sleep_for(50ms);
  app.sendSignal(SIGTERM);
  EXPECT_EQ(app.waitForExit(20s), 0) << app.output();
  EXPECT_EQ(answeredOk, kPushes);
  EXPECT_EQ(stored("msg_id >= 5000"), answeredOk);
}

// A machine with hostile files where the app reads outside input: a pipe as
// the contacts file, pipes and endless or huge files under picture names in
// the album and camera folders; and the Caches of a run killed during an
// alarm. The app starts, sorts what that run left, and ends on SIGTERM.
TEST_F(TollanHeadlessTest, HostileOutsideFilesAndAKilledAlarmRunLeaveTheAppStartingAndEndingCleanly) {
  const std::string pictures = root_ + "/pictures";
  ASSERT_TRUE(kit::makeDirectories(pictures));
  ASSERT_EQ(::mkfifo((pictures + "/x.jpg").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", (pictures + "/zero.jpg").c_str()), 0);
  {
    std::FILE* huge = std::fopen((pictures + "/huge.jpg").c_str(), "w");
    ASSERT_NE(huge, nullptr);
    ASSERT_EQ(::ftruncate(::fileno(huge), off_t{3} << 30), 0);
    std::fclose(huge);
  }
  const std::string contacts = root_ + "/contacts.vcf";
  ASSERT_EQ(::mkfifo(contacts.c_str(), 0600), 0);
  const std::string caches = home_ + "/Library/Caches";
  const std::string uploaded = caches + "/alarmRecord_1765500000.000000_0.000000_0.000000.amr";
  ASSERT_TRUE(kit::makeDirectories(caches));
  ASSERT_TRUE(kit::writeFileAtomically(uploaded, "#!AMR\n"));

  kit::testing::ChildProcess app(TOLLAN_BINARY, {"--headless", "--home", home_, "--domain", "http://127.0.0.1:9",
                                                 "--contacts", contacts, "--album", pictures, "--camera", pictures});
  // Nothing says the server has that segment: it is kept aside, not removed
  // (sorted off the main loop, before or after the first page shows).
  ASSERT_TRUE(app.waitForLine("kept as", 20s).has_value()) << app.output();
  if (app.output().find("first page:") == std::string::npos) {
    ASSERT_TRUE(app.waitForLine("first page:", 20s).has_value()) << app.output();
  }
  EXPECT_FALSE(kit::fileExists(uploaded));
  EXPECT_TRUE(kit::fileExists(home_ + "/Documents/alarmRecords/alarmRecord_1765500000.000000_0.000000_0.000000.amr"));
  app.sendSignal(SIGTERM);
  EXPECT_EQ(app.waitForExit(10s), 0) << app.output();
}

// SIGTERM while the retry queue replays a trip end to a server whose reply
// trickles in: the app ends at once, and the archive stays for the next run.
TEST_F(TollanHeadlessTest, SigtermDuringATricklingReplayEndsAtOnceAndKeepsTheArchive) {
  if (kit::LinuxReachability::statusOfInterfaces() == kit::NetworkStatus::kNotReachable) {
    GTEST_SKIP() << "no network interface is up, so the app replays nothing";
  }
  kit::testing::TestEnvironment env;
  PXFakeAppServer server;
  server.reply("move/3/end", PXFakeAppServer::Reply::trickle(std::string(1000, ' '), 200ms));
  // Level 3: no owed work of an earlier version, which would go to the outbox.
  const std::string archive = home_ + "/Library/Caches/network/3_1765500000_7_1.110";
  ASSERT_TRUE(kit::makeDirectories(home_ + "/Library/Caches/network"));
  const kit::Value request{{"url", "move/3/end"}, {"params", kit::Value{{"lat", 30.25}}}, {"sync", true},
                           {"method", 1},         {"timeOutSeconds", 20}};
  ASSERT_TRUE(kit::writeFileAtomically(archive, kit::Archive::encode(request)));

  kit::testing::ChildProcess app(TOLLAN_BINARY, {"--headless", "--home", home_, "--domain", server.baseUrl()});
  ASSERT_TRUE(env.runUntil([&] { return server.requestCount("move/3/end") == 1; }, 30s)) << app.output();
  app.sendSignal(SIGTERM);
  EXPECT_EQ(app.waitForExit(10s), 0) << app.output();
  EXPECT_TRUE(kit::fileExists(archive));
}

// GeoClue on the machine's bus that answers GetClient with another type, or
// holds it for an agent that never comes: the app goes on without a position
// and SIGTERM still ends it at once.
TEST_F(TollanHeadlessTest, SigtermEndsTheAppWhateverGeoClueAnswers) {
  kit::testing::TestEnvironment env;
  kit::testing::PrivateBus bus;
  ASSERT_TRUE(bus.started());
  struct Case {
    const char* name;
    bool holds;
  };
  for (const Case c : {Case{"another type", false}, Case{"held", true}}) {
    SCOPED_TRACE(c.name);
    std::vector<kit::DBusConnection::MethodCall> held;
    kit::testing::MockBusService geoClue("org.freedesktop.GeoClue2");
    geoClue.on("org.freedesktop.GeoClue2.Manager", "GetClient", [&](const kit::DBusConnection::MethodCall& call) {
      if (c.holds) {
        held.push_back(call);
      } else {
        call.reply(g_variant_new("(s)", "/org/freedesktop/GeoClue2/Client/1"));
      }
    });
    ASSERT_TRUE(env.runUntil([&] { return geoClue.isOwner(); }));

    kit::testing::ChildProcess app(TOLLAN_BINARY, {"--headless", "--home", home_, "--domain", "http://127.0.0.1:9"});
    ASSERT_TRUE(env.runUntil([&] { return !geoClue.calls().empty(); }, 20s)) << app.output();
    ASSERT_TRUE(app.waitForLine("first page:", 20s).has_value()) << app.output();
    if (!c.holds) {
      EXPECT_TRUE(app.waitForLine("location: GeoClue is not available", 10s).has_value()) << app.output();
    }
    app.sendSignal(SIGTERM);
    EXPECT_EQ(app.waitForExit(10s), 0) << app.output();
  }
}

}  // namespace
