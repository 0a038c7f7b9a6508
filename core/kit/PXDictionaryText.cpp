#include "core/kit/PXDictionaryText.h"

#include <charconv>
#include <cmath>

#include "core/kit/KFExtension.h"

namespace {

const kit::Value* valueForKey(const kit::Value& dictionary, std::string_view key) {
  return dictionary.isDictionary() ? dictionary.asDictionary().find(key) : nullptr;
}

std::optional<int64_t> integerValue(const kit::Value& value) {
  if (value.isInt() || value.isBool()) return value.intValue();
  if (value.isDouble()) {
    const double d = value.doubleValue();
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15) return std::nullopt;
    return static_cast<int64_t>(d);
  }
  if (!value.isString()) return std::nullopt;
  const std::string text = trim(value.asString());
  int64_t result = 0;
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, result);
  if (text.empty() || error != std::errc() || ptr != end) return std::nullopt;
  return result;
}

}  // namespace

std::optional<std::string> PXDictionaryText(const kit::Value& dictionary, std::string_view key) {
  const kit::Value* value = valueForKey(dictionary, key);
  if (!value || !(value->isString() || value->isNumber())) return std::nullopt;
  return stringValueForKey(dictionary, key, "");
}

std::optional<int64_t> PXDictionaryInteger(const kit::Value& dictionary, std::string_view key) {
  const kit::Value* value = valueForKey(dictionary, key);
  return value ? integerValue(*value) : std::nullopt;
}
