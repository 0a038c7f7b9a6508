#include "core/kit/QKDictionary.h"

#include <cmath>

#include "core/kit/QKPropertyList.h"
#include "kit/base/Json.h"
#include "kit/base/Log.h"

namespace {

// The first part of `value` that JSON has no form for, or nullptr.
const char* unwritable(const kit::Value& value) {
  switch (value.type()) {
    case kit::Value::Type::kData:
      return "data has no JSON form";
    case kit::Value::Type::kDouble:
      return std::isfinite(value.doubleValue()) ? nullptr : "number is not finite";
    case kit::Value::Type::kArray:
      for (const kit::Value& element : value.asArray()) {
        if (const char* why = unwritable(element)) return why;
      }
      return nullptr;
    case kit::Value::Type::kDictionary:
      for (const auto& [key, element] : value.asDictionary()) {
        if (const char* why = unwritable(element)) return why;
      }
      return nullptr;
    default:
      return nullptr;
  }
}

// Only numbers and texts read as numbers; a dictionary or array is 0.
const kit::Value& numberOrText(const kit::Value& dictionary, std::string_view key) {
  const kit::Value& value = dictionary[key];
  return value.isNumber() || value.isString() ? value : kit::Value::null();
}

}  // namespace

bool QKDictionary::qk_boolForKey(const kit::Value& d, std::string_view key) {
  return numberOrText(d, key).boolValue();
}

float QKDictionary::qk_floatForKey(const kit::Value& d, std::string_view key) {
  return static_cast<float>(numberOrText(d, key).doubleValue());
}

int64_t QKDictionary::qk_integerForKey(const kit::Value& d, std::string_view key) {
  return numberOrText(d, key).intValue();
}

double QKDictionary::qk_doubleForKey(const kit::Value& d, std::string_view key) {
  return numberOrText(d, key).doubleValue();
}

std::optional<std::string> QKDictionary::qk_JSONString(const kit::Value& value) {
  if (const char* why = unwritable(value)) {
    KIT_LOG(kWarning) << "fail to get JSON from dictionary: " << kit::Json::write(value)
                      << ", error: " << why;
    return std::nullopt;
  }
  return kit::Json::write(value);
}

std::optional<kit::Value> QKDictionary::qk_dictionaryWithJSON(std::string_view text) {
  std::optional<kit::Value> value = kit::Json::parse(text);
  if (!value)
    KIT_LOG(kWarning) << "fail to get dictioanry from JSON: " << text << ", error: not JSON";
  return value;
}

int QKDictionary::qk_addEntriesFromDictionary(kit::Value& dictionary, const kit::Value& from,
                                              std::initializer_list<std::string_view> keys) {
  if (!dictionary.isNull() && !dictionary.isDictionary()) return 0;
  int copied = 0;
  for (std::string_view key : keys) {
    if (const kit::Value* value = from.find(key)) {
      dictionary.set(std::string(key), *value);
      ++copied;
    }
  }
  return copied;
}

namespace {
// Typed setters change dictionaries only (a null value becomes one).
void setNumber(kit::Value& d, kit::Value number, std::string key) {
  if (d.isNull() || d.isDictionary()) d.set(std::move(key), std::move(number));
}
}  // namespace

void QKDictionary::qk_setBool(kit::Value& d, bool value, std::string key) {
  setNumber(d, value, std::move(key));
}
void QKDictionary::qk_setFloat(kit::Value& d, float value, std::string key) {
  setNumber(d, value, std::move(key));
}
void QKDictionary::qk_setInteger(kit::Value& d, int64_t value, std::string key) {
  setNumber(d, static_cast<long long>(value), std::move(key));
}
void QKDictionary::qk_setDouble(kit::Value& d, double value, std::string key) {
  setNumber(d, value, std::move(key));
}

std::optional<kit::Value> QKDictionary::qk_dictionaryWithContentsOfData(std::string_view data,
                                                                        std::string* error) {
  std::optional<kit::Value> list = QKPropertyList::read(data, error);
  if (!list || !list->isDictionary()) return std::nullopt;
  return list;
}

std::optional<kit::Value> QKDictionary::qk_dictionaryWithContentsOfFile(const std::string& path,
                                                                        std::string* error) {
  std::optional<std::string> data = QKPropertyList::contentsOfFile(path, error);
  return data ? qk_dictionaryWithContentsOfData(*data, error) : std::nullopt;
}

std::optional<kit::Value> QKDictionary::qk_dictionaryWithContentsOfURL(std::string_view url,
                                                                       std::string* error) {
  std::optional<std::string> data = QKPropertyList::contentsOfURL(url, error);
  return data ? qk_dictionaryWithContentsOfData(*data, error) : std::nullopt;
}
