#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/kit/QKCalendar.h"
#include "core/kit/QKDateFormatter.h"
#include "kit/base/Time.h"

// The app's calendar work on dates (kit::Time): formatting and parsing with a
// format text, relative texts, day and week boundaries, components and the
// month grid (the weeks of a month as rows of a calendar page, weeks starting
// on Sunday, weekday 1). Everything uses the system's time zone (TZ) and a new
// formatter per call. "No date" is std::nullopt. Main thread for the component
// operations (they keep the last date's components); the rest on any thread.

// Fixed format texts.
inline constexpr const char* qk_dateFormatString() { return "yyyy-MM-dd"; }
inline constexpr const char* qk_timeFormatString() { return "HH:mm:ss"; }
inline constexpr const char* qk_timestampFormatString() { return "yyyy-MM-dd HH:mm:ss"; }
inline constexpr const char* qk_dbFormatString() { return "yyyy-MM-dd HH:mm:ss"; }

// Making, formatting, parsing.
std::optional<kit::Time> qk_dateWithYear(int64_t year, int64_t month, int64_t day, int64_t hour = 0,
                                         int64_t minute = 0, int64_t second = 0);
std::optional<kit::Time> qk_dateFromString(std::string_view text, std::string_view format = qk_timestampFormatString());
std::string qk_stringWithFormat(kit::Time date, std::string_view format);
inline std::string qk_stringFromDate(kit::Time date, std::string_view format = qk_timestampFormatString()) {
  return qk_stringWithFormat(date, format);
}
inline std::string qk_string(kit::Time date) { return qk_stringWithFormat(date, qk_timestampFormatString()); }
std::string qk_stringWithDateStyle(kit::Time date, QKDateFormatter::Style dateStyle, QKDateFormatter::Style timeStyle);
// "3:05 下午" today ("at 3:05 下午" prefixed), the weekday within the last
// week, else month and day (and the year when it is an earlier one).
std::string qk_stringForDisplayFromDate(kit::Time date, bool prefixed = false, bool alwaysDisplayTime = false);
inline double qk_unixTime(kit::Time date) { return date.secondsSince1970(); }
inline kit::Time qk_dateValue(double secondsSince1970) { return kit::Time::fromSecondsSince1970(secondsSince1970); }

// Differences and relative texts.
bool qk_isSameDayWithDate(kit::Time date, std::optional<kit::Time> other);
int64_t qk_daysBetweenDate(std::optional<kit::Time> first, std::optional<kit::Time> second);
int64_t qk_daysAgo(kit::Time date);
int64_t qk_hoursAgo(kit::Time date);
int64_t qk_daysAgoAgainstMidnight(kit::Time date);
// "Today", "Yesterday" or "<n> days ago".
std::string qk_stringDaysAgoAgainstMidnight(kit::Time date, bool againstMidnight);
inline std::string qk_stringDaysAgo(kit::Time date) { return qk_stringDaysAgoAgainstMidnight(date, true); }
int qk_weekday(kit::Time date);

// Day and week boundaries.
kit::Time qk_startTimeOfDate(kit::Time date);
inline kit::Time qk_beginningOfDay(kit::Time date) { return qk_startTimeOfDate(date); }
// The start of the following day (hour 24 of this one), not 23:59:59.
kit::Time qk_endTimeOfDate(kit::Time date);
kit::Time qk_beginningOfWeek(kit::Time date);
kit::Time qk_endOfWeek(kit::Time date);

// Components, kept for the last date asked.
QKCalendar::Components qk_date_componentsOfDay(kit::Time date);
int64_t qk_date_year(kit::Time date);
int qk_date_month(kit::Time date);
int qk_date_day(kit::Time date);
int qk_date_hour(kit::Time date);
int qk_date_minute(kit::Time date);
int qk_date_second(kit::Time date);
int qk_date_weekday(kit::Time date);
int qk_date_weekdayOrdinal(kit::Time date);
// The week of the month (1 for the row that holds day 1).
int qk_date_week(kit::Time date);
int qk_date_weekOfDayInYear(kit::Time date);

// Month grid.
kit::Time qk_date_beginingOfDay(kit::Time date);
kit::Time qk_date_endOfDay(kit::Time date);  // 23:59:59
kit::Time qk_date_firstDayOfTheMonth(kit::Time date);
kit::Time qk_date_lastDayOfTheMonth(kit::Time date);
int qk_date_numberOfDaysInMonth(kit::Time date);
kit::Time qk_date_firstDayOfThePreviousMonth(kit::Time date);
kit::Time qk_date_firstDayOfTheFollowingMonth(kit::Time date);
kit::Time qk_date_associateDayOfThePreviousMonth(kit::Time date);
kit::Time qk_date_associateDayOfTheFollowingMonth(kit::Time date);
kit::Time qk_date_previousDay(kit::Time date);
kit::Time qk_date_followingDay(kit::Time date);
kit::Time qk_date_dateWithDayInterval(kit::Time date, int64_t days);
int qk_date_numberOfWeeksInMonth(kit::Time date);
int qk_date_weekOfDayInMonth(kit::Time date);
kit::Time qk_date_firstDayOfTheWeek(kit::Time date);
std::optional<kit::Time> qk_date_firstDayOfTheWeekInTheMonth(kit::Time date);
int qk_date_numberOfDaysInTheWeekInMonth(kit::Time date);
std::optional<kit::Time> qk_date_firstDayOfThePreviousWeekInTheMonth(kit::Time date);
std::optional<kit::Time> qk_date_firstDayOfTheFollowingWeekInTheMonth(kit::Time date);
std::optional<kit::Time> qk_date_firstDayOfTheLastWeekInPreviousMonth(kit::Time date);
std::optional<kit::Time> qk_date_firstDayOfTheFirstWeekInFollowingMonth(kit::Time date);
kit::Time qk_date_associateDayOfThePreviousWeek(kit::Time date);
kit::Time qk_date_associateDayOfTheFollowingWeek(kit::Time date);
bool qk_date_sameDayWithDate(kit::Time date, kit::Time other);
bool qk_date_sameWeekWithDate(kit::Time date, kit::Time other);
bool qk_date_sameMonthWithDate(kit::Time date, kit::Time other);
