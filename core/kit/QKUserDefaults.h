#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Value.h"
#include "kit/gui/Geometry.h"

// A range of indexes, as the platform writes it: "{location, length}".
struct QKRange {
  uint64_t location = 0;
  uint64_t length = 0;
  bool operator==(const QKRange&) const = default;
};

// One-line access to the standard user defaults of the current AppContext.
// Setters change the store at once; only qk_synchronize writes the file.
// Geometry is kept as the platform's text forms, so the file stays readable:
// "{{x, y}, {w, h}}", "{w, h}", "{x, y}", "{location, length}".
struct QKUserDefaults {
  static bool qk_synchronize();

  static void qk_setBool(bool value, const std::string& key);
  static void qk_setInteger(int64_t value, const std::string& key);
  static void qk_setFloat(float value, const std::string& key);
  static void qk_setDouble(double value, const std::string& key);
  // A null value removes the key.
  static void qk_setObject(kit::Value value, const std::string& key);
  static void qk_setURL(const std::string& url, const std::string& key);
  static void qk_setLong(long value, const std::string& key);
  static void qk_setLongLong(long long value, const std::string& key);
  // Leaves the key without a value.
  static void qk_setNilValueForKey(std::string_view key);

  static bool qk_boolForKey(std::string_view key);
  static int64_t qk_integerForKey(std::string_view key);
  static float qk_floatForKey(std::string_view key);
  static double qk_doubleForKey(std::string_view key);
  // Null when absent.
  static kit::Value qk_objectForKey(std::string_view key);
  // nullopt unless a text is stored.
  static std::optional<std::string> qk_URLForKey(std::string_view key);
  // The stored value read as a number; 0 when absent.
  static long qk_longForKey(std::string_view key);
  static long long qk_longLongForKey(std::string_view key);

  static void qk_setCGRect(const kit::Rect& rect, const std::string& key);
  static void qk_setCGSize(const kit::Size& size, const std::string& key);
  static void qk_setCGPoint(const kit::Point& point, const std::string& key);
  static void qk_setNSRange(const QKRange& range, const std::string& key);
  // Parsed back from the text form; zero values when absent or unreadable.
  static kit::Rect qk_rectForKey(std::string_view key);
  static kit::Size qk_sizeForKey(std::string_view key);
  static kit::Point qk_pointForKey(std::string_view key);
  static QKRange qk_rangeForKey(std::string_view key);
};
