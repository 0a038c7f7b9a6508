#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "kit/base/NotificationCenter.h"
#include "kit/base/Value.h"
#include "kit/base/WeakPtr.h"

struct sqlite3;
struct sqlite3_stmt;

// The values bound into a statement: positional ("?") or named (":name").
// Every value that comes from outside the code goes in this way, never into the SQL text.
class PXSQLArgs {
 public:
  PXSQLArgs() = default;
  PXSQLArgs(std::initializer_list<kit::Value> values) : positional_(values) {}  // NOLINT
  PXSQLArgs(std::vector<kit::Value> values) : positional_(std::move(values)) {}  // NOLINT
  PXSQLArgs(kit::Dictionary named) : named_(std::move(named)), isNamed_(true) {}  // NOLINT

  bool isNamed() const { return isNamed_; }
  const std::vector<kit::Value>& positional() const { return positional_; }
  const kit::Dictionary& named() const { return named_; }

 private:
  std::vector<kit::Value> positional_;
  kit::Dictionary named_;
  bool isNamed_ = false;
};

// One SQLite database of the sandbox's Documents folder: "tollan.db" (messages,
// identity results, history places, track access times) or "config.db"
// (reference data). The manager places the file from the bundle, upgrades it with
// the bundle's scripts "<db_name>_<version>.sql", and runs statements.
//
// Threads: any. Each database serves its callers one at a time, in turn, on the
// callers' own threads, so two statements never run at once; a caller waits for its turn. Until
// setupDatabase() begins, every operation answers its empty result (nullopt, 0,
// false, -1); statements made while the set-up runs wait until the file is in place.
//
//   PXDBManager& db = PXDBManager::sharedInstance();
//   int64_t unread = db.count("select count(1) from app_messages where is_read=0 and category=?", {3});
class PXDBManager {
 public:
  // "tollan.db".
  PXDBManager();
  PXDBManager(std::string dbName, bool forceOverride);
  ~PXDBManager();
  PXDBManager(const PXDBManager&) = delete;
  PXDBManager& operator=(const PXDBManager&) = delete;

  // The current context's managers of "tollan.db" and "config.db" (the latter
  // made with force_override on: it is replaced at its set-up unless told otherwise).
  static PXDBManager& sharedInstance();
  static PXDBManager& configInstance();

  const std::string& db_name() const { return dbName_; }
  const std::string& db_path() const { return dbPath_; }
  bool force_override() const;
  void setForce_override(bool value);
  bool isReady() const;

  // Places the file, runs the upgrade scripts above its recorded version and
  // starts closing the connection at termination. Once per manager; blocks
  // until done (start-up calls it from the worker queue).
  void setupDatabase();
  void closeDB();
  void onAppTerminal() { closeDB(); }

  // The highest version in app_versions; 0 when there is none or it cannot be read.
  int latestDatabaseVersion();

  // Rows as dictionaries (column name to value, in column order); nullopt when
  // the statement fails or the database is not available.
  std::optional<std::vector<kit::Dictionary>> queryDictObjects(const std::string& sql, const PXSQLArgs& args = {});
  std::optional<kit::Dictionary> queryDictObject(const std::string& sql, const PXSQLArgs& args = {});
  // Rows as records (T::initWithDictionary with the row). A row that does not
  // make a record is left out of a list.
  template <typename T>
  std::optional<std::vector<T>> queryObjects(const std::string& sql, const PXSQLArgs& args = {});
  template <typename T>
  std::optional<T> queryObject(const std::string& sql, const PXSQLArgs& args = {});
  // The first column of every row as a number, or as text (NULLs left out).
  std::optional<std::vector<double>> queryNumbers(const std::string& sql, const PXSQLArgs& args = {});
  std::optional<std::vector<std::string>> queryTexts(const std::string& sql, const PXSQLArgs& args = {});
  // The first row's first column as text; nullopt when there is no row or it is NULL.
  std::optional<std::string> queryText(const std::string& sql, const PXSQLArgs& args = {});
  // The first column of the first row as an integer; 0 when there is none.
  int64_t count(const std::string& sql, const PXSQLArgs& args = {});
  // Runs one statement; false when it fails.
  bool executeUpdate(const std::string& sql, const PXSQLArgs& args = {});

  enum class OnConflict { kAbort, kIgnore };
  // "insert into <table>(<keys>) values(:<keys>)" with the dictionary's values
  // bound by name, keys in the dictionary's order. The new row id; 0 when
  // kIgnore skipped the row; -1 when the dictionary is empty, a name is not a
  // plain identifier, or the insert fails.
  int64_t executeInsert(const kit::Dictionary& values, const std::string& table,
                        OnConflict onConflict = OnConflict::kAbort);
  // Runs every statement of a UTF-8 SQL file; false when it cannot be read or a statement fails.
  bool executeSQLFile(const std::string& path);
  // The version of an upgrade script: the integer after the name's last "_"
  // ("tollan.db_12.sql" is 12); 0 for a file not named after this database.
  int versionOfSQLFile(const std::string& path) const;

  // How long a statement waits for a lock another process holds (default 2 s).
  void setBusyTimeoutForTesting(int milliseconds);

 private:
  class Connection;
  enum class FileState { kUsable, kReplace, kBroken, kUnavailable };

  // Runs `work` in turn with the open connection, or answers `fallback`
  // when the manager is not ready or the database cannot be used.
  template <typename R, typename F>
  R perform(R fallback, F&& work);
  void runOnExecutor(const std::function<void()>& task);
  // Takes the next turn, releases `lock`, and runs `task` when the turn comes;
  // runs it at once when called from work that holds the turn.
  void postAndWait(std::unique_lock<std::mutex>& lock, const std::function<void()>& task);
  Connection* connection();  // Turn holder only.
  void closeOnExecutor();
  int latestVersionOnExecutor(int* sqliteError);
  void setUpOnExecutor();
  FileState inspectExistingFile();
  bool copyFromBundle();
  void runUpgradeScripts();
  std::optional<std::vector<kit::Dictionary>> rowsOnExecutor(const std::string& sql, const PXSQLArgs& args);
  void observeTermination();

  const std::string dbName_;
  const std::string dbPath_;
  const std::string bundlePath_;

  mutable std::mutex mutex_;  // Guards the flags below and the order of the turns.
  bool forceOverride_;
  bool ready_ = false;

  // Turn holder only.
  std::unique_ptr<Connection> connection_;
  bool unavailable_ = false;
  int busyTimeoutMs_ = 2000;  // The file could not be used at set-up: run without it until the next start.

  kit::ObserverToken terminateObserver_;  // Main thread.
  kit::WeakPtr<PXDBManager> weakSelf_;
  // One statement at a time, in the order they were asked for: a caller takes
  // a ticket under mutex_ and runs its work on its own thread when its turn
  // comes (a hop to a thread of the database's own would cost two thread
  // switches per statement).
  std::mutex turnMutex_;
  std::condition_variable turnSignal_;
  uint64_t nextTicket_ = 0;  // Guarded by mutex_.
  uint64_t nowServing_ = 0;  // Guarded by turnMutex_.
  std::atomic<std::thread::id> turnHolder_{};
  kit::WeakPtrFactory<PXDBManager> weakFactory_{this};  // Last member.
};

template <typename T>
std::optional<std::vector<T>> PXDBManager::queryObjects(const std::string& sql, const PXSQLArgs& args) {
  std::optional<std::vector<kit::Dictionary>> rows = queryDictObjects(sql, args);
  if (!rows) return std::nullopt;
  std::vector<T> objects;
  objects.reserve(rows->size());
  for (kit::Dictionary& row : *rows) {
    T object;
    if (object.initWithDictionary(kit::Value(std::move(row)))) objects.push_back(std::move(object));
  }
  return objects;
}

template <typename T>
std::optional<T> PXDBManager::queryObject(const std::string& sql, const PXSQLArgs& args) {
  std::optional<kit::Dictionary> row = queryDictObject(sql, args);
  if (!row) return std::nullopt;
  T object;
  if (!object.initWithDictionary(kit::Value(std::move(*row)))) return std::nullopt;
  return object;
}
