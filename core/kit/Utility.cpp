#include "core/kit/Utility.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "core/kit/QKDate.h"
#include "core/system/PXSystemService.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/base/UserDefaults.h"
#include "kit/base/Value.h"
#include "kit/gui/Screen.h"

namespace {

std::mutex& logMutex() {
  static std::mutex mutex;
  return mutex;
}

const std::string& systemVersion() { return PXSystemService::sharedInstance().device().systemVersion; }

}  // namespace

bool Utility::isIOS5() { return kit::integerValueOfText(systemVersion()) > 4; }
bool Utility::isIOS7() { return kit::doubleValueOfText(systemVersion()) >= 7; }
bool Utility::isIOS8() { return kit::doubleValueOfText(systemVersion()) >= 8; }
bool Utility::isIphone5() { return kit::Screen::main().bounds().height == 568; }

uint64_t Utility::fileSizeAtPath(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

bool Utility::addSkipBackupAttributeToItemAtURL(const std::string& path) {
  const unsigned char one = 1;
  return ::setxattr(path.c_str(), kSkipBackupAttributeName, &one, 1, 0) == 0;
}

std::string Utility::convertBitToMWithSize(int32_t size) {
  if (size <= 104857) return "0.1M";
  if (size >= 104857600) return "99+M";
  char text[32];
  std::snprintf(text, sizeof text, "%0.1fM", static_cast<double>(static_cast<float>(size) / 1024.0f / 1024.0f));
  return text;
}

std::optional<std::string> Utility::dateStringWithString(std::optional<kit::Time> date) {
  if (!date) return std::nullopt;
  const QKCalendar calendar;
  const QKCalendar::Components day = calendar.components(*date);
  const QKCalendar::Components today = calendar.components(kit::Time::now());
  if (day.sameDay(today)) return qk_stringWithFormat(*date, "HH:mm");
  if (day.year == today.year && day.month == today.month && today.day == day.day + 1) {
    return qk_stringWithFormat(*date, "昨天 HH:mm");
  }
  return qk_stringWithFormat(*date, "M/dd HH:mm");
}

std::optional<std::string> Utility::violationDateStringWithDate(std::optional<kit::Time> date) {
  if (!date) return std::nullopt;
  // "EEE" is the short weekday name: 周日 to 周六.
  return qk_stringWithFormat(*date, "yyyy年MM月dd日 EEE HH:mm");
}

std::string Utility::messageCategoryNameWithCategoryID(int64_t categoryID) {
  switch (categoryID) {
    case 2: return "安全出行";
    case 3: return "身份验证";
    case 4: return "便捷挪车";
    case 5: return "警务处理";
    case 6: return "驾照查分";
    default: return "系统通知";
  }
}

void Utility::createLogFile() {
  const std::string name = qk_stringWithFormat(kit::Time::now(), "yyyy_MM_dd@HH_mm_ss");
  const std::string folder = kit::joinPath(kit::AppContext::current().sandbox().documentsPath(), "logFile");
  const std::string path = kit::joinPath(folder, name + "_logFile.txt");
  {
    std::lock_guard lock(logMutex());
    if (!kit::makeDirectories(folder)) KIT_LOG(kWarning) << "cannot make the log folder " << folder;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    else KIT_LOG(kWarning) << "cannot create the log file " << path;
  }
  kit::UserDefaults::standard().setString(kLogStorageFileNameKey, path);
}

void Utility::wirteLogToFile(std::string_view text) {
  KIT_LOG(kInfo) << text;
  const std::optional<std::string> path = kit::UserDefaults::standard().stringForKey(kLogStorageFileNameKey);
  if (!path || path->empty()) return;
  const std::string line =
      qk_stringWithFormat(kit::Time::now(), "yyyy-MM-dd HH:mm:ss") + " " + std::string(text) + "\n";
  std::lock_guard lock(logMutex());
  const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  for (size_t written = 0; written < line.size();) {
    const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  ::close(fd);
}

bool Utility::isNeedShowNotificationAlert() {
  kit::UserDefaults& defaults = kit::UserDefaults::standard();
  const double last = defaults.doubleForKey(kNotificationTipLastTimeKey);
  int64_t count = defaults.integerForKey(kNotificationTipDayCountKey);
  const kit::Time now = kit::Time::now();
  if (last != 0) {
    const int64_t days = std::llabs(qk_daysAgo(kit::Time::fromSecondsSince1970(last)));
    if (days < count) return false;
  }
  count = count == 0 ? 1 : count * 2;
  if (count > 4) count = 1;
  defaults.setInteger(kNotificationTipDayCountKey, count);
  defaults.setDouble(kNotificationTipLastTimeKey, now.secondsSince1970());
  return true;
}
