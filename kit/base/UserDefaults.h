#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Value.h"

namespace kit {

// A file-backed key-value store of Values, like the platform's user defaults.
// Setters change memory at once and write the file when a value changes
// (temporary file + rename, mode 0600 since it holds the sign-in token);
// synchronize() also forces it to the disk. A missing, truncated
// or garbage file loads as empty and is logged; a damaged one is first kept
// beside it as "<file>.broken-<seconds since 1970>". Thread-safe.
class UserDefaults {
 public:
  explicit UserDefaults(std::string filePath);
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  // The current AppContext's store.
  static UserDefaults& standard();

  // Null when absent.
  Value objectForKey(std::string_view key) const;
  bool hasKey(std::string_view key) const;
  void setObject(const std::string& key, Value value);  // A null value removes the key.
  void removeObject(std::string_view key);

  // The platform's typed readers: numbers and texts convert ("12" is 12,
  // "YES" is true); anything else, or nothing, is 0 / false / empty.
  bool boolForKey(std::string_view key) const;
  int64_t integerForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;
  // A text, or a number's description; nullopt for anything else.
  std::optional<std::string> stringForKey(std::string_view key) const;

  void setBool(const std::string& key, bool v) { setObject(key, Value(v)); }
  void setInteger(const std::string& key, int64_t v) { setObject(key, Value(v)); }
  void setDouble(const std::string& key, double v) { setObject(key, Value(v)); }
  void setString(const std::string& key, std::string v) { setObject(key, Value(std::move(v))); }

  bool synchronize();
  Dictionary dictionaryRepresentation() const;
  const std::string& filePath() const { return path_; }

 private:
  mutable std::mutex mutex_;
  std::mutex writeMutex_;  // Orders whole writes, so an older snapshot never lands last.
  std::string path_;
  Dictionary values_;
};

}  // namespace kit
