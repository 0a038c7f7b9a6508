#include "kit/base/UserDefaults.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/base/Log.h"
#include "kit/base/Time.h"

namespace kit {
namespace {

// A setter's write: replaced by rename, so a run that ends abnormally leaves
// the old file or the new one, never a torn one. Not forced to the disk
// itself (synchronize() is): a sync on every setter would stall the main loop
// on each location fix.
bool replaceFile(const std::string& path, const std::string& text) {
  std::string temp = path + ".tmp-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  bool ok = fchmod(fd, 0600) == 0 && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  ok = std::fclose(file) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// The values as the file holds them.
std::string encode(std::mutex& mutex, Dictionary& values) {
  std::lock_guard lock(mutex);
  // Lent to a Value for the encoding and taken back however it ends: a
  // copy would double the memory of large settings.
  struct Lent {
    Dictionary& owner;
    Value value;
    ~Lent() { owner = std::move(value.mutableDictionary()); }
  } lent{values, Value(std::move(values))};
  return Archive::encode(lent.value);
}

}  // namespace

UserDefaults::UserDefaults(std::string filePath) : path_(std::move(filePath)) {
  std::optional<std::string> text = readFile(path_);
  if (!text) return;  // First start: nothing stored yet.
  std::optional<Value> stored = Archive::decode(*text);
  if (!stored || !stored->isDictionary()) {
    if (text->empty()) {
      KIT_LOG(kWarning) << "settings file " << path_ << " is empty; starting with empty settings";
      return;
    }
    // The next write would replace it: it is kept beside, so what it holds
    // (the sign-in among it) can still be recovered.
    const std::string kept = path_ + ".broken-" + std::to_string(Time::now().wholeSecondsSince1970());
    if (std::rename(path_.c_str(), kept.c_str()) == 0) {
      ::chmod(kept.c_str(), 0600);
      KIT_LOG(kWarning) << "settings file " << path_ << " is unreadable; kept as " << kept
                        << "; starting with empty settings";
    } else {
      KIT_LOG(kWarning) << "settings file " << path_ << " is unreadable and cannot be kept aside; "
                        << "starting with empty settings";
    }
    return;
  }
  values_ = stored->asDictionary();
}

UserDefaults& UserDefaults::standard() { return AppContext::current().userDefaults(); }

Value UserDefaults::objectForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const Value* v = values_.find(key);
  return v ? *v : Value();
}

bool UserDefaults::hasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.contains(key);
}

void UserDefaults::setObject(const std::string& key, Value value) {
  {
    std::lock_guard lock(mutex_);
    const Value* stored = values_.find(key);
    if (value.isNull()) {
      if (!stored) return;
      values_.erase(key);
    } else {
      if (stored && *stored == value) return;
      values_.set(key, std::move(value));
    }
  }
  // Written through: an answer the person gave is not lost to a run that
  // ends abnormally before anything else writes the file.
  std::lock_guard writing(writeMutex_);
  if (!replaceFile(path_, encode(mutex_, values_))) KIT_LOG(kError) << "cannot write settings file " << path_;
}

void UserDefaults::removeObject(std::string_view key) {
  {
    std::lock_guard lock(mutex_);
    if (!values_.contains(key)) return;
    values_.erase(key);
  }
  std::lock_guard writing(writeMutex_);
  if (!replaceFile(path_, encode(mutex_, values_))) KIT_LOG(kError) << "cannot write settings file " << path_;
}

bool UserDefaults::boolForKey(std::string_view key) const { return objectForKey(key).boolValue(); }
int64_t UserDefaults::integerForKey(std::string_view key) const { return objectForKey(key).intValue(); }
double UserDefaults::doubleForKey(std::string_view key) const { return objectForKey(key).doubleValue(); }

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
  const Value v = objectForKey(key);
  if (v.isString() || v.isNumber()) return v.stringValue();
  return std::nullopt;
}

bool UserDefaults::synchronize() {
  std::lock_guard writing(writeMutex_);
  if (!writeFileAtomically(path_, encode(mutex_, values_), 0600)) {
    KIT_LOG(kError) << "cannot write settings file " << path_;
    return false;
  }
  return true;
}

Dictionary UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  return values_;
}

}  // namespace kit
