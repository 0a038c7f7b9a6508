#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Time.h"

typedef struct _GTimeZone GTimeZone;

// The Gregorian calendar in one time zone: the system's (TZ) by default, or a
// named one ("Asia/Hong_Kong"). Weeks start on Sunday (weekday 1) and the week
// that holds 1 January is the year's first, as the app's Chinese locale counts.
// Immutable after construction; safe on any thread.
class QKCalendar {
 public:
  struct Components {
    int64_t year = 1970;
    int month = 1;    // 1 to 12
    int day = 1;      // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;
    int weekday = 5;  // 1 Sunday to 7 Saturday
    int weekdayOrdinal = 1;
    int weekOfYear = 1;
    int weekOfMonth = 1;
    int dayOfYear = 1;

    bool sameDay(const Components& other) const {
      return year == other.year && month == other.month && day == other.day;
    }
  };

  // The system's time zone.
  QKCalendar();
  // A named zone; nullopt when the name is unknown.
  static std::optional<QKCalendar> withTimeZone(std::string_view identifier);
  // Offset 0.
  static QKCalendar gmt();
  ~QKCalendar();
  QKCalendar(const QKCalendar& other);
  QKCalendar& operator=(const QKCalendar& other);

  Components components(kit::Time date) const;
  // The instant of a wall-clock time; values out of range carry over
  // (month 13 is January of the next year, hour 24 the next day). Nothing
  // when the year leaves 1 to 9999.
  std::optional<kit::Time> date(int64_t year, int64_t month, int64_t day, int64_t hour = 0, int64_t minute = 0,
                                int64_t second = 0, int64_t microsecond = 0) const;

  // Moves by whole days or months keeping the time of day; a month move
  // shortens the day where the month is shorter (31 March - 1 month = 28/29 Feb).
  std::optional<kit::Time> addDays(kit::Time date, int64_t days) const;
  std::optional<kit::Time> addMonths(kit::Time date, int64_t months) const;
  kit::Time startOfDay(kit::Time date) const;

  static int daysInMonth(int64_t year, int month);
  // The offset from UTC in seconds at `date`.
  int utcOffset(kit::Time date) const;

 private:
  explicit QKCalendar(GTimeZone* zone) : zone_(zone) {}
  GTimeZone* zone_;
};
