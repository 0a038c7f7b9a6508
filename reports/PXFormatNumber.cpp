#include "reports/PXFormatNumber.h"

std::string PXFormatNumber(int32_t value) {
  // Widened first, so the smallest value has a magnitude too.
  const int64_t wide = value;
  const std::string digits = std::to_string(wide < 0 ? -wide : wide);
  std::string text = wide < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}
