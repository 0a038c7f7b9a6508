#include "core/kit/QKDate.h"

#include <gtest/gtest.h>

#include <limits>

#include "kit/testing/TestEnvironment.h"

// The test presets pin TZ to Asia/Shanghai (UTC+8, no daylight saving).

namespace {

kit::Time at(int64_t y, int64_t mo, int64_t d, int64_t h = 0, int64_t mi = 0, int64_t s = 0) {
  std::optional<kit::Time> t = qk_dateWithYear(y, mo, d, h, mi, s);
  EXPECT_TRUE(t.has_value());
  return t.value_or(kit::Time());
}

std::string text(kit::Time t) { return qk_string(t); }
std::string text(std::optional<kit::Time> t) { return t ? qk_string(*t) : "(none)"; }

}  // namespace

TEST(QKDateTest, FormatsWithPatternLetters) {
  ASSERT_EQ(qk_dateFromString("1970-01-01 08:00:00"), kit::Time());  // the zone is UTC+8
  const kit::Time t = at(2024, 3, 5, 14, 7, 9);  // a Tuesday
  struct Case {
    const char* format;
    const char* expected;
  };
  const Case kCases[] = {
      {"yyyy-MM-dd HH:mm:ss", "2024-03-05 14:07:09"},
      {"yyyy/MM/dd HH:mm", "2024/03/05 14:07"},
      {"MM/dd HH:mm", "03/05 14:07"},
      {"M/dd HH:mm", "3/05 14:07"},
      {"yyyy_MM_dd@HH_mm_ss", "2024_03_05@14_07_09"},
      {"yyyy年MM月dd日", "2024年03月05日"},
      {"yy", "24"},
      {"h:mm a", "2:07 下午"},
      {"'at' h:mm a", "at 2:07 下午"},
      {"EEEE", "星期二"},
      {"EEE", "周二"},
      {"MMM d, yyyy", "3月 5, 2024"},
      {"yyyy'-'MM'-'dd'T'HH':'mm':'ss'Z'", "2024-03-05T14:07:09Z"},
      {"'o''clock' HH", "o'clock 14"},
      {"", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(qk_stringWithFormat(t, c.format), c.expected);
  }
  EXPECT_EQ(qk_stringWithFormat(at(2024, 3, 5, 0, 30), "h:mm a"), "12:30 上午");
}

TEST(QKDateTest, ParsesOnlyTextThatMatchesItsFormat) {
  struct Case {
    const char* text;
    const char* format;
    std::optional<std::string> expected;  // as "yyyy-MM-dd HH:mm:ss"
  };
  const Case kCases[] = {
      {"2024-03-05 14:07:09", "yyyy-MM-dd HH:mm:ss", "2024-03-05 14:07:09"},
      {"2024/3/5", "yyyy/M/d", "2024-03-05 00:00:00"},
      {"20240305", "yyyyMMdd", "2024-03-05 00:00:00"},
      {"2:07 下午", "h:mm a", "1970-01-01 14:07:00"},
      {"2024", "yyyy", "2024-01-01 00:00:00"},
      {"2024-03-05", "yyyy-MM-dd HH:mm:ss", std::nullopt},
      {"2024-03-05 14:07:09 ", "yyyy-MM-dd HH:mm:ss", std::nullopt},
      {"2024-13-05 14:07:09", "yyyy-MM-dd HH:mm:ss", std::nullopt},
      {"2023-02-29 10:00:00", "yyyy-MM-dd HH:mm:ss", std::nullopt},
      {"2024-03-05 24:00:00", "yyyy-MM-dd HH:mm:ss", std::nullopt},
      {"2024-03-05 14:60:00", "yyyy-MM-dd HH:mm:ss", std::nullopt},
      {"abcd-03-05 14:07:09", "yyyy-MM-dd HH:mm:ss", std::nullopt},
      {"", "yyyy-MM-dd", std::nullopt},
      {"99999999999999999999-01-01", "yyyy-MM-dd", std::nullopt},
      {"\xff\xfe", "yyyy", std::nullopt},
      {"4444444444444444444444", "SSSSSSSSSSSSSSSSSSSSSS", std::nullopt},
      {"44444444444444444444441", "yyyyyyyyyyyyyyyyyyyyyyM", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.format);
    std::optional<kit::Time> parsed = qk_dateFromString(c.text, c.format);
    EXPECT_EQ(parsed ? std::optional<std::string>(qk_string(*parsed)) : std::nullopt, c.expected);
  }
  EXPECT_FALSE(qk_dateFromString(std::string(100000, '9')).has_value());
}

TEST(QKDateTest, KeptFormattersHaveTheirZonesAndAnswerCopies) {
  const kit::Time epoch;
  EXPECT_EQ(QKDateFormatter::qk_GMTFormatter().stringFromDate(epoch), "1970-01-01T00:00:00Z");
  EXPECT_EQ(QKDateFormatter::qk_currentLocaleFormatter().stringFromDate(epoch), "1970-01-01 08:00:00");
  EXPECT_EQ(QKDateFormatter::qk_currentLocaleFormatterOnlyDate().stringFromDate(epoch), "1970-01-01");
  EXPECT_EQ(QKDateFormatter::qk_hongKongTimeZoneDateFormatter().stringFromDate(epoch), "1970-01-01 08:00:00");

  QKDateFormatter mine = QKDateFormatter::qk_GMTFormatter();
  mine.setDateFormat("yyyy");
  EXPECT_EQ(QKDateFormatter::qk_GMTFormatter().dateFormat(), "yyyy'-'MM'-'dd'T'HH':'mm':'ss'Z'");

  std::optional<QKDateFormatter> tokyo = QKDateFormatter::qk_dateFormatterWithDateFormat("HH:mm", "Asia/Tokyo");
  ASSERT_TRUE(tokyo.has_value());
  EXPECT_EQ(tokyo->stringFromDate(epoch), "09:00");
  EXPECT_FALSE(QKDateFormatter::qk_dateFormatterWithDateFormat("HH:mm", "Nowhere/Atlantis").has_value());
}

TEST(QKDateTest, RelativeTextsFollowTheClock) {
  kit::testing::TestEnvironment env;
  env.clock().setWallTime(at(2024, 3, 5, 14, 0));  // a Tuesday
  EXPECT_EQ(qk_stringDaysAgo(at(2024, 3, 5, 0, 1)), "Today");
  EXPECT_EQ(qk_stringDaysAgo(at(2024, 3, 4, 23, 59)), "Yesterday");
  EXPECT_EQ(qk_stringDaysAgo(at(2024, 3, 4, 0, 0)), "Yesterday");
  EXPECT_EQ(qk_stringDaysAgo(at(2024, 3, 2, 18, 0)), "3 days ago");
  // Counted in whole days between the instants: 23:59 yesterday is not a day ago yet.
  EXPECT_EQ(qk_stringDaysAgoAgainstMidnight(at(2024, 3, 4, 23, 59), false), "Today");
  EXPECT_EQ(qk_stringDaysAgoAgainstMidnight(at(2024, 3, 4, 13, 0), false), "Yesterday");
  EXPECT_EQ(qk_hoursAgo(at(2024, 3, 5, 11, 30)), 2);
  EXPECT_EQ(qk_daysBetweenDate(at(2024, 3, 5, 23), at(2024, 3, 1, 1)), -4);
  EXPECT_EQ(qk_daysBetweenDate(std::nullopt, std::nullopt), 0);

  EXPECT_EQ(qk_stringForDisplayFromDate(at(2024, 3, 5, 9, 5), true), "at 9:05 上午");
  EXPECT_EQ(qk_stringForDisplayFromDate(at(2024, 3, 5, 9, 5)), "9:05 上午");
  EXPECT_EQ(qk_stringForDisplayFromDate(at(2024, 2, 29, 9, 5)), "星期四");
  EXPECT_EQ(qk_stringForDisplayFromDate(at(2024, 2, 29, 9, 5), true, true), "on 星期四 9:05 上午");
  EXPECT_EQ(qk_stringForDisplayFromDate(at(2024, 1, 20, 9, 5)), "1月 20");
  EXPECT_EQ(qk_stringForDisplayFromDate(at(2023, 12, 20, 9, 5), true), "on 12月 20, 2023");
}

TEST(QKDateTest, DayAndWeekBoundaries) {
  const kit::Time t = at(2024, 3, 1, 15, 30, 20);  // a Friday
  EXPECT_EQ(text(qk_startTimeOfDate(t)), "2024-03-01 00:00:00");
  EXPECT_EQ(text(qk_endTimeOfDate(t)), "2024-03-02 00:00:00");
  EXPECT_EQ(text(qk_date_endOfDay(t)), "2024-03-01 23:59:59");
  EXPECT_EQ(text(qk_beginningOfWeek(t)), "2024-02-25 00:00:00");
  EXPECT_EQ(text(qk_endOfWeek(t)), "2024-03-02 15:30:20");
  EXPECT_EQ(qk_weekday(t), 6);
  EXPECT_TRUE(qk_isSameDayWithDate(t, at(2024, 3, 1)));
  EXPECT_FALSE(qk_isSameDayWithDate(t, std::nullopt));
  // Out-of-range fields carry over, as the calendar does.
  EXPECT_EQ(text(qk_dateWithYear(2024, 13, 1)), "2025-01-01 00:00:00");
  EXPECT_EQ(text(qk_dateWithYear(2024, 3, 0)), "2024-02-29 00:00:00");
  // Values far out of range give no date rather than overflowing.
  const int64_t kHuge = std::numeric_limits<int64_t>::max();
  EXPECT_FALSE(qk_dateWithYear(kHuge, 1, 1).has_value());
  EXPECT_FALSE(qk_dateWithYear(2024, 1, 1, kHuge, kHuge, kHuge).has_value());
  EXPECT_FALSE(qk_dateWithYear(2024, -kHuge, 1).has_value());
  EXPECT_FALSE(qk_dateWithYear(10000, 1, 1).has_value());
  EXPECT_EQ(qk_date_dateWithDayInterval(t, kHuge), t);
}

TEST(QKDateTest, ComponentsAreKeptForTheLastDateWithoutBeingChanged) {
  const kit::Time t = at(2024, 3, 12, 10, 20, 30);  // the second Tuesday of March
  EXPECT_EQ(qk_date_day(t), 12);
  EXPECT_EQ(text(qk_date_firstDayOfTheMonth(t)), "2024-03-01 10:20:30");
  EXPECT_EQ(qk_date_day(t), 12);
  const QKCalendar::Components c = qk_date_componentsOfDay(t);
  EXPECT_EQ(c.year, 2024);
  EXPECT_EQ(c.month, 3);
  EXPECT_EQ(c.hour, 10);
  EXPECT_EQ(c.minute, 20);
  EXPECT_EQ(c.second, 30);
  EXPECT_EQ(qk_date_weekday(t), 3);
  EXPECT_EQ(qk_date_weekdayOrdinal(t), 2);
  EXPECT_EQ(qk_date_week(t), 3);
  EXPECT_EQ(qk_date_weekOfDayInYear(t), 11);
  // The week that holds 1 January is the first: 30 Dec 2024 (a Monday) is in week 1 of 2025.
  EXPECT_EQ(qk_date_weekOfDayInYear(at(2024, 12, 30)), 1);
  EXPECT_EQ(qk_date_weekOfDayInYear(at(2022, 12, 31)), 53);  // a Saturday: its week ends the year
}

TEST(QKDateTest, MonthGrid) {
  // February 2015 starts on a Sunday and has 28 days; March 2025 starts on a Saturday.
  EXPECT_EQ(qk_date_numberOfWeeksInMonth(at(2015, 2, 10)), 4);
  EXPECT_EQ(qk_date_numberOfWeeksInMonth(at(2025, 3, 10)), 6);
  EXPECT_EQ(qk_date_weekOfDayInMonth(at(2025, 3, 1)), 1);
  EXPECT_EQ(qk_date_weekOfDayInMonth(at(2025, 3, 2)), 2);
  EXPECT_EQ(qk_date_weekOfDayInMonth(at(2025, 3, 31)), 6);
  EXPECT_EQ(qk_date_numberOfDaysInMonth(at(2024, 2, 3)), 29);

  const kit::Time march31 = at(2024, 3, 31, 8);
  EXPECT_EQ(text(qk_date_associateDayOfThePreviousMonth(march31)), "2024-02-29 08:00:00");
  EXPECT_EQ(text(qk_date_associateDayOfTheFollowingMonth(march31)), "2024-04-30 08:00:00");
  EXPECT_EQ(text(qk_date_firstDayOfThePreviousMonth(march31)), "2024-02-01 08:00:00");
  EXPECT_EQ(text(qk_date_firstDayOfTheFollowingMonth(march31)), "2024-04-01 08:00:00");
  EXPECT_EQ(text(qk_date_lastDayOfTheMonth(at(2024, 2, 3, 8))), "2024-02-29 08:00:00");
  EXPECT_EQ(text(qk_date_previousDay(at(2024, 3, 1, 8))), "2024-02-29 08:00:00");

  // March 2025: 1 (Sat) | 2-8 | 9-15 | 16-22 | 23-29 | 30-31.
  struct Case {
    kit::Time date;
    const char* weekInMonth;
    int daysInWeek;
    const char* previousWeekDay;
    const char* followingWeekDay;
  };
  const Case kCases[] = {
      {at(2025, 3, 1), "2025-03-01 00:00:00", 1, "2025-02-28 00:00:00", "2025-03-08 00:00:00"},
      {at(2025, 3, 5), "2025-03-02 00:00:00", 7, "2025-03-01 00:00:00", "2025-03-12 00:00:00"},
      {at(2025, 3, 12), "2025-03-09 00:00:00", 7, "2025-03-05 00:00:00", "2025-03-19 00:00:00"},
      {at(2025, 3, 27), "2025-03-23 00:00:00", 7, "2025-03-20 00:00:00", "2025-03-31 00:00:00"},
      {at(2025, 3, 31), "2025-03-30 00:00:00", 2, "2025-03-24 00:00:00", "2025-04-01 00:00:00"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(text(c.date));
    EXPECT_EQ(text(qk_date_firstDayOfTheWeekInTheMonth(c.date)), c.weekInMonth);
    EXPECT_EQ(qk_date_numberOfDaysInTheWeekInMonth(c.date), c.daysInWeek);
    EXPECT_EQ(text(qk_date_associateDayOfThePreviousWeek(c.date)), c.previousWeekDay);
    EXPECT_EQ(text(qk_date_associateDayOfTheFollowingWeek(c.date)), c.followingWeekDay);
  }
  EXPECT_EQ(text(qk_date_firstDayOfThePreviousWeekInTheMonth(at(2025, 3, 1))), "(none)");
  EXPECT_EQ(text(qk_date_firstDayOfThePreviousWeekInTheMonth(at(2025, 3, 4))), "2025-03-01 00:00:00");
  EXPECT_EQ(text(qk_date_firstDayOfThePreviousWeekInTheMonth(at(2025, 3, 12))), "2025-03-05 00:00:00");
  EXPECT_EQ(text(qk_date_firstDayOfTheLastWeekInPreviousMonth(at(2025, 3, 12))), "2025-02-23 00:00:00");
  EXPECT_EQ(text(qk_date_firstDayOfTheFirstWeekInFollowingMonth(at(2025, 2, 12))), "2025-03-01 00:00:00");

  EXPECT_TRUE(qk_date_sameWeekWithDate(at(2025, 3, 10), at(2025, 3, 15)));
  EXPECT_FALSE(qk_date_sameWeekWithDate(at(2025, 2, 28), at(2025, 3, 1)));  // one week, two months
  EXPECT_TRUE(qk_date_sameMonthWithDate(at(2025, 3, 1), at(2025, 3, 31)));
  EXPECT_FALSE(qk_date_sameDayWithDate(at(2025, 3, 1), at(2025, 3, 2)));
}
