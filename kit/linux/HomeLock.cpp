#include "kit/linux/HomeLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "kit/base/Files.h"

namespace kit {

namespace {

// How often a start that waits for a closing run tries the lock again.
constexpr useconds_t kClosingPollMicroseconds = 50'000;

// flock() without waiting, again after a signal; 0 or the errno.
int lockNow(int fd) {
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

// Whether any process holds or waits for a lock on a file of inode `inode`,
// as /proc/locks lists them ("1: FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> 0 EOF");
// nullopt when that cannot be read. The device is not compared: a lock on
// another file of the same number only makes the answer more cautious.
std::optional<bool> anyLockOn(ino_t inode) {
  std::ifstream locks("/proc/locks");
  if (!locks) return std::nullopt;
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      const size_t first = word.find(':');
      const size_t last = word.rfind(':');
      if (first == std::string::npos || first == last || last + 1 >= word.size()) continue;
      char* end = nullptr;
      const unsigned long long number = std::strtoull(word.c_str() + last + 1, &end, 10);
      if (*end == '\0' && number == inode) return true;
    }
  }
  return false;
}

// The lock file at `path` opened to be locked (`create`: O_CREAT or 0); a
// lock needs no right to write, so one another user left readable will do.
int openLockFile(const std::string& path, int create) {
  int fd = ::open(path.c_str(), O_RDWR | create | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  return fd;
}

// Whether the holder of the lock on `fd`'s file marked it as closing.
bool saysClosing(int fd, std::string_view mark) {
  char text[16] = {};
  const ssize_t read = ::pread(fd, text, sizeof text, 0);
  return read == static_cast<ssize_t>(mark.size()) && std::string_view(text, mark.size()) == mark;
}

// Whether `path` names the very file open as `fd`.
bool namesFile(const std::string& path, int fd) {
  struct stat named {}, held {};
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &held) == 0 && named.st_dev == held.st_dev &&
         named.st_ino == held.st_ino;
}

}  // namespace

std::unique_ptr<HomeLock> HomeLock::take(const std::string& home, std::string* error, bool* inUse,
                                         std::chrono::milliseconds closingWait,
                                         const std::function<void()>& onWaiting) {
  if (inUse) *inUse = false;
  const auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return nullptr;
  };
  const auto running = [&] {
    if (inUse) *inUse = true;
    return fail("another tollan is running on the home folder " + home);
  };
  if (!makeDirectories(home, 0700)) return fail("cannot make the home folder " + home + ": " + std::strerror(errno));
  const std::string path = joinPath(home, kFileName);
  for (int round = 0; round < kRounds; ++round) {
    int fd = openLockFile(path, O_CREAT);
    if (fd < 0 && errno == EACCES) {
      const Replaced replaced = replaceLeftFile(home, path);
      if (replaced.outcome == Replaced::kTaken) return std::unique_ptr<HomeLock>(new HomeLock(replaced.fd));
      if (replaced.outcome == Replaced::kHeld) return running();
      if (replaced.outcome == Replaced::kFailed) return fail(replaced.why);
      continue;  // the name now holds another file: take that one
    }
    if (fd < 0) return fail("cannot open " + path + ": " + std::strerror(errno));
    int cause = lockNow(fd);
    // A run that is closing ends within its bound: the start follows it
    // rather than be refused (a person who closed the app and opens it again).
    if (cause == EWOULDBLOCK && closingWait.count() > 0 && saysClosing(fd, kClosingMark)) {
      if (onWaiting) onWaiting();
      const auto until = std::chrono::steady_clock::now() + closingWait;
      closingWait = {};  // one wait per start
      while (cause == EWOULDBLOCK && std::chrono::steady_clock::now() < until) {
        ::usleep(kClosingPollMicroseconds);
        cause = lockNow(fd);
      }
    }
    if (cause != 0) {
      ::close(fd);
      if (cause == EWOULDBLOCK) return running();
      return fail("cannot lock " + path + ": " + std::strerror(cause));
    }
    // A lock on a file the name no longer holds (replaced between the open
    // and the lock) keeps nobody out.
    if (namesFile(path, fd)) {
      // What the last holder said of itself is not this run's (a file opened
      // only for reading holds no mark of this user's runs).
      [[maybe_unused]] const int cleared = ::ftruncate(fd, 0);
      return std::unique_ptr<HomeLock>(new HomeLock(fd));
    }
    ::close(fd);
  }
  return fail("cannot lock " + path + ": it was replaced each time it was locked");
}

HomeLock::Replaced HomeLock::replaceLeftFile(const std::string& home, const std::string& path) {
  const auto failed = [&path](int cause) {
    return Replaced{Replaced::kFailed, -1,
                    "cannot open " + path + " (another user's; remove it): " + std::strerror(cause)};
  };
  // Two starts that both found the file left must not both replace it: the
  // second would put its own over the first one's, and each would hold a lock
  // on a file of its own. The folder's lock lets one replace it at a time; a
  // start that finds another replacing it meanwhile is the second of two.
  const int folder = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return failed(errno);
  const auto done = [folder](Replaced replaced) {
    ::close(folder);  // lets go of the folder's lock
    return replaced;
  };
  if (const int cause = lockNow(folder); cause != 0) {
    return done(cause == EWOULDBLOCK ? Replaced{Replaced::kHeld} : failed(cause));
  }
  // Replaced by another start since this one looked.
  if (const int fd = openLockFile(path, 0); fd >= 0 || errno != EACCES) {
    if (fd >= 0) ::close(fd);
    return done(Replaced{Replaced::kAgain});
  }
  // Only a file nobody holds a lock on is replaced, by one locked before it
  // takes the name, so a run starting meanwhile finds it held.
  // Held open (a path needs no permission on the file) until the end, so
  // that its inode number is not given to a new file, which a lock of
  // another process could then seem to hold.
  const int leftFile = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (leftFile < 0) return done(errno == ENOENT ? Replaced{Replaced::kAgain} : failed(errno));
  const auto doneWithLeft = [&done, leftFile](Replaced replaced) {
    ::close(leftFile);
    return done(replaced);
  };
  struct stat left {};
  if (::fstat(leftFile, &left) != 0) return doneWithLeft(failed(EACCES));
  const std::optional<bool> held = anyLockOn(left.st_ino);
  if (held.value_or(false)) return doneWithLeft(Replaced{Replaced::kHeld});
  if (!held) return doneWithLeft(failed(EACCES));
  const std::string fresh = path + "-" + std::to_string(::getpid());
  ::unlink(fresh.c_str());  // one a killed run of the same number left
  const int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return doneWithLeft(failed(EACCES));
  if (lockNow(fd) != 0 || ::rename(fresh.c_str(), path.c_str()) != 0) {
    ::unlink(fresh.c_str());
    ::close(fd);
    return doneWithLeft(failed(EACCES));
  }
  // A run that opened the old file just before and locked it since.
  if (anyLockOn(left.st_ino).value_or(true)) {
    ::close(fd);
    return doneWithLeft(Replaced{Replaced::kHeld});
  }
  // Ours only while the name holds it.
  if (!namesFile(path, fd)) {
    ::close(fd);
    return doneWithLeft(Replaced{Replaced::kAgain});
  }
  return doneWithLeft(Replaced{Replaced::kTaken, fd});
}

void HomeLock::markClosing() {
  const std::string_view mark = kClosingMark;
  // A lock file this run may only read takes no mark: a start meanwhile is refused.
  [[maybe_unused]] const ssize_t written = ::pwrite(fd_, mark.data(), mark.size(), 0);
}

HomeLock::~HomeLock() { ::close(fd_); }

}  // namespace kit
