#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/kit/QKCalendar.h"
#include "kit/base/Time.h"

// Formats and parses dates with a format text of pattern letters ("yyyy-MM-dd
// HH:mm:ss", "'at' h:mm a", "EEEE", "MMM d, yyyy") in a calendar's time zone.
// Names (months, weekdays, the half of the day) are the app's Chinese ones.
// Quoted text ('T', and '' for a quote) is literal; other letters that are not
// pattern letters stand for themselves. A copyable value; safe on any thread.
//
//   QKDateFormatter formatter("yyyy/MM/dd HH:mm");
//   std::string text = formatter.stringFromDate(date);
//   std::optional<kit::Time> back = formatter.dateFromString(text);
class QKDateFormatter {
 public:
  enum class Style { kNone, kShort, kMedium, kLong, kFull };

  explicit QKDateFormatter(std::string format, QKCalendar calendar = QKCalendar());
  // The format of the locale's date and time styles.
  static QKDateFormatter withStyles(Style dateStyle, Style timeStyle);

  const std::string& dateFormat() const { return format_; }
  void setDateFormat(std::string format) { format_ = std::move(format); }
  const QKCalendar& calendar() const { return calendar_; }

  std::string stringFromDate(kit::Time date) const;
  // Nothing unless the whole text matches the format and names a real time
  // (month 1 to 12, a day the month has, hour below 24 ...). Fields the format
  // leaves out are those of 1970-01-01 00:00:00.
  std::optional<kit::Time> dateFromString(std::string_view text) const;

  // Made once per process; every call answers a copy the caller may change.
  static QKDateFormatter qk_GMTFormatter();
  static QKDateFormatter qk_currentLocaleFormatter();
  static QKDateFormatter qk_currentLocaleFormatterOnlyDate();
  static QKDateFormatter qk_hongKongTimeZoneDateFormatter();
  // A new formatter in the named zone; nothing when the zone is unknown.
  static std::optional<QKDateFormatter> qk_dateFormatterWithDateFormat(std::string format,
                                                                       std::string_view timeZoneName);

 private:
  std::string format_;
  QKCalendar calendar_;
};
