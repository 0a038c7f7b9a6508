#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Value.h"

// Reads property lists, XML ("<plist>") or binary ("bplist00"), into Values:
// dictionaries keep their order, data stays data, a date becomes its seconds
// since 1970 as a double. Outside input: malformed, truncated, cyclic or too
// deeply nested lists answer nullopt with a reason, never a crash. Any thread.
class QKPropertyList {
 public:
  static std::optional<kit::Value> read(std::string_view bytes, std::string* error = nullptr);

  // The bytes of a file, by path or by "file://" URL; nullopt with the reason when unreadable.
  static std::optional<std::string> contentsOfFile(const std::string& path,
                                                   std::string* error = nullptr);
  static std::optional<std::string> contentsOfURL(std::string_view url,
                                                  std::string* error = nullptr);

  static constexpr int kMaxDepth = 512;
};
