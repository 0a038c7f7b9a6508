#include "core/kit/QKCalendar.h"

#include <glib.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

struct DateTimeDeleter {
  void operator()(GDateTime* dt) const { g_date_time_unref(dt); }
};
using DateTimePtr = std::unique_ptr<GDateTime, DateTimeDeleter>;

constexpr int64_t kMicrosPerSecond = 1'000'000;

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = floorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// 1 Sunday to 7 Saturday.
int weekdayOf(int64_t y, int m, int d) {
  const int64_t days = daysFromCivil(y, m, d);  // 1970-01-01 was a Thursday (5).
  return static_cast<int>(((days + 4) % 7 + 7) % 7) + 1;
}

DateTimePtr dateTimeAt(GTimeZone* zone, kit::Time date) {
  const int64_t micros = date.microsecondsSince1970();
  const int64_t seconds = floorDiv(micros, kMicrosPerSecond);
  DateTimePtr utc(g_date_time_new_from_unix_utc(seconds));
  if (!utc) return nullptr;
  return DateTimePtr(g_date_time_to_timezone(utc.get(), zone));
}

int microsOf(kit::Time date) {
  const int64_t micros = date.microsecondsSince1970();
  return static_cast<int>(micros - floorDiv(micros, kMicrosPerSecond) * kMicrosPerSecond);
}

kit::Time timeOf(GDateTime* dt, int micro) {
  return kit::Time::fromMicrosecondsSince1970(g_date_time_to_unix(dt) * kMicrosPerSecond + micro);
}

}  // namespace

QKCalendar::QKCalendar() : zone_(g_time_zone_new_local()) {}

std::optional<QKCalendar> QKCalendar::withTimeZone(std::string_view identifier) {
  GTimeZone* zone = g_time_zone_new_identifier(std::string(identifier).c_str());
  if (!zone) return std::nullopt;
  return QKCalendar(zone);
}

QKCalendar QKCalendar::gmt() { return QKCalendar(g_time_zone_new_utc()); }

QKCalendar::~QKCalendar() { g_time_zone_unref(zone_); }

QKCalendar::QKCalendar(const QKCalendar& other) : zone_(g_time_zone_ref(other.zone_)) {}

QKCalendar& QKCalendar::operator=(const QKCalendar& other) {
  if (this != &other) {
    GTimeZone* zone = g_time_zone_ref(other.zone_);
    g_time_zone_unref(zone_);
    zone_ = zone;
  }
  return *this;
}

int QKCalendar::daysInMonth(int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

QKCalendar::Components QKCalendar::components(kit::Time date) const {
  Components c;
  DateTimePtr dt = dateTimeAt(zone_, date);
  if (!dt) return c;
  c.year = g_date_time_get_year(dt.get());
  c.month = g_date_time_get_month(dt.get());
  c.day = g_date_time_get_day_of_month(dt.get());
  c.hour = g_date_time_get_hour(dt.get());
  c.minute = g_date_time_get_minute(dt.get());
  c.second = g_date_time_get_second(dt.get());
  c.microsecond = microsOf(date);
  c.weekday = weekdayOf(c.year, c.month, c.day);
  c.dayOfYear = g_date_time_get_day_of_year(dt.get());
  c.weekdayOrdinal = (c.day - 1) / 7 + 1;
  const int firstWeekdayOfMonth = weekdayOf(c.year, c.month, 1);
  c.weekOfMonth = (firstWeekdayOfMonth + c.day - 2) / 7 + 1;
  const int firstWeekdayOfYear = weekdayOf(c.year, 1, 1);
  c.weekOfYear = (firstWeekdayOfYear + c.dayOfYear - 2) / 7 + 1;
  // The week that holds the next 1 January is already week 1 of that year.
  const int daysLeftInYear = (daysInMonth(c.year, 2) == 29 ? 366 : 365) - c.dayOfYear;
  if (7 - c.weekday > daysLeftInYear) c.weekOfYear = 1;
  return c;
}

std::optional<kit::Time> QKCalendar::date(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                                          int64_t second, int64_t microsecond) const {
  // Carry out-of-range values over, as the platform's calendar does.
  // Bounds that keep the sums below from overflowing; far beyond year 9999 anyway.
  const auto within = [](int64_t v, int64_t limit) { return v > -limit && v < limit; };
  if (!within(year, int64_t{1} << 40) || !within(month, int64_t{1} << 40) || !within(day, int64_t{1} << 40) ||
      !within(hour, 100'000'000) || !within(minute, 1'000'000'000) || !within(second, 100'000'000'000) ||
      !within(microsecond, 100'000'000'000'000'000)) {
    return std::nullopt;
  }
  year += floorDiv(month - 1, 12);
  month = month - 1 - floorDiv(month - 1, 12) * 12 + 1;
  if (year < 1 || year > 9999) return std::nullopt;
  int64_t total = ((hour * 60 + minute) * 60 + second) * kMicrosPerSecond + microsecond;
  const int64_t extraDays = floorDiv(total, 86400 * kMicrosPerSecond);
  total -= extraDays * 86400 * kMicrosPerSecond;
  const int64_t dayNumber = daysFromCivil(year, month, 1) + day - 1 + extraDays;
  // The civil date of that day number.
  DateTimePtr base(g_date_time_new_from_unix_utc(dayNumber * 86400));
  if (!base) return std::nullopt;
  const int64_t secondsOfDay = total / kMicrosPerSecond;
  DateTimePtr local(g_date_time_new(zone_, g_date_time_get_year(base.get()), g_date_time_get_month(base.get()),
                                    g_date_time_get_day_of_month(base.get()), static_cast<int>(secondsOfDay / 3600),
                                    static_cast<int>(secondsOfDay / 60 % 60), static_cast<double>(secondsOfDay % 60)));
  if (!local) return std::nullopt;
  return timeOf(local.get(), static_cast<int>(total % kMicrosPerSecond));
}

std::optional<kit::Time> QKCalendar::addDays(kit::Time date, int64_t days) const {
  if (days > (int64_t{1} << 40) || days < -(int64_t{1} << 40)) return std::nullopt;
  const Components c = components(date);
  return this->date(c.year, c.month, c.day + days, c.hour, c.minute, c.second, c.microsecond);
}

std::optional<kit::Time> QKCalendar::addMonths(kit::Time date, int64_t months) const {
  const Components c = components(date);
  if (months > (int64_t{1} << 40) || months < -(int64_t{1} << 40)) return std::nullopt;
  const int64_t index = c.year * 12 + (c.month - 1) + months;
  const int64_t year = floorDiv(index, 12);
  const int month = static_cast<int>(index - year * 12 + 1);
  const int day = std::min(c.day, daysInMonth(year, month));
  return this->date(year, month, day, c.hour, c.minute, c.second, c.microsecond);
}

kit::Time QKCalendar::startOfDay(kit::Time date) const {
  const Components c = components(date);
  return this->date(c.year, c.month, c.day).value_or(date);
}

int QKCalendar::utcOffset(kit::Time date) const {
  DateTimePtr dt = dateTimeAt(zone_, date);
  return dt ? static_cast<int>(g_date_time_get_utc_offset(dt.get()) / G_TIME_SPAN_SECOND) : 0;
}
