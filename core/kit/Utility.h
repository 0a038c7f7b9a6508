#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Time.h"

// Small shared services: system and screen checks, file sizes, the
// skip-backup mark, size and date texts, the debug log file of this start,
// message-category titles and the throttle of the notifications-off reminder.
// No state beyond the user defaults it keeps. The log operations are
// thread-safe; the rest belong to the main thread.
class Utility {
 public:
  static constexpr const char* kLogStorageFileNameKey = "logStorageFileName";
  static constexpr const char* kNotificationTipLastTimeKey = "NOTITIPLASTTIME";
  static constexpr const char* kNotificationTipDayCountKey = "NOTIDAYCOUNTTIP";
  // The extended attribute of the skip-backup mark; "user." is the namespace
  // Linux lets an ordinary process set.
  static constexpr const char* kSkipBackupAttributeName = "user.com.apple.MobileBackup";

  static bool isIOS5();
  static bool isIOS7();
  static bool isIOS8();
  static bool isIphone5();

  // Bytes of the file at `path`; 0 when there is none.
  static uint64_t fileSizeAtPath(const std::string& path);
  // Sets the skip-backup attribute to the one byte 1; false when the file
  // system refuses (no file, or no extended attributes).
  static bool addSkipBackupAttributeToItemAtURL(const std::string& path);

  // "0.1M" up to 104857 bytes, "%0.1fM" below 100 MB, "99+M" from there.
  static std::string convertBitToMWithSize(int32_t size);
  // The message box's time text: "HH:mm" today, "昨天 HH:mm" yesterday within
  // the month, else "M/dd HH:mm". Nothing without a date.
  static std::optional<std::string> dateStringWithString(std::optional<kit::Time> date);
  // "yyyy年MM月dd日 周X HH:mm". Nothing without a date.
  static std::optional<std::string> violationDateStringWithDate(std::optional<kit::Time> date);
  static std::string messageCategoryNameWithCategoryID(int64_t categoryID);

  // Creates Documents/logFile/<start time>_logFile.txt and keeps its path in
  // the user defaults under kLogStorageFileNameKey.
  static void createLogFile();
  // Appends "<yyyy-MM-dd HH:mm:ss> <text>\n" to the log file (also to the process log).
  static void wirteLogToFile(std::string_view text);

  // Whether the reminder that notifications are off may be shown now; a yes
  // is recorded, and the next one comes after 1, 2, 4, then again 1, 2, 4 ... days.
  static bool isNeedShowNotificationAlert();
};
