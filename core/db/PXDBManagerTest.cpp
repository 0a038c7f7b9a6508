#include "core/db/PXDBManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/testing/TestEnvironment.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// A bundle of the test's own: the shipped databases plus the scripts a test adds.
class TestBundle {
 public:
  TestBundle() {
    std::string pattern = "/tmp/tollan-bundle-XXXXXX";
    path_ = ::mkdtemp(pattern.data());
    for (const char* name : {"tollan.db", "config.db"}) {
      std::optional<std::string> db = kit::readFile(std::string(PX_TEST_BUNDLE_DIR) + "/" + name);
      if (db) kit::writeFileAtomically(kit::joinPath(path_, name), *db);
    }
  }
  ~TestBundle() { kit::removeTree(path_); }
  void add(const std::string& relativePath, const std::string& contents) {
    const std::string full = kit::joinPath(path_, relativePath);
    kit::makeDirectories(full.substr(0, full.find_last_of('/')));
    kit::writeFileAtomically(full, contents);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Log lines of one test.
class LogCapture {
 public:
  LogCapture() {
    id_ = kit::Log::addSink([this](kit::LogLevel, const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_ += line + "\n";
    });
  }
  ~LogCapture() { kit::Log::removeSink(id_); }
  std::string text() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  int id_;
  std::mutex mutex_;
  std::string lines_;
};

class PXDBManagerTest : public ::testing::Test {
 protected:
  TestBundle bundle_;
  kit::testing::TestEnvironment env_{{bundle_.path()}};

  std::string documents() { return env_.context().sandbox().documentsPath(); }
  PXDBManager& db() { return PXDBManager::sharedInstance(); }
  PXDBManager& config() { return PXDBManager::configInstance(); }
  int64_t messageCount() { return db().count("select count(1) from app_messages"); }
  void insertMessage(int msgId) {
    ASSERT_GT(db().executeInsert({{"msg_id", msgId}, {"content", "hello"}}, "app_messages"), 0);
  }
};

TEST_F(PXDBManagerTest, FirstLaunchCopiesBothDatabasesFromTheBundle) {
  db().setupDatabase();
  config().setupDatabase();
  EXPECT_TRUE(kit::fileExists(documents() + "/tollan.db"));
  EXPECT_EQ(db().db_path(), documents() + "/tollan.db");
  EXPECT_EQ(db().latestDatabaseVersion(), 1);
  EXPECT_EQ(messageCount(), 0);
  EXPECT_GT(config().count("select count(1) from app_citys"), 300);
  EXPECT_GT(config().count("select count(1) from app_sfz_areacodes"), 3000);
}

TEST_F(PXDBManagerTest, BeforeSetUpEveryOperationAnswersNothing) {
  EXPECT_FALSE(db().isReady());
  EXPECT_EQ(db().queryDictObjects("select 1"), std::nullopt);
  EXPECT_EQ(db().queryText("select 'a'"), std::nullopt);
  EXPECT_EQ(db().count("select 1"), 0);
  EXPECT_FALSE(db().executeUpdate("create table t(a)"));
  EXPECT_EQ(db().executeInsert({{"msg_id", 1}}, "app_messages"), -1);
  EXPECT_EQ(db().latestDatabaseVersion(), 0);
  EXPECT_FALSE(kit::fileExists(documents() + "/tollan.db"));
}

TEST_F(PXDBManagerTest, UpgradeScriptsRunInNumericOrderAboveTheRecordedVersion) {
  // 10 sorts before 3 by name; the version order must win. Version 1 is already recorded.
  bundle_.add("tollan.db_10.sql", "insert into app_messages(msg_id, content) values(10, (select content from app_messages where msg_id=3) || '+10');");
  bundle_.add("sql/tollan.db_3.sql", "insert into app_messages(msg_id, content) values(3, 'three');");
  bundle_.add("tollan.db_1.sql", "insert into app_messages(msg_id) values(1);");
  bundle_.add(".hidden/tollan.db_4.sql", "insert into app_messages(msg_id) values(4);");
  bundle_.add("config.db_2.sql", "insert into app_messages(msg_id) values(2);");
  db().setupDatabase();

  EXPECT_EQ(db().queryText("select content from app_messages where msg_id=10"), "three+10");
  EXPECT_EQ(messageCount(), 2);
  EXPECT_EQ(db().latestDatabaseVersion(), 10);
  EXPECT_EQ(db().count("select count(1) from app_versions"), 3);  // 1, 3 and 10, each once

  // Recorded: nothing runs again at the next start.
  env_.restartContext();
  db().setupDatabase();
  EXPECT_EQ(messageCount(), 2);
}

TEST_F(PXDBManagerTest, AFailedScriptIsRolledBackAndLaterScriptsWait) {
  LogCapture log;
  bundle_.add("tollan.db_2.sql", "create table extra(a); insert into extra values(1);");
  bundle_.add("tollan.db_3.sql", "insert into extra values(3); insert into no_such_table values(1);");
  bundle_.add("tollan.db_4.sql", "insert into extra values(4);");
  db().setupDatabase();
  EXPECT_EQ(db().latestDatabaseVersion(), 2);
  EXPECT_EQ(db().count("select sum(a) from extra"), 1);  // Nothing of script 3 stays.
  EXPECT_THAT(log.text(), HasSubstr("tollan.db_3.sql failed"));

  // Mended in a later release: the scripts run at the next start.
  bundle_.add("tollan.db_3.sql", "insert into extra values(3);");
  env_.restartContext();
  db().setupDatabase();
  EXPECT_EQ(db().latestDatabaseVersion(), 4);
  EXPECT_EQ(db().count("select sum(a) from extra"), 8);
}

TEST_F(PXDBManagerTest, ScriptVersionsComeFromTheName) {
  struct Case {
    const char* path;
    int version;
  };
  const Case kCases[] = {
      {"/b/tollan.db_3.sql", 3},     {"/b/tollan.db_12.sql", 12}, {"tollan.db_x_7.sql", 7},
      {"/b/config.db_3.sql", 0},     {"/b/tollan.db.sql", 0},     {"/b/tollan.db_abc.sql", 0},
      {"/b/tollan.db_-2.sql", 0},    {"", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(db().versionOfSQLFile(c.path), c.version);
  }
}

TEST_F(PXDBManagerTest, ConfigIsReplacedWhenToldWhileMessagesStay) {
  db().setupDatabase();
  config().setupDatabase();
  insertMessage(7);
  ASSERT_TRUE(config().executeUpdate("delete from app_citys"));

  // Same application version: config.db is kept as it is.
  env_.restartContext();
  config().setForce_override(false);
  config().setupDatabase();
  EXPECT_EQ(config().count("select count(1) from app_citys"), 0);

  // A new version: the shipped file replaces it; the main database keeps its messages.
  env_.restartContext();
  db().setupDatabase();
  EXPECT_TRUE(config().force_override());
  config().setupDatabase();
  EXPECT_GT(config().count("select count(1) from app_citys"), 300);
  EXPECT_EQ(messageCount(), 1);
}

TEST_F(PXDBManagerTest, AMainDatabaseWithoutAVersionIsReplaced) {
  db().setupDatabase();
  insertMessage(7);
  ASSERT_TRUE(db().executeUpdate("delete from app_versions"));
  env_.restartContext();
  db().setupDatabase();
  EXPECT_EQ(db().latestDatabaseVersion(), 1);
  EXPECT_EQ(messageCount(), 0);
}

TEST_F(PXDBManagerTest, ADamagedFileIsKeptAsideAndReplaced) {
  LogCapture log;
  kit::writeFileAtomically(documents() + "/tollan.db", std::string(8192, 'x'));
  env_.clock().setWallTime(kit::Time::fromSecondsSince1970(1700000000));
  db().setupDatabase();
  EXPECT_EQ(db().latestDatabaseVersion(), 1);
  EXPECT_TRUE(db().executeInsert({{"msg_id", 1}}, "app_messages") > 0);
  std::optional<std::string> kept = kit::readFile(documents() + "/tollan.db.broken-1700000000");
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(*kept, std::string(8192, 'x'));
  EXPECT_THAT(log.text(), HasSubstr("damaged"));
}

TEST_F(PXDBManagerTest, ALockedFileIsKeptAndTheAppRunsWithoutIt) {
  db().setupDatabase();
  insertMessage(7);
  env_.restartContext();

  // Another program holds the file exclusively while the app starts.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(documents().append("/tollan.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                "insert into app_versions values(1); ",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  LogCapture log;
  db().setBusyTimeoutForTesting(0);
  db().setupDatabase();
  EXPECT_THAT(log.text(), HasSubstr("keeping the file"));
  EXPECT_EQ(messageCount(), 0);
  EXPECT_EQ(db().executeInsert({{"msg_id", 8}}, "app_messages"), -1);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  // Nothing was lost: the next start finds the message.
  env_.restartContext();
  db().setupDatabase();
  EXPECT_EQ(messageCount(), 1);
  EXPECT_TRUE(kit::fileExists(documents() + "/tollan.db"));
}

TEST_F(PXDBManagerTest, AnUnopenableDatabaseLeavesAWorkingAppWithoutTheStore) {
  LogCapture log;
  kit::makeDirectories(documents() + "/tollan.db");  // A folder where the file should be.
  db().setupDatabase();
  EXPECT_EQ(messageCount(), 0);
  EXPECT_EQ(db().queryDictObjects("select * from app_messages"), std::nullopt);
  EXPECT_FALSE(db().executeUpdate("delete from app_messages"));
  EXPECT_FALSE(log.text().empty());
}

TEST_F(PXDBManagerTest, StatementsMadeDuringSetUpWaitForIt) {
  // A script that takes a while, so the query below would overtake it if it could.
  std::string script = "create table slow(a);";
  for (int i = 0; i < 2000; ++i) script += "insert into slow values(" + std::to_string(i) + ");";
  bundle_.add("tollan.db_2.sql", script);
  PXDBManager& manager = db();
  std::thread starter([&manager] { manager.setupDatabase(); });
  while (!manager.isReady()) std::this_thread::yield();
  EXPECT_EQ(manager.count("select count(1) from slow"), 2000);
  starter.join();
}

TEST_F(PXDBManagerTest, BindsValuesByPositionAndByName) {
  db().setupDatabase();
  const std::string hostile = "x'); drop table app_messages; --";
  ASSERT_GT(db().executeInsert({{"msg_id", 5}, {"content", hostile}, {"sid", kit::Value()}}, "app_messages"), 0);
  EXPECT_EQ(db().queryText("select content from app_messages where msg_id=?", {5}), hostile);
  EXPECT_EQ(db().count("select count(1) from app_messages where content=:c", kit::Dictionary{{"c", hostile}}), 1);
  EXPECT_EQ(db().queryText("select sid from app_messages where msg_id=5"), std::nullopt);  // NULL
  // Names bind by name whatever the order of the values, a name used twice included.
  const char* twice = "select count(1) from app_messages where msg_id=:m and (content=:c or sid=:c)";
  EXPECT_EQ(db().count(twice, kit::Dictionary{{"c", hostile}, {"m", 5}}), 1);
  EXPECT_EQ(db().count(twice, kit::Dictionary{{"m", 5}, {"c", hostile}}), 1);
  EXPECT_EQ(db().count(twice, kit::Dictionary{{"m", 5}, {"c", "other"}}), 0);

  std::optional<kit::Dictionary> row = db().queryDictObject("select msg_id, content, 1.5 as f from app_messages");
  ASSERT_TRUE(row);
  EXPECT_EQ(*row->find("msg_id"), kit::Value(5));
  EXPECT_EQ(*row->find("f"), kit::Value(1.5));
  EXPECT_EQ(row->entries().front().first, "msg_id");
}

TEST_F(PXDBManagerTest, InsertRefusesWhatItCannotBuildSafely) {
  db().setupDatabase();
  EXPECT_EQ(db().executeInsert({}, "app_messages"), -1);
  EXPECT_EQ(db().executeInsert({{"msg_id", 1}}, "app_messages; drop table app_versions"), -1);
  EXPECT_EQ(db().executeInsert({{"msg_id) values(1); --", 1}}, "app_messages"), -1);
  EXPECT_EQ(db().executeInsert({{"no_such_column", 1}}, "app_messages"), -1);
  EXPECT_EQ(messageCount(), 0);
  EXPECT_EQ(db().latestDatabaseVersion(), 1);
}

TEST_F(PXDBManagerTest, AServerMessageIsStoredOnce) {
  db().setupDatabase();
  const kit::Dictionary message{{"msg_id", 9}, {"content", "a"}};
  EXPECT_GT(db().executeInsert(message, "app_messages", PXDBManager::OnConflict::kIgnore), 0);
  EXPECT_EQ(db().executeInsert(message, "app_messages", PXDBManager::OnConflict::kIgnore), 0);
  EXPECT_EQ(db().executeInsert(message, "app_messages"), -1);
  // Local reminders (id 0) may repeat.
  EXPECT_GT(db().executeInsert({{"msg_id", 0}}, "app_messages", PXDBManager::OnConflict::kIgnore), 0);
  EXPECT_GT(db().executeInsert({{"msg_id", 0}}, "app_messages", PXDBManager::OnConflict::kIgnore), 0);
  EXPECT_EQ(messageCount(), 3);
}

TEST_F(PXDBManagerTest, TextAndNumberListsTakeTheFirstColumn) {
  db().setupDatabase();
  ASSERT_TRUE(db().executeUpdate("insert into app_messages(msg_id, sid) values(1, 'a'), (2, NULL), (3, 'c')"));
  EXPECT_THAT(*db().queryTexts("select sid from app_messages order by msg_id"), ElementsAre("a", "c"));
  EXPECT_THAT(*db().queryNumbers("select msg_id from app_messages order by msg_id"), ElementsAre(1, 2, 3));
  EXPECT_TRUE(db().queryTexts("select sid from app_messages where msg_id > 5")->empty());
  EXPECT_EQ(db().queryTexts("select nonsense from nowhere"), std::nullopt);
  EXPECT_EQ(db().count("select nonsense from nowhere"), 0);
}

TEST_F(PXDBManagerTest, WorkerThreadsShareTheDatabaseSafely) {
  db().setupDatabase();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 50; ++i) {
        db().executeInsert({{"msg_id", t * 1000 + i + 1}}, "app_messages");
        db().count("select count(1) from app_messages where is_read=0");
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(messageCount(), 200);
}

// The file is in write-ahead mode: while a connection is open its log file
// stays beside it; closing the last connection folds the log in and removes
// it. That is what shows the connection closed.
TEST_F(PXDBManagerTest, TerminationClosesTheConnectionAndALaterUseReopensIt) {
  db().setupDatabase();
  env_.runUntil([] { return true; });
  insertMessage(1);
  const std::string log = db().db_path() + "-wal";
  ASSERT_TRUE(kit::fileExists(log));
  kit::NotificationCenter::defaultCenter().post(kit::ApplicationNotification::kWillTerminate);
  EXPECT_FALSE(kit::fileExists(log));
  EXPECT_EQ(messageCount(), 1);
}

}  // namespace
