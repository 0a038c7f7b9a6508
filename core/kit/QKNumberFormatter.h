#pragma once

#include <cstdint>
#include <string>

// Number texts without grouping. By default a number is rounded to whole
// units; with significant digits it is rounded to at most the maximum number
// of significant digits and shows at least the minimum ("3.14", "1230",
// "0.00" for 0 with a minimum of 3). Plain value; any thread.
class QKNumberFormatter {
 public:
  static QKNumberFormatter qk_significantFormatterWithMinimumDigits(int minimumDigits,
                                                                    int maximumDigits);
  // "512 B", "1 kB", "2048 TB": the count divided by 1000 (1024 with
  // `useBinaryUnites`) while it is at least one step, at most four times,
  // dropping remainders.
  static std::string qk_formatedFileSizeStringWithBytes(int64_t bytes, bool useBinaryUnites);

  std::string qk_stringFromFloat(float value) const { return stringFromNumber(value); }
  std::string stringFromNumber(double value) const;

  void setUsesSignificantDigits(bool uses) { usesSignificantDigits_ = uses; }
  void setMinimumSignificantDigits(int digits);
  void setMaximumSignificantDigits(int digits);
  void setMaximumFractionDigits(int digits);

 private:
  bool usesSignificantDigits_ = false;
  int minimumSignificantDigits_ = 1;
  int maximumSignificantDigits_ = 6;
  int maximumFractionDigits_ = 0;
};
