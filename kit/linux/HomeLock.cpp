#include "kit/linux/HomeLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kit/base/Files.h"

namespace kit {

std::unique_ptr<HomeLock> HomeLock::take(const std::string& home, std::string* error) {
  const auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (!makeDirectories(home, 0700)) return fail("cannot make the home folder " + home + ": " + std::strerror(errno));
  const std::string path = joinPath(home, kFileName);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail("cannot open " + path + ": " + std::strerror(errno));
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int cause = errno;
    ::close(fd);
    if (cause == EWOULDBLOCK) return fail("another tollan is running on the home folder " + home);
    return fail("cannot lock " + path + ": " + std::strerror(cause));
  }
  return std::unique_ptr<HomeLock>(new HomeLock(fd));
}

HomeLock::~HomeLock() { ::close(fd_); }

}  // namespace kit
