#include "ui/base/PXDictionaryText.h"

#include <charconv>
#include <cmath>

namespace {

std::string trimmed(const std::string& text) {
  constexpr char kBlank[] = " \t\r\n";
  const size_t first = text.find_first_not_of(kBlank);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

}  // namespace

std::optional<std::string> PXDictionaryText(const kit::Value& dictionary, std::string_view key) {
  if (!dictionary.isDictionary()) return std::nullopt;
  const kit::Value* value = dictionary.asDictionary().find(key);
  if (!value) return std::nullopt;
  if (value->isString()) return trimmed(value->asString());
  if (value->isNumber()) return value->stringValue();
  return std::nullopt;
}

std::string PXDictionaryTextOrEmpty(const kit::Value& dictionary, std::string_view key) {
  return PXDictionaryText(dictionary, key).value_or(std::string());
}

std::optional<int64_t> PXIntegerValue(const kit::Value& value) {
  if (value.isInt() || value.isBool()) return value.intValue();
  if (value.isDouble()) {
    const double d = value.doubleValue();
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15) return std::nullopt;
    return static_cast<int64_t>(d);
  }
  if (!value.isString()) return std::nullopt;
  const std::string text = trimmed(value.asString());
  int64_t result = 0;
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, result);
  if (text.empty() || error != std::errc() || ptr != end) return std::nullopt;
  return result;
}
