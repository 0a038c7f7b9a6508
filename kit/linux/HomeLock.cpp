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

#include "kit/base/Files.h"

namespace kit {

namespace {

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

}  // namespace

std::unique_ptr<HomeLock> HomeLock::take(const std::string& home, std::string* error, bool* inUse) {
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
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // A lock needs no right to write: one another user left readable will do.
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno == EACCES) {
    // Left by a run as another user (root) that this user cannot open. Only
    // a file nobody holds a lock on is replaced, by one locked before it
    // takes the name, so a run starting meanwhile finds it held.
    const int denied = errno;
    struct stat left {};
    if (::lstat(path.c_str(), &left) != 0) return fail("cannot open " + path + ": " + std::strerror(denied));
    const std::optional<bool> held = anyLockOn(left.st_ino);
    if (held.value_or(false)) return running();
    const std::string cannot = "cannot open " + path + " (another user's; remove it): " + std::strerror(denied);
    if (!held) return fail(cannot);
    const std::string fresh = path + "-" + std::to_string(::getpid());
    fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail(cannot);
    if (lockNow(fd) != 0 || ::rename(fresh.c_str(), path.c_str()) != 0) {
      ::unlink(fresh.c_str());
      ::close(fd);
      return fail(cannot);
    }
    // A run that opened the old file just before and locked it since.
    if (anyLockOn(left.st_ino).value_or(true)) {
      ::close(fd);
      return running();
    }
    return std::unique_ptr<HomeLock>(new HomeLock(fd));
  }
  if (fd < 0) return fail("cannot open " + path + ": " + std::strerror(errno));
  if (const int cause = lockNow(fd); cause != 0) {
    ::close(fd);
    if (cause == EWOULDBLOCK) return running();
    return fail("cannot lock " + path + ": " + std::strerror(cause));
  }
  return std::unique_ptr<HomeLock>(new HomeLock(fd));
}

HomeLock::~HomeLock() { ::close(fd_); }

}  // namespace kit
