#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Value.h"

// Array helpers over kit::Value. Index-tested access is Value::at (an index
// out of range reads as null). Stateless; any thread.
struct QKArray {
  // Compact JSON text; nullopt (logged) as QKDictionary::qk_JSONString.
  static std::optional<std::string> qk_JSONString(const kit::Value& array);
  // Appends `dictionary`'s value of each key that it has, in order. Ignored
  // when `array` is neither an array nor null.
  static void qk_addObjectsFromDictionary(kit::Value& array, const kit::Value& dictionary,
                                          std::initializer_list<std::string_view> keys);

  // The property list (XML or binary) in the bytes, file or "file://" URL when
  // it is an array. nullopt otherwise; `error` tells why when the bytes could
  // not be read or are no property list (another kind of list is no error).
  static std::optional<kit::Value> qk_arrayWithContentsOfData(std::string_view data,
                                                              std::string* error = nullptr);
  static std::optional<kit::Value> qk_arrayWithContentsOfFile(const std::string& path,
                                                              std::string* error = nullptr);
  static std::optional<kit::Value> qk_arrayWithContentsOfURL(std::string_view url,
                                                             std::string* error = nullptr);
};
