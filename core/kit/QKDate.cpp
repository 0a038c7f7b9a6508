#include "core/kit/QKDate.h"

#include <cmath>
#include <mutex>

namespace {

// The calendar of the system's time zone, asked anew each call so a changed
// TZ applies at once.
QKCalendar calendar() { return QKCalendar(); }

kit::Time dayAt(const QKCalendar& cal, int64_t year, int64_t month, int64_t day, kit::Time fallback) {
  return cal.date(year, month, day).value_or(fallback);
}

kit::Time moveDays(kit::Time date, int64_t days) { return calendar().addDays(date, days).value_or(date); }

// The row of the month's calendar page (1 for the row of day 1) that `day` of
// `month`'s month lies in.
int weekRowInMonth(const QKCalendar::Components& month, int day, kit::Time fallback) {
  const QKCalendar cal = calendar();
  const int firstWeekday = cal.components(dayAt(cal, month.year, month.month, 1, fallback)).weekday;
  return (firstWeekday + day - 1 + 6) / 7;
}

}  // namespace

std::optional<kit::Time> qk_dateWithYear(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                                         int64_t second) {
  return calendar().date(year, month, day, hour, minute, second);
}

std::optional<kit::Time> qk_dateFromString(std::string_view text, std::string_view format) {
  return QKDateFormatter(std::string(format)).dateFromString(text);
}

std::string qk_stringWithFormat(kit::Time date, std::string_view format) {
  return QKDateFormatter(std::string(format)).stringFromDate(date);
}

std::string qk_stringWithDateStyle(kit::Time date, QKDateFormatter::Style dateStyle, QKDateFormatter::Style timeStyle) {
  return QKDateFormatter::withStyles(dateStyle, timeStyle).stringFromDate(date);
}

std::string qk_stringForDisplayFromDate(kit::Time date, bool prefixed, bool alwaysDisplayTime) {
  const QKCalendar cal = calendar();
  const kit::Time now = kit::Time::now();
  const kit::Time today = cal.startOfDay(now);
  std::string format;
  if (date > today) {
    format = prefixed ? "'at' h:mm a" : "h:mm a";
  } else {
    if (date > now - std::chrono::hours(24 * 7)) {
      format = alwaysDisplayTime ? "EEEE h:mm a" : "EEEE";
    } else if (cal.components(date).year < cal.components(now).year) {
      format = alwaysDisplayTime ? "MMM d, yyyy h:mm a" : "MMM d, yyyy";
    } else {
      format = alwaysDisplayTime ? "MMM d h:mm a" : "MMM d";
    }
    if (prefixed) format = "'on' " + format;
  }
  return QKDateFormatter(format, cal).stringFromDate(date);
}

bool qk_isSameDayWithDate(kit::Time date, std::optional<kit::Time> other) {
  return other && qk_date_sameDayWithDate(date, *other);
}

int64_t qk_daysBetweenDate(std::optional<kit::Time> first, std::optional<kit::Time> second) {
  if (!first || !second) return 0;
  const QKCalendar cal = calendar();
  const QKCalendar::Components a = cal.components(*first);
  const QKCalendar::Components b = cal.components(*second);
  // Whole civil days; noon avoids any daylight-saving hour.
  const kit::Time noonA = cal.date(a.year, a.month, a.day, 12).value_or(*first);
  const kit::Time noonB = cal.date(b.year, b.month, b.day, 12).value_or(*second);
  return static_cast<int64_t>(std::llround(std::chrono::duration<double>(noonB - noonA).count() / 86400.0));
}

int64_t qk_daysAgo(kit::Time date) {
  // Whole calendar days from `date` until now: the largest n for which `date`
  // moved n days is not after now (towards the past for a future date).
  const kit::Time now = kit::Time::now();
  const QKCalendar cal = calendar();
  int64_t n = std::chrono::duration_cast<std::chrono::seconds>(now - date).count() / 86400;
  auto moved = [&](int64_t days) { return cal.addDays(date, days).value_or(date); };
  if (now >= date) {
    while (n > 0 && moved(n) > now) --n;
    while (moved(n + 1) <= now) ++n;
  } else {
    while (n < 0 && moved(n) < now) ++n;
    while (moved(n - 1) >= now) --n;
  }
  return n;
}

int64_t qk_hoursAgo(kit::Time date) {
  return std::chrono::duration_cast<std::chrono::hours>(kit::Time::now() - date).count();
}

int64_t qk_daysAgoAgainstMidnight(kit::Time date) {
  const kit::Time midnight = qk_startTimeOfDate(date);
  const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(kit::Time::now() - midnight).count();
  return static_cast<int32_t>(seconds) / 86400;
}

std::string qk_stringDaysAgoAgainstMidnight(kit::Time date, bool againstMidnight) {
  const int64_t days = againstMidnight ? qk_daysAgoAgainstMidnight(date) : qk_daysAgo(date);
  if (days == 0) return "Today";
  if (days == 1) return "Yesterday";
  // Signed, so a date in the future reads "-2 days ago" rather than a huge number.
  return std::to_string(days) + " days ago";
}

int qk_weekday(kit::Time date) { return calendar().components(date).weekday; }

kit::Time qk_startTimeOfDate(kit::Time date) { return calendar().startOfDay(date); }

kit::Time qk_endTimeOfDate(kit::Time date) {
  const QKCalendar cal = calendar();
  const QKCalendar::Components c = cal.components(date);
  return dayAt(cal, c.year, c.month, c.day + 1, date);
}

kit::Time qk_beginningOfWeek(kit::Time date) {
  const QKCalendar cal = calendar();
  const QKCalendar::Components c = cal.components(date);
  return dayAt(cal, c.year, c.month, c.day - (c.weekday - 1), date);
}

kit::Time qk_endOfWeek(kit::Time date) { return moveDays(date, 7 - qk_weekday(date)); }

QKCalendar::Components qk_date_componentsOfDay(kit::Time date) {
  // A run of component questions about one date computes them once. The
  // answer is a copy, so a caller that changes it leaves the kept one alone.
  static std::mutex mutex;
  static std::optional<std::pair<kit::Time, QKCalendar::Components>> last;
  std::lock_guard lock(mutex);
  if (last && last->first == date) return last->second;
  last.emplace(date, calendar().components(date));
  return last->second;
}

int64_t qk_date_year(kit::Time date) { return qk_date_componentsOfDay(date).year; }
int qk_date_month(kit::Time date) { return qk_date_componentsOfDay(date).month; }
int qk_date_day(kit::Time date) { return qk_date_componentsOfDay(date).day; }
int qk_date_hour(kit::Time date) { return qk_date_componentsOfDay(date).hour; }
int qk_date_minute(kit::Time date) { return qk_date_componentsOfDay(date).minute; }
int qk_date_second(kit::Time date) { return qk_date_componentsOfDay(date).second; }
int qk_date_weekday(kit::Time date) { return qk_date_componentsOfDay(date).weekday; }
int qk_date_weekdayOrdinal(kit::Time date) { return qk_date_componentsOfDay(date).weekdayOrdinal; }
int qk_date_week(kit::Time date) { return qk_date_componentsOfDay(date).weekOfMonth; }
int qk_date_weekOfDayInYear(kit::Time date) { return qk_date_componentsOfDay(date).weekOfYear; }

kit::Time qk_date_beginingOfDay(kit::Time date) { return qk_startTimeOfDate(date); }

kit::Time qk_date_endOfDay(kit::Time date) {
  const QKCalendar cal = calendar();
  const QKCalendar::Components c = qk_date_componentsOfDay(date);
  return cal.date(c.year, c.month, c.day, 23, 59, 59).value_or(date);
}

kit::Time qk_date_firstDayOfTheMonth(kit::Time date) {
  const QKCalendar::Components c = qk_date_componentsOfDay(date);
  return calendar().date(c.year, c.month, 1, c.hour, c.minute, c.second, c.microsecond).value_or(date);
}

kit::Time qk_date_lastDayOfTheMonth(kit::Time date) {
  const QKCalendar::Components c = qk_date_componentsOfDay(date);
  return calendar()
      .date(c.year, c.month, QKCalendar::daysInMonth(c.year, c.month), c.hour, c.minute, c.second, c.microsecond)
      .value_or(date);
}

int qk_date_numberOfDaysInMonth(kit::Time date) {
  const QKCalendar::Components c = qk_date_componentsOfDay(date);
  return QKCalendar::daysInMonth(c.year, c.month);
}

kit::Time qk_date_associateDayOfThePreviousMonth(kit::Time date) {
  return calendar().addMonths(date, -1).value_or(date);
}

kit::Time qk_date_associateDayOfTheFollowingMonth(kit::Time date) {
  return calendar().addMonths(date, 1).value_or(date);
}

kit::Time qk_date_firstDayOfThePreviousMonth(kit::Time date) {
  return qk_date_firstDayOfTheMonth(qk_date_associateDayOfThePreviousMonth(date));
}

kit::Time qk_date_firstDayOfTheFollowingMonth(kit::Time date) {
  return qk_date_firstDayOfTheMonth(qk_date_associateDayOfTheFollowingMonth(date));
}

kit::Time qk_date_previousDay(kit::Time date) { return moveDays(date, -1); }
kit::Time qk_date_followingDay(kit::Time date) { return moveDays(date, 1); }
kit::Time qk_date_dateWithDayInterval(kit::Time date, int64_t days) { return moveDays(date, days); }

int qk_date_numberOfWeeksInMonth(kit::Time date) {
  const QKCalendar::Components c = qk_date_componentsOfDay(date);
  return weekRowInMonth(c, QKCalendar::daysInMonth(c.year, c.month), date);
}

int qk_date_weekOfDayInMonth(kit::Time date) {
  const QKCalendar::Components c = qk_date_componentsOfDay(date);
  return weekRowInMonth(c, c.day, date);
}

kit::Time qk_date_firstDayOfTheWeek(kit::Time date) { return qk_beginningOfWeek(date); }

std::optional<kit::Time> qk_date_firstDayOfTheWeekInTheMonth(kit::Time date) {
  const QKCalendar cal = calendar();
  const QKCalendar::Components c = cal.components(date);
  const kit::Time weekStart = qk_date_firstDayOfTheWeek(date);
  const QKCalendar::Components w = cal.components(weekStart);
  if (w.year == c.year && w.month == c.month) return weekStart;
  return cal.date(c.year, c.month, 1);
}

int qk_date_numberOfDaysInTheWeekInMonth(kit::Time date) {
  const QKCalendar cal = calendar();
  const QKCalendar::Components w = cal.components(qk_date_firstDayOfTheWeek(date));
  const std::optional<kit::Time> inMonth = qk_date_firstDayOfTheWeekInTheMonth(date);
  if (!inMonth) return 7;
  const QKCalendar::Components m = cal.components(*inMonth);
  if (w.year == m.year && w.month == m.month) {
    const int rest = QKCalendar::daysInMonth(w.year, w.month) - w.day + 1;
    return rest <= 6 ? rest : 7;
  }
  return 8 - m.weekday;
}

std::optional<kit::Time> qk_date_firstDayOfThePreviousWeekInTheMonth(kit::Time date) {
  const std::optional<kit::Time> inMonth = qk_date_firstDayOfTheWeekInTheMonth(date);
  if (!inMonth) return std::nullopt;
  const QKCalendar::Components m = calendar().components(*inMonth);
  if (m.weekday > 1 || m.day == 1) return std::nullopt;
  if (m.day <= 7) return qk_date_firstDayOfTheMonth(date);
  return moveDays(date, -7);
}

std::optional<kit::Time> qk_date_firstDayOfTheFollowingWeekInTheMonth(kit::Time date) {
  const std::optional<kit::Time> inMonth = qk_date_firstDayOfTheWeekInTheMonth(date);
  if (!inMonth) return std::nullopt;
  if (calendar().components(*inMonth).day + 6 < qk_date_numberOfDaysInMonth(date)) return moveDays(date, 6);
  return std::nullopt;
}

std::optional<kit::Time> qk_date_firstDayOfTheLastWeekInPreviousMonth(kit::Time date) {
  const QKCalendar cal = calendar();
  const QKCalendar::Components c = cal.components(date);
  const std::optional<kit::Time> lastDay = cal.date(c.year, c.month, 0);
  if (!lastDay) return std::nullopt;
  return qk_date_firstDayOfTheWeekInTheMonth(*lastDay);
}

std::optional<kit::Time> qk_date_firstDayOfTheFirstWeekInFollowingMonth(kit::Time date) {
  return qk_date_firstDayOfTheWeekInTheMonth(qk_date_firstDayOfTheFollowingMonth(date));
}

kit::Time qk_date_associateDayOfThePreviousWeek(kit::Time date) {
  const QKCalendar::Components c = calendar().components(date);
  if (c.day >= 8) return moveDays(date, -7);
  if (c.weekday < c.day) return qk_date_firstDayOfTheMonth(date);
  const std::optional<kit::Time> inMonth = qk_date_firstDayOfTheWeekInTheMonth(date);
  return moveDays(inMonth.value_or(date), -1);
}

kit::Time qk_date_associateDayOfTheFollowingWeek(kit::Time date) {
  const QKCalendar::Components c = calendar().components(date);
  const int n = QKCalendar::daysInMonth(c.year, c.month);
  if (n >= c.day + 7) return moveDays(date, 7);
  if (n < c.day - c.weekday + 8) return qk_date_firstDayOfTheFollowingMonth(date);
  return moveDays(date, n - c.day);
}

bool qk_date_sameDayWithDate(kit::Time date, kit::Time other) {
  const QKCalendar cal = calendar();
  return cal.components(date).sameDay(cal.components(other));
}

bool qk_date_sameWeekWithDate(kit::Time date, kit::Time other) {
  const QKCalendar cal = calendar();
  const QKCalendar::Components a = cal.components(date);
  const QKCalendar::Components b = cal.components(other);
  return a.year == b.year && a.month == b.month && a.weekOfYear == b.weekOfYear;
}

bool qk_date_sameMonthWithDate(kit::Time date, kit::Time other) {
  const QKCalendar cal = calendar();
  const QKCalendar::Components a = cal.components(date);
  const QKCalendar::Components b = cal.components(other);
  return a.year == b.year && a.month == b.month;
}
