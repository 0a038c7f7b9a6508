#pragma once

#include <memory>
#include <string>

namespace kit {

// One application per home folder: an exclusive lock (flock) on a file in the
// home, held for the life of this object, which a process keeps for its own.
// The kernel lets it go when the process ends, however it ends, so a killed
// run never leaves a stale lock behind. The lock file's owner and mode do not
// matter: one left by a run as another user (root) that this user cannot open
// is replaced by one of its own, unless a process holds a lock on it.
class HomeLock {
 public:
  static constexpr char kFileName[] = ".lock";

  // The lock on `home` (made, mode 0700, when missing), or null with `error`
  // set to one line saying why: another process holds it (`inUse` true then),
  // or it cannot be taken. Never waits.
  static std::unique_ptr<HomeLock> take(const std::string& home, std::string* error, bool* inUse = nullptr);

  ~HomeLock();
  HomeLock(const HomeLock&) = delete;
  HomeLock& operator=(const HomeLock&) = delete;

 private:
  explicit HomeLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace kit
