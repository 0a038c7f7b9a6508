#pragma once

#include <memory>
#include <string>

namespace kit {

// One application per home folder: an exclusive lock (flock) on a file in the
// home, held for the life of this object, which a process keeps for its own.
// The kernel lets it go when the process ends, however it ends, so a killed
// run never leaves a stale lock behind.
class HomeLock {
 public:
  static constexpr char kFileName[] = ".lock";

  // The lock on `home` (made, mode 0700, when missing), or null with `error`
  // set to one line saying why: another process holds it, or it cannot be
  // taken. Never waits.
  static std::unique_ptr<HomeLock> take(const std::string& home, std::string* error);

  ~HomeLock();
  HomeLock(const HomeLock&) = delete;
  HomeLock& operator=(const HomeLock&) = delete;

 private:
  explicit HomeLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace kit
