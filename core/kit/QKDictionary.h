#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Value.h"

// Dictionary helpers over kit::Value: typed reads without a default, JSON
// texts, copying chosen keys, typed setters. Stateless; any thread.
struct QKDictionary {
  // The value read as a truth value or number; false / 0 when the key is
  // missing, null or holds something that is neither a number nor a text.
  static bool qk_boolForKey(const kit::Value& dictionary, std::string_view key);
  static float qk_floatForKey(const kit::Value& dictionary, std::string_view key);
  static int64_t qk_integerForKey(const kit::Value& dictionary, std::string_view key);
  static double qk_doubleForKey(const kit::Value& dictionary, std::string_view key);

  // Compact JSON text; nullopt (logged) when the value holds what JSON cannot
  // write: data, or a number that is not finite.
  static std::optional<std::string> qk_JSONString(const kit::Value& value);
  // Any JSON value, bare numbers and texts too; nullopt (logged) for text that is not JSON.
  static std::optional<kit::Value> qk_dictionaryWithJSON(std::string_view text);

  // Copies `from`'s value of each key that it has, in order; answers how many were copied.
  static int qk_addEntriesFromDictionary(kit::Value& dictionary, const kit::Value& from,
                                         std::initializer_list<std::string_view> keys);

  static void qk_setBool(kit::Value& dictionary, bool value, std::string key);
  static void qk_setFloat(kit::Value& dictionary, float value, std::string key);
  static void qk_setInteger(kit::Value& dictionary, int64_t value, std::string key);
  static void qk_setDouble(kit::Value& dictionary, double value, std::string key);

  // The property list (XML or binary) in the bytes, file or "file://" URL when
  // it is a dictionary. nullopt otherwise; `error` tells why when the bytes
  // could not be read or are no property list (another kind of list is no error).
  static std::optional<kit::Value> qk_dictionaryWithContentsOfData(std::string_view data,
                                                                   std::string* error = nullptr);
  static std::optional<kit::Value> qk_dictionaryWithContentsOfFile(const std::string& path,
                                                                   std::string* error = nullptr);
  static std::optional<kit::Value> qk_dictionaryWithContentsOfURL(std::string_view url,
                                                                  std::string* error = nullptr);
};
