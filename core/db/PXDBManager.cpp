#include "core/db/PXDBManager.h"

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>

#include "core/kit/QKFileManager.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/base/Log.h"
#include "kit/base/Time.h"

namespace {

constexpr size_t kStatementCacheSize = 64;

bool isIdentifier(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return !(name[0] >= '0' && name[0] <= '9');
}

bool isCorruption(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A copy written beside the target and renamed over it, so an interrupted copy
// never leaves half a database in place.
bool copyFile(const std::string& from, const std::string& to) {
  std::optional<std::string> contents = kit::readFile(from);
  return contents && kit::writeFileAtomically(to, *contents, 0600);
}

void removeDatabaseFiles(const std::string& path) {
  kit::removeFile(path);
  kit::removeFile(path + "-wal");
  kit::removeFile(path + "-shm");
  kit::removeFile(path + "-journal");
}

// Holds a context's second manager: singletons are kept by type.
struct PXConfigDBManagerHolder {
  PXDBManager manager{"config.db", /*forceOverride=*/true};
};

}  // namespace

// The open SQLite connection with its prepared statements. Turn holder only.
class PXDBManager::Connection {
 public:
  explicit Connection(sqlite3* db) : db_(db) {}
  ~Connection() {
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close_v2(db_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* db() const { return db_; }

  // A prepared statement for `sql`, reset and with its bindings cleared; kept for
  // the next use of the same text. nullptr when it does not compile.
  sqlite3_stmt* prepare(const std::string& sql) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
      sqlite3_finalize(statement);
      return nullptr;
    }
    if (!statement) return nullptr;  // Only blanks or a comment.
    if (statements_.size() >= kStatementCacheSize) {
      for (auto& [text, old] : statements_) sqlite3_finalize(old);
      statements_.clear();
    }
    statements_.emplace(sql, statement);
    return statement;
  }

 private:
  sqlite3* db_;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

namespace {

bool bindValue(sqlite3_stmt* statement, int index, const kit::Value& value) {
  switch (value.type()) {
    case kit::Value::Type::kNull:
      return sqlite3_bind_null(statement, index) == SQLITE_OK;
    case kit::Value::Type::kBool:
    case kit::Value::Type::kInt:
      return sqlite3_bind_int64(statement, index, value.intValue()) == SQLITE_OK;
    case kit::Value::Type::kDouble:
      return sqlite3_bind_double(statement, index, value.doubleValue()) == SQLITE_OK;
    case kit::Value::Type::kString: {
      const std::string& text = value.asString();
      // Static: the value outlives the step, and the statement is reset before we return.
      return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8) ==
             SQLITE_OK;
    }
    case kit::Value::Type::kData: {
      const kit::Value::Data& data = value.asData();
      return sqlite3_bind_blob64(statement, index, data.data(), data.size(), SQLITE_STATIC) == SQLITE_OK;
    }
    case kit::Value::Type::kArray:
    case kit::Value::Type::kDictionary: {
      const std::string json = kit::Json::write(value);
      return sqlite3_bind_text64(statement, index, json.data(), json.size(), SQLITE_TRANSIENT, SQLITE_UTF8) ==
             SQLITE_OK;
    }
  }
  return false;
}

// Binds ":name" parameters from `named`. A statement whose parameters are the
// dictionary's keys in its order (the inserts made from a dictionary) binds by
// position, without a lookup per name.
bool bindNamed(sqlite3_stmt* statement, const kit::Dictionary& named) {
  const int count = sqlite3_bind_parameter_count(statement);
  const std::vector<kit::Dictionary::Entry>& entries = named.entries();
  bool inOrder = count == static_cast<int>(entries.size());
  for (int i = 1; inOrder && i <= count; ++i) {
    const char* name = sqlite3_bind_parameter_name(statement, i);
    inOrder = name && name[0] == ':' && entries[static_cast<size_t>(i - 1)].first == name + 1;
  }
  for (int i = 1; i <= count; ++i) {
    const kit::Value* value = nullptr;
    if (inOrder) {
      value = &entries[static_cast<size_t>(i - 1)].second;
    } else {
      const char* name = sqlite3_bind_parameter_name(statement, i);
      if (!name || name[0] != ':') continue;
      value = named.find(name + 1);
    }
    if (value && !bindValue(statement, i, *value)) return false;
  }
  return true;
}

bool bindArgs(sqlite3_stmt* statement, const PXSQLArgs& args) {
  const int count = sqlite3_bind_parameter_count(statement);
  if (!args.isNamed()) {
    const std::vector<kit::Value>& values = args.positional();
    for (int i = 0; i < count && i < static_cast<int>(values.size()); ++i) {
      if (!bindValue(statement, i + 1, values[static_cast<size_t>(i)])) return false;
    }
    return true;
  }
  return bindNamed(statement, args.named());
}

kit::Value columnValue(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return kit::Value(static_cast<int64_t>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
      return kit::Value(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      return kit::Value(std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column))));
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, column));
      const auto size = static_cast<size_t>(sqlite3_column_bytes(statement, column));
      return kit::Value(kit::Value::Data(bytes, bytes + size));
    }
    default:
      return kit::Value();
  }
}

// Resets the statement when the scope ends, so the next user finds it clean and
// no bound text is referenced after its owner is gone.
class StatementScope {
 public:
  explicit StatementScope(sqlite3_stmt* statement) : statement_(statement) {}
  ~StatementScope() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  StatementScope(const StatementScope&) = delete;
  StatementScope& operator=(const StatementScope&) = delete;

 private:
  sqlite3_stmt* statement_;
};

}  // namespace

PXDBManager::PXDBManager() : PXDBManager("tollan.db", false) {}

PXDBManager::PXDBManager(std::string dbName, bool forceOverride)
    : dbName_(std::move(dbName)),
      dbPath_(kit::AppContext::current().sandbox().documentsPath() + "/" + dbName_),
      bundlePath_(kit::AppContext::current().sandbox().bundlePath()),
      forceOverride_(forceOverride) {
  weakSelf_ = weakFactory_.weakPtr();
}

PXDBManager::~PXDBManager() {
  runOnExecutor([this] { closeOnExecutor(); });
}

PXDBManager& PXDBManager::sharedInstance() { return kit::AppContext::current().singleton<PXDBManager>(); }

PXDBManager& PXDBManager::configInstance() {
  return kit::AppContext::current().singleton<PXConfigDBManagerHolder>().manager;
}

bool PXDBManager::force_override() const {
  std::lock_guard lock(mutex_);
  return forceOverride_;
}

void PXDBManager::setForce_override(bool value) {
  std::lock_guard lock(mutex_);
  forceOverride_ = value;
}

bool PXDBManager::isReady() const {
  std::lock_guard lock(mutex_);
  return ready_;
}

void PXDBManager::runOnExecutor(const std::function<void()>& task) {
  std::unique_lock lock(mutex_);
  postAndWait(lock, task);
}

void PXDBManager::postAndWait(std::unique_lock<std::mutex>& lock, const std::function<void()>& task) {
  if (turnHolder_.load() == std::this_thread::get_id()) {
    lock.unlock();
    task();
    return;
  }
  const uint64_t ticket = nextTicket_++;
  lock.unlock();
  std::unique_lock turn(turnMutex_);
  turnSignal_.wait(turn, [&] { return nowServing_ == ticket; });
  turnHolder_ = std::this_thread::get_id();
  turn.unlock();
  // The turn passes on however the task ends: a turn kept by a task that threw
  // would stop every later statement for good.
  struct PassTurn {
    PXDBManager& self;
    ~PassTurn() {
      std::lock_guard passing(self.turnMutex_);
      self.turnHolder_ = std::thread::id();
      ++self.nowServing_;
      self.turnSignal_.notify_all();
    }
  } passTurn{*this};
  task();
}

template <typename R, typename F>
R PXDBManager::perform(R fallback, F&& work) {
  std::unique_lock lock(mutex_);
  if (!ready_) return fallback;
  R result = fallback;
  postAndWait(lock, [&] {
    if (Connection* c = connection()) result = work(*c);
  });
  return result;
}

PXDBManager::Connection* PXDBManager::connection() {
  if (unavailable_) return nullptr;
  if (connection_) return connection_.get();
  if (!kit::fileExists(dbPath_)) {
    KIT_LOG(kError) << dbName_ << ": no database file";
    return nullptr;
  }
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(dbPath_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    KIT_LOG(kError) << dbName_ << ": cannot open: " << (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, busyTimeoutMs_);
  // Write-ahead logging: a commit costs no sync, and a crash of the app loses nothing.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  connection_ = std::make_unique<Connection>(db);
  return connection_.get();
}

void PXDBManager::setBusyTimeoutForTesting(int milliseconds) {
  runOnExecutor([this, milliseconds] {
    busyTimeoutMs_ = milliseconds;
    if (connection_) sqlite3_busy_timeout(connection_->db(), milliseconds);
  });
}

void PXDBManager::closeOnExecutor() { connection_.reset(); }

void PXDBManager::closeDB() {
  runOnExecutor([this] { closeOnExecutor(); });
}

std::optional<std::vector<kit::Dictionary>> PXDBManager::rowsOnExecutor(const std::string& sql,
                                                                        const PXSQLArgs& args) {
  Connection* c = connection();
  if (!c) return std::nullopt;
  sqlite3_stmt* statement = c->prepare(sql);
  if (!statement) {
    KIT_LOG(kWarning) << dbName_ << ": " << sqlite3_errmsg(c->db()) << " in: " << sql;
    return std::nullopt;
  }
  StatementScope scope(statement);
  if (!bindArgs(statement, args)) return std::nullopt;
  const int columns = sqlite3_column_count(statement);
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(columns));
  for (int i = 0; i < columns; ++i) {
    const char* name = sqlite3_column_name(statement, i);
    names.emplace_back(name ? name : "");
  }
  std::vector<kit::Dictionary> rows;
  for (;;) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      KIT_LOG(kWarning) << dbName_ << ": " << sqlite3_errmsg(c->db()) << " in: " << sql;
      return std::nullopt;
    }
    kit::Dictionary row;
    for (int i = 0; i < columns; ++i) row.set(names[static_cast<size_t>(i)], columnValue(statement, i));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<std::vector<kit::Dictionary>> PXDBManager::queryDictObjects(const std::string& sql,
                                                                         const PXSQLArgs& args) {
  return perform(std::optional<std::vector<kit::Dictionary>>(),
                 [&](Connection&) { return rowsOnExecutor(sql, args); });
}

std::optional<kit::Dictionary> PXDBManager::queryDictObject(const std::string& sql, const PXSQLArgs& args) {
  std::optional<std::vector<kit::Dictionary>> rows = queryDictObjects(sql, args);
  if (!rows || rows->empty()) return std::nullopt;
  return std::move(rows->front());
}

namespace {

// Steps through the rows of a prepared, bound statement, calling `onRow` for
// each; false when a step fails.
template <typename F>
bool forEachRow(sqlite3_stmt* statement, F&& onRow) {
  for (;;) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return false;
    onRow();
  }
}

}  // namespace

std::optional<std::vector<double>> PXDBManager::queryNumbers(const std::string& sql, const PXSQLArgs& args) {
  return perform(std::optional<std::vector<double>>(), [&](Connection& c) -> std::optional<std::vector<double>> {
    sqlite3_stmt* statement = c.prepare(sql);
    if (!statement) return std::nullopt;
    StatementScope scope(statement);
    if (!bindArgs(statement, args)) return std::nullopt;
    std::vector<double> numbers;
    if (!forEachRow(statement, [&] { numbers.push_back(sqlite3_column_double(statement, 0)); })) {
      return std::nullopt;
    }
    return numbers;
  });
}

std::optional<std::vector<std::string>> PXDBManager::queryTexts(const std::string& sql, const PXSQLArgs& args) {
  return perform(std::optional<std::vector<std::string>>(),
                 [&](Connection& c) -> std::optional<std::vector<std::string>> {
                   sqlite3_stmt* statement = c.prepare(sql);
                   if (!statement) return std::nullopt;
                   StatementScope scope(statement);
                   if (!bindArgs(statement, args)) return std::nullopt;
                   std::vector<std::string> texts;
                   const bool ok = forEachRow(statement, [&] {
                     if (sqlite3_column_type(statement, 0) == SQLITE_NULL) return;
                     const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                     texts.emplace_back(text, static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
                   });
                   if (!ok) return std::nullopt;
                   return texts;
                 });
}

std::optional<std::string> PXDBManager::queryText(const std::string& sql, const PXSQLArgs& args) {
  return perform(std::optional<std::string>(), [&](Connection& c) -> std::optional<std::string> {
    sqlite3_stmt* statement = c.prepare(sql);
    if (!statement) return std::nullopt;
    StatementScope scope(statement);
    if (!bindArgs(statement, args)) return std::nullopt;
    if (sqlite3_step(statement) != SQLITE_ROW || sqlite3_column_type(statement, 0) == SQLITE_NULL) {
      return std::nullopt;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
  });
}

int64_t PXDBManager::count(const std::string& sql, const PXSQLArgs& args) {
  return perform(int64_t{0}, [&](Connection& c) -> int64_t {
    sqlite3_stmt* statement = c.prepare(sql);
    if (!statement) {
      KIT_LOG(kWarning) << dbName_ << ": " << sqlite3_errmsg(c.db()) << " in: " << sql;
      return 0;
    }
    StatementScope scope(statement);
    if (!bindArgs(statement, args) || sqlite3_step(statement) != SQLITE_ROW) return 0;
    return sqlite3_column_int64(statement, 0);
  });
}

bool PXDBManager::executeUpdate(const std::string& sql, const PXSQLArgs& args) {
  return perform(false, [&](Connection& c) {
    sqlite3_stmt* statement = c.prepare(sql);
    if (!statement) {
      KIT_LOG(kWarning) << dbName_ << ": " << sqlite3_errmsg(c.db()) << " in: " << sql;
      return false;
    }
    StatementScope scope(statement);
    if (!bindArgs(statement, args)) return false;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
      KIT_LOG(kWarning) << dbName_ << ": " << sqlite3_errmsg(c.db()) << " in: " << sql;
      return false;
    }
    return true;
  });
}

int64_t PXDBManager::executeInsert(const kit::Dictionary& values, const std::string& table, OnConflict onConflict) {
  if (values.empty() || !isIdentifier(table)) return -1;
  std::string sql = onConflict == OnConflict::kIgnore ? "insert or ignore into " : "insert into ";
  sql += table;
  sql += '(';
  std::string placeholders;
  bool first = true;
  for (const auto& [key, value] : values) {
    if (!isIdentifier(key)) return -1;
    if (!first) {
      sql += ',';
      placeholders += ", ";
    }
    first = false;
    sql += key;
    placeholders += ':';
    placeholders += key;
  }
  sql += ") values(";
  sql += placeholders;
  sql += ')';
  return perform(int64_t{-1}, [&](Connection& c) -> int64_t {
    sqlite3_stmt* statement = c.prepare(sql);
    if (!statement) {
      KIT_LOG(kWarning) << dbName_ << ": " << sqlite3_errmsg(c.db()) << " in: " << sql;
      return -1;
    }
    StatementScope scope(statement);
    if (!bindNamed(statement, values)) return -1;
    if (sqlite3_step(statement) != SQLITE_DONE) {
      KIT_LOG(kWarning) << dbName_ << ": " << sqlite3_errmsg(c.db()) << " in: " << sql;
      return -1;
    }
    if (sqlite3_changes(c.db()) == 0) return 0;
    return sqlite3_last_insert_rowid(c.db());
  });
}

bool PXDBManager::executeSQLFile(const std::string& path) {
  std::optional<std::string> text = kit::readFile(path);
  if (!text) return false;
  return perform(false, [&](Connection& c) {
    char* error = nullptr;
    if (sqlite3_exec(c.db(), text->c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      KIT_LOG(kWarning) << dbName_ << ": " << baseName(path) << ": " << (error ? error : "error");
      sqlite3_free(error);
      return false;
    }
    return true;
  });
}

int PXDBManager::versionOfSQLFile(const std::string& path) const {
  std::string name = baseName(path);
  if (name.empty() || name.compare(0, dbName_.size(), dbName_) != 0) return 0;
  const size_t underscore = name.find_last_of('_');
  std::string last = underscore == std::string::npos ? name : name.substr(underscore + 1);
  if (last.size() >= 4 && last.compare(last.size() - 4, 4, ".sql") == 0) last.resize(last.size() - 4);
  const int64_t version = kit::integerValueOfText(last);
  return version > 0 && version <= INT32_MAX ? static_cast<int>(version) : 0;
}

int PXDBManager::latestVersionOnExecutor(int* sqliteError) {
  if (sqliteError) *sqliteError = SQLITE_OK;
  Connection* c = connection();
  if (!c) {
    if (sqliteError) *sqliteError = SQLITE_CANTOPEN;
    return 0;
  }
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(c->db(), "select max(version) from app_versions", -1, &statement, nullptr);
  int version = 0;
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
      version = static_cast<int>(sqlite3_column_int64(statement, 0));
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(statement);
  if (rc != SQLITE_OK && sqliteError) *sqliteError = sqlite3_extended_errcode(c->db());
  return rc == SQLITE_OK ? version : 0;
}

int PXDBManager::latestDatabaseVersion() {
  return perform(0, [&](Connection&) { return latestVersionOnExecutor(nullptr); });
}

void PXDBManager::setupDatabase() {
  std::unique_lock lock(mutex_);
  if (ready_) return;
  ready_ = true;
  // The set-up holds the turn until the file is placed and upgraded: a
  // statement made meanwhile waits behind it, since both take their turns under the lock.
  postAndWait(lock, [this] { setUpOnExecutor(); });
  kit::bindToMainQueue(weakSelf_, &PXDBManager::observeTermination)();
}

// What to do with a file found at db_path.
PXDBManager::FileState PXDBManager::inspectExistingFile() {
  int error = SQLITE_OK;
  const int version = latestVersionOnExecutor(&error);
  if (error == SQLITE_OK) return version > 0 ? FileState::kUsable : FileState::kReplace;
  if (isCorruption(error)) return FileState::kBroken;
  if (connection_) {
    // An intact database without a table of versions records no version.
    sqlite3_stmt* statement = nullptr;
    int found = -1;
    if (sqlite3_prepare_v2(connection_->db(),
                           "select count(1) from sqlite_master where type='table' and name='app_versions'", -1,
                           &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      found = sqlite3_column_int(statement, 0);
    }
    const int schemaError = sqlite3_extended_errcode(connection_->db());
    sqlite3_finalize(statement);
    if (found == 0) return FileState::kReplace;
    if (found < 0 && isCorruption(schemaError)) return FileState::kBroken;
  }
  KIT_LOG(kError) << dbName_ << ": cannot read the database (" << sqlite3_errstr(error)
                  << "); keeping the file and running without it";
  return FileState::kUnavailable;
}

bool PXDBManager::copyFromBundle() {
  const std::string source = kit::joinPath(bundlePath_, dbName_);
  removeDatabaseFiles(dbPath_);
  if (!copyFile(source, dbPath_)) {
    KIT_LOG(kError) << dbName_ << ": cannot copy the shipped database from " << source;
    return false;
  }
  return true;
}

void PXDBManager::setUpOnExecutor() {
  unavailable_ = false;
  const bool forceOverride = force_override();
  if (!kit::fileExists(dbPath_)) {
    copyFromBundle();
  } else if (forceOverride) {
    closeOnExecutor();
    copyFromBundle();
  } else {
    switch (inspectExistingFile()) {
      case FileState::kUsable:
        break;
      case FileState::kReplace:
        closeOnExecutor();
        copyFromBundle();
        break;
      case FileState::kBroken: {
        closeOnExecutor();
        const std::string kept =
            dbPath_ + ".broken-" + std::to_string(kit::Time::now().wholeSecondsSince1970());
        if (std::rename(dbPath_.c_str(), kept.c_str()) == 0) {
          KIT_LOG(kError) << dbName_ << ": the database is damaged; kept as " << baseName(kept);
        }
        copyFromBundle();
        break;
      }
      case FileState::kUnavailable:
        closeOnExecutor();
        unavailable_ = true;
        return;
    }
  }
  runUpgradeScripts();
}

void PXDBManager::runUpgradeScripts() {
  Connection* c = connection();
  if (!c) return;
  const int current = latestVersionOnExecutor(nullptr);
  std::vector<std::pair<int, std::string>> scripts;
  // The bundle's "sql" files, every folder down, hidden files and folders skipped.
  const std::vector<std::string> files =
      QKFileManager::qk_filesInDirectory(bundlePath_, {"sql"}, QKFileManager::kSkipsHiddenFiles);
  for (const std::string& file : files) {
    const int version = versionOfSQLFile(file);
    if (version > current) scripts.emplace_back(version, file);
  }
  std::stable_sort(scripts.begin(), scripts.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [version, file] : scripts) {
    std::optional<std::string> text = kit::readFile(file);
    // Each script and its version record form one transaction: a script either
    // applies whole and is recorded, or leaves nothing and runs again next time.
    const std::string record = "INSERT INTO app_versions(version) SELECT " + std::to_string(version) +
                               " WHERE NOT EXISTS (SELECT 1 FROM app_versions WHERE version >= " +
                               std::to_string(version) + ");";
    char* error = nullptr;
    bool ok = text && sqlite3_exec(c->db(), "BEGIN IMMEDIATE", nullptr, nullptr, &error) == SQLITE_OK;
    if (ok) ok = sqlite3_exec(c->db(), text->c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    if (ok) ok = sqlite3_exec(c->db(), record.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    if (ok) ok = sqlite3_exec(c->db(), "COMMIT", nullptr, nullptr, &error) == SQLITE_OK;
    if (!ok) {
      KIT_LOG(kError) << dbName_ << ": upgrade script " << baseName(file) << " failed: "
                      << (error ? error : "cannot read it") << "; later scripts wait for the next start";
      sqlite3_free(error);
      if (!sqlite3_get_autocommit(c->db())) sqlite3_exec(c->db(), "ROLLBACK", nullptr, nullptr, nullptr);
      // Prepared statements may refer to tables the script changed.
      closeOnExecutor();
      return;
    }
    KIT_LOG(kInfo) << dbName_ << ": applied " << baseName(file);
  }
  if (!scripts.empty()) closeOnExecutor();  // Drops statements prepared against the old schema.
}

void PXDBManager::observeTermination() {
  terminateObserver_ = kit::NotificationCenter::defaultCenter().addObserver(
      kit::ApplicationNotification::kWillTerminate,
      // Safe: the token is a member; destroying the manager ends the observation.
      [this](const kit::Notification&) { onAppTerminal(); });
}
