#include "core/kit/QKNumberFormatter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMostDigits = 17;  // Beyond this a double has nothing more to show.

// Digits and decimal exponent of |value| rounded to `digits` significant
// digits: 1234.5 with 3 is "123" and 3 (1.23e3).
void roundToSignificant(double value, int digits, std::string& mantissa, int& exponent) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, std::fabs(value));
  const char* e = std::strchr(buffer, 'e');
  for (const char* p = buffer; p < e; ++p) {
    if (*p != '.') mantissa.push_back(*p);
  }
  exponent = std::atoi(e + 1);
}

// Places the decimal point in `digits` read as d.ddd x 10^exponent.
std::string positional(const std::string& digits, int exponent) {
  if (exponent < 0) return "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  const size_t integerDigits = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= integerDigits)
    return digits + std::string(integerDigits - digits.size(), '0');
  return digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
}

}  // namespace

QKNumberFormatter QKNumberFormatter::qk_significantFormatterWithMinimumDigits(int minimumDigits,
                                                                              int maximumDigits) {
  QKNumberFormatter formatter;
  formatter.setUsesSignificantDigits(true);
  formatter.setMinimumSignificantDigits(minimumDigits);
  formatter.setMaximumSignificantDigits(maximumDigits);
  return formatter;
}

void QKNumberFormatter::setMinimumSignificantDigits(int digits) {
  minimumSignificantDigits_ = std::clamp(digits, 1, kMostDigits);
  maximumSignificantDigits_ = std::max(maximumSignificantDigits_, minimumSignificantDigits_);
}

void QKNumberFormatter::setMaximumSignificantDigits(int digits) {
  maximumSignificantDigits_ = std::clamp(digits, 1, kMostDigits);
  minimumSignificantDigits_ = std::min(minimumSignificantDigits_, maximumSignificantDigits_);
}

void QKNumberFormatter::setMaximumFractionDigits(int digits) {
  maximumFractionDigits_ = std::clamp(digits, 0, kMostDigits);
}

std::string QKNumberFormatter::stringFromNumber(double value) const {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-∞" : "∞";
  std::string text;
  if (usesSignificantDigits_) {
    std::string digits;
    int exponent = 0;
    roundToSignificant(value, maximumSignificantDigits_, digits, exponent);
    while (digits.size() > static_cast<size_t>(minimumSignificantDigits_) && digits.back() == '0')
      digits.pop_back();
    text = positional(digits, exponent);
  } else {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", maximumFractionDigits_, std::fabs(value));
    text = buffer;
    if (text.find('.') != std::string::npos) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
  }
  const bool zero = text.find_first_not_of("0.") == std::string::npos;
  return (value < 0 && !zero ? "-" : "") + text;
}

std::string QKNumberFormatter::qk_formatedFileSizeStringWithBytes(int64_t bytes,
                                                                  bool useBinaryUnites) {
  static constexpr char kUnits[] = {'k', 'M', 'G', 'T'};
  const int64_t step = useBinaryUnites ? 1024 : 1000;
  int divisions = 0;
  while (bytes >= step && divisions < 4) {
    bytes /= step;
    ++divisions;
  }
  // Whole divisions leave a whole count: no fraction to format.
  const std::string number = std::to_string(bytes);
  return divisions == 0 ? number + " B" : number + " " + kUnits[divisions - 1] + "B";
}
