// Dates read with a format from outside: the first line is the format, the
// rest the text. Reading either fails or gives a date that formats without
// fault; formatting with any format never faults.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/kit/QKDateFormatter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\n');
  const std::string format(input.substr(0, split));
  const std::string_view text = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  static const QKCalendar gmt = QKCalendar::gmt();
  const QKDateFormatter formatter(format, gmt);
  if (const std::optional<kit::Time> date = formatter.dateFromString(text)) {
    (void)formatter.stringFromDate(*date);
  }
  (void)formatter.stringFromDate(kit::Time::fromSecondsSince1970(1709600000));
  return 0;
}
