#include "kit/base/NumberText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace kit {

size_t decimalNumberLength(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t digitsStart = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  }
  if (i == digitsStart || (i == digitsStart + 1 && text[digitsStart] == '.')) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
      i = j;
    }
  }
  return i;
}

std::optional<double> decimalNumberValue(std::string_view number) {
  if (!number.empty() && number[0] == '+') number.remove_prefix(1);
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    const bool negative = number.starts_with('-');
    const size_t exponent = number.find_first_of("eE");
    std::string_view whole = number.substr(negative ? 1 : 0);
    whole = whole.substr(0, whole.find_first_of(".eE"));
    const bool tiny =
        (exponent != std::string_view::npos && number.substr(exponent + 1).starts_with('-')) ||
        whole.find_first_not_of('0') == std::string_view::npos;
    if (tiny) return negative ? -0.0 : 0.0;
    return std::nullopt;
  }
  if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> finiteNumberOfText(std::string_view text) {
  if (text.empty() || decimalNumberLength(text) != text.size()) return std::nullopt;
  return decimalNumberValue(text);
}

}  // namespace kit
