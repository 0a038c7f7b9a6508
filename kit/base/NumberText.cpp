#include "kit/base/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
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
    // Too small or too large: the power of ten of the first digit that is
    // not 0, moved by the exponent, tells which ("0.5e400" is large).
    const bool negative = number.starts_with('-');
    const std::string_view unsigned_ = number.substr(negative ? 1 : 0);
    const size_t e = unsigned_.find_first_of("eE");
    const std::string_view mantissa = unsigned_.substr(0, e);
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    const size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return negative ? -0.0 : 0.0;
    int64_t power = first < point ? static_cast<int64_t>(point - first - 1) : -static_cast<int64_t>(first - point);
    if (e != std::string_view::npos) {
      std::string_view digits = unsigned_.substr(e + 1);
      const bool down = digits.starts_with('-');
      if (down || digits.starts_with('+')) digits.remove_prefix(1);
      int64_t exponent = 0;
      // Beyond a million either way the answer is the same.
      for (char c : digits) exponent = std::min<int64_t>(exponent * 10 + (c - '0'), 1'000'000);
      power += down ? -exponent : exponent;
    }
    if (power < 0) return negative ? -0.0 : 0.0;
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
