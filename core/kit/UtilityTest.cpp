#include "core/kit/Utility.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cerrno>
#include <fstream>

#include "core/kit/QKDate.h"
#include "core/system/PXSystemService.h"
#include "kit/base/Files.h"
#include "kit/base/UserDefaults.h"
#include "kit/testing/TestEnvironment.h"

using namespace std::chrono_literals;

namespace {

kit::Time at(int64_t y, int64_t mo, int64_t d, int64_t h = 0, int64_t mi = 0) {
  return qk_dateWithYear(y, mo, d, h, mi).value();
}

}  // namespace

TEST(UtilityTest, SizeTexts) {
  struct Case {
    int32_t size;
    const char* expected;
  };
  const Case kCases[] = {
      {-5, "0.1M"},          {0, "0.1M"},           {104857, "0.1M"},       {104858, "0.1M"},
      {1048576, "1.0M"},     {1572864, "1.5M"},     {104857599, "100.0M"},  {104857600, "99+M"},
      {2147483647, "99+M"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(Utility::convertBitToMWithSize(c.size), c.expected);
  }
}

TEST(UtilityTest, MessageBoxAndViolationDateTexts) {
  kit::testing::TestEnvironment env;
  env.clock().setWallTime(at(2024, 3, 1, 9, 30));  // the first of a month, a Friday
  EXPECT_EQ(Utility::dateStringWithString(at(2024, 3, 1, 8, 5)), "08:05");
  // Yesterday evening was in the previous month: the month form.
  EXPECT_EQ(Utility::dateStringWithString(at(2024, 2, 29, 21, 0)), "2/29 21:00");
  EXPECT_EQ(Utility::dateStringWithString(at(2023, 3, 1, 8, 5)), "3/01 08:05");
  EXPECT_EQ(Utility::dateStringWithString(std::nullopt), std::nullopt);
  env.clock().setWallTime(at(2024, 3, 12, 9, 30));
  EXPECT_EQ(Utility::dateStringWithString(at(2024, 3, 11, 21, 0)), "昨天 21:00");

  EXPECT_EQ(Utility::violationDateStringWithDate(at(2024, 3, 3, 7, 4)), "2024年03月03日 周日 07:04");
  EXPECT_EQ(Utility::violationDateStringWithDate(at(2024, 3, 9, 17, 40)), "2024年03月09日 周六 17:40");
  EXPECT_EQ(Utility::violationDateStringWithDate(std::nullopt), std::nullopt);
}

TEST(UtilityTest, MessageCategoryTitles) {
  const std::pair<int64_t, const char*> kCases[] = {
      {0, "系统通知"}, {1, "系统通知"}, {2, "安全出行"}, {3, "身份验证"}, {4, "便捷挪车"},
      {5, "警务处理"}, {6, "驾照查分"}, {7, "系统通知"}, {-1, "系统通知"},
  };
  for (const auto& [id, title] : kCases) EXPECT_EQ(Utility::messageCategoryNameWithCategoryID(id), title) << id;
}

TEST(UtilityTest, NotificationReminderComesAfterOneTwoAndFourDays) {
  kit::testing::TestEnvironment env;
  struct Step {
    kit::TimeDelta wait;  // before asking
    bool shown;
    int64_t dayCount;     // afterwards
  };
  const Step kSteps[] = {
      {0s, true, 1},     {1h, false, 1},  {24h, true, 2},  // 25 hours after the first
      {24h, false, 2},   {24h, true, 4},  {72h, false, 4},
      {24h, true, 1},    // after 4 days the cycle starts again
      {24h, true, 2},
  };
  int i = 0;
  for (const Step& s : kSteps) {
    SCOPED_TRACE(i++);
    env.clock().jumpBy(s.wait);
    EXPECT_EQ(Utility::isNeedShowNotificationAlert(), s.shown);
    EXPECT_EQ(kit::UserDefaults::standard().integerForKey(Utility::kNotificationTipDayCountKey), s.dayCount);
  }
  EXPECT_EQ(kit::UserDefaults::standard().doubleForKey(Utility::kNotificationTipLastTimeKey),
            kit::Time::now().secondsSince1970());
}

TEST(UtilityTest, LogFileIsNamedAfterTheStartAndTakesTimedLines) {
  kit::testing::TestEnvironment env;
  // Nothing is written, and nothing fails, before the file exists.
  Utility::wirteLogToFile("too early");

  env.clock().setWallTime(at(2024, 3, 5, 14, 7) + 9s);
  Utility::createLogFile();
  const std::string path = kit::UserDefaults::standard().stringForKey(Utility::kLogStorageFileNameKey).value_or("");
  EXPECT_EQ(path, env.homePath() + "/Documents/logFile/2024_03_05@14_07_09_logFile.txt");
  ASSERT_TRUE(kit::fileExists(path));
  EXPECT_EQ(Utility::fileSizeAtPath(path), 0u);

  Utility::wirteLogToFile("first 汉字");
  env.clock().jumpBy(61s);
  Utility::wirteLogToFile("second");
  EXPECT_EQ(kit::readFile(path), "2024-03-05 14:07:09 first 汉字\n2024-03-05 14:08:10 second\n");

  // A removed file is made again by the next line.
  kit::removeFile(path);
  Utility::wirteLogToFile("third");
  EXPECT_EQ(kit::readFile(path), "2024-03-05 14:08:10 third\n");
}

TEST(UtilityTest, FileSizeAndSkipBackupMark) {
  kit::testing::TestEnvironment env;
  const std::string path = env.homePath() + "/data.bin";
  EXPECT_EQ(Utility::fileSizeAtPath(path), 0u);
  EXPECT_FALSE(Utility::addSkipBackupAttributeToItemAtURL(path));
  std::ofstream(path) << "12345";
  EXPECT_EQ(Utility::fileSizeAtPath(path), 5u);
  if (!Utility::addSkipBackupAttributeToItemAtURL(path)) {
    GTEST_SKIP() << "this file system keeps no extended attributes (errno " << errno << ")";
  }
  unsigned char value = 0;
  EXPECT_EQ(getxattr(path.c_str(), Utility::kSkipBackupAttributeName, &value, 1), 1);
  EXPECT_EQ(value, 1);
}

TEST(UtilityTest, SystemVersionChecks) {
  struct Case {
    const char* version;
    bool iOS5, iOS7, iOS8;
  };
  const Case kCases[] = {
      {"4.3", false, false, false}, {"5.0", true, false, false}, {"6.1.3", true, false, false},
      {"7.0", true, true, false},   {"8.4", true, true, true},   {"10.2", true, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.version);
    kit::testing::TestEnvironment env;
    PXDeviceInfo device;
    device.systemVersion = c.version;
    PXSystemService::install(device);
    EXPECT_EQ(Utility::isIOS5(), c.iOS5);
    EXPECT_EQ(Utility::isIOS7(), c.iOS7);
    EXPECT_EQ(Utility::isIOS8(), c.iOS8);
  }
}
