#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Value.h"

namespace kit {

// JSON text <-> Value. Key order is kept both ways; integers stay integers
// (those beyond 64 bits become doubles); data is written as base64 text.
class Json {
 public:
  // Any JSON value at the top level; nullopt for text that is not JSON
  // (including invalid UTF-8 and trailing garbage). Nesting deeper than
  // kMaxDepth is refused rather than risking the stack.
  static std::optional<Value> parse(std::string_view text);
  // The same; when the text is refused, `reason` says why and where ("invalid
  // string: ill-formed UTF-8 byte at byte 12"), quoting none of the text.
  static std::optional<Value> parse(std::string_view text, std::string* reason);
  // Compact text ("{"a":1}"); texts are written as UTF-8, "/" is not escaped.
  static std::string write(const Value& value);

  static constexpr int kMaxDepth = 512;
};

// Keyed archives: a Value written so that it reads back with its exact kinds
// (data stays data, a double stays a double, dictionaries keep their order).
class Archive {
 public:
  static std::string encode(const Value& value);
  static std::optional<Value> decode(std::string_view text);
};

std::string base64Encode(const Value::Data& data);
std::optional<Value::Data> base64Decode(std::string_view text);

}  // namespace kit
