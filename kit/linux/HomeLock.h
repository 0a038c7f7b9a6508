#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace kit {

// One application per home folder: an exclusive lock (flock) on a file in the
// home, held for the life of this object, which a process keeps for its own.
// The kernel lets it go when the process ends, however it ends, so a killed
// run never leaves a stale lock behind. The lock file's owner and mode do not
// matter: one left by a run as another user (root) that this user cannot open
// is replaced by one of its own, unless a process holds a lock on it; two
// starts that find it at once replace it one at a time, and a lock counts
// only while the file's name still holds the file it is on.
class HomeLock {
 public:
  static constexpr char kFileName[] = ".lock";

  // The lock on `home` (made, mode 0700, when missing), or null with `error`
  // set to one line saying why: another process holds it (`inUse` true then),
  // or it cannot be taken. Never waits for a process that runs on; one that
  // is closing (markClosing()) is waited for up to `closingWait`, and
  // `onWaiting` runs once when that wait begins.
  static std::unique_ptr<HomeLock> take(const std::string& home, std::string* error, bool* inUse = nullptr,
                                        std::chrono::milliseconds closingWait = {},
                                        const std::function<void()>& onWaiting = {});

  // The process holding the lock is on its way out: its orderly end has
  // begun. A start meanwhile may wait for it rather than be refused.
  void markClosing();

  ~HomeLock();
  HomeLock(const HomeLock&) = delete;
  HomeLock& operator=(const HomeLock&) = delete;

 private:
  // How many times a start tries again when the file it locked was replaced
  // before it could make sure of it.
  static constexpr int kRounds = 8;
  // What came of replacing a lock file this user cannot open.
  struct Replaced {
    enum Outcome { kTaken, kHeld, kFailed, kAgain } outcome;
    int fd = -1;      // kTaken: the locked file, now at the path
    std::string why;  // kFailed
  };
  static Replaced replaceLeftFile(const std::string& home, const std::string& path);
  // What the lock file says of its holder.
  static constexpr char kClosingMark[] = "closing\n";

  explicit HomeLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace kit
