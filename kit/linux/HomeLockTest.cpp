#include "kit/linux/HomeLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "kit/base/Files.h"

namespace {

// Whether another process can take the lock on `home` now (exit status 0: taken).
bool anotherProcessTakes(const std::string& home) {
  const pid_t child = fork();
  if (child == 0) {
    std::string error;
    std::unique_ptr<kit::HomeLock> lock = kit::HomeLock::take(home, &error);
    _exit(lock ? 0 : 3);
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One process per home: a second one is refused with a line saying why, and
// the home is free again as soon as the first lets go.
TEST(HomeLockTest, ASecondProcessOnTheSameHomeIsRefusedUntilTheFirstLetsGo) {
  char pattern[] = "/tmp/homelock-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string home = std::string(pattern) + "/home";

  std::string error;
  std::unique_ptr<kit::HomeLock> first = kit::HomeLock::take(home, &error);
  ASSERT_NE(first, nullptr) << error;
  EXPECT_TRUE(kit::isDirectory(home));
  EXPECT_FALSE(anotherProcessTakes(home));
  // Another home is another installation.
  EXPECT_TRUE(anotherProcessTakes(std::string(pattern) + "/other"));

  first.reset();
  EXPECT_TRUE(anotherProcessTakes(home));
  kit::removeTree(pattern);
}

// A start beside a run whose orderly end has begun waits for it (bounded)
// and takes the home once it is gone; beside a run that goes on it is
// refused at once, and a closing run that outlasts the wait refuses it too.
// The mark is the closing run's only: the next holder starts unmarked.
TEST(HomeLockTest, AStartWaitsForARunThatIsClosingAndOnlyForOne) {
  using namespace std::chrono_literals;
  char pattern[] = "/tmp/homelock-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string home = std::string(pattern) + "/home";
  struct Case {
    const char* name;
    bool closing;
    std::chrono::milliseconds heldFor;  // then the holder lets go
    bool taken;
  };
  const Case kCases[] = {
      {"closing, gone within the wait", true, 300ms, true},
      {"running on", false, 300ms, false},
      {"closing, past the wait", true, 3000ms, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string error;
    std::unique_ptr<kit::HomeLock> holder = kit::HomeLock::take(home, &error);
    ASSERT_NE(holder, nullptr) << error;
    if (c.closing) holder->markClosing();
    std::thread leaving([&holder, heldFor = c.heldFor] {
      std::this_thread::sleep_for(heldFor);
      holder.reset();
    });
    int waits = 0;
    bool inUse = false;
    // The wait outlasts a closing run that goes within it, with room for a
    // loaded machine; a run that goes on is refused at once, or it would be
    // taken once its holder lets go.
    std::unique_ptr<kit::HomeLock> next = kit::HomeLock::take(home, &error, &inUse, 2s, [&waits] { ++waits; });
    EXPECT_EQ(next != nullptr, c.taken) << error;
    EXPECT_EQ(inUse, !c.taken);
    EXPECT_EQ(waits, c.closing ? 1 : 0);
    if (next) {
      // The next holder runs on: a start beside it is refused at once.
      EXPECT_EQ(kit::HomeLock::take(home, &error, &inUse, 2s, [&waits] { ++waits; }), nullptr);
      EXPECT_EQ(waits, 1);
      next.reset();
    }
    leaving.join();
  }
  kit::removeTree(pattern);
}

// A run as root leaves its lock file behind, which the person cannot open
// (0600) or can only read (0644). It stops no later start of theirs while
// nobody holds it, and still refuses one while the root run goes on.
TEST(HomeLockTest, ALockFileLeftByRootStopsTheUserOnlyWhileItIsHeld) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to leave a file another user cannot open";
  constexpr uid_t kUser = 65534;
  // Exit status of a child that takes the lock as kUser: 0 taken (and, while
  // held, refused to another process), 3 refused as in use, 4 refused otherwise.
  const auto userTakes = [](const std::string& home) {
    const pid_t child = fork();
    if (child == 0) {
      if (setgid(kUser) != 0 || setuid(kUser) != 0) _exit(5);
      std::string error;
      bool inUse = false;
      std::unique_ptr<kit::HomeLock> lock = kit::HomeLock::take(home, &error, &inUse);
      if (!lock) _exit(inUse && error == "another tollan is running on the home folder " + home ? 3 : 4);
      _exit(anotherProcessTakes(home) ? 6 : 0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  char pattern[] = "/tmp/homelock-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  ASSERT_EQ(chmod(pattern, 0755), 0);
  for (mode_t mode : {0600, 0644}) {
    SCOPED_TRACE(mode);
    const std::string home = std::string(pattern) + "/home" + std::to_string(mode);
    const std::string path = home + "/" + kit::HomeLock::kFileName;
    ASSERT_TRUE(kit::makeDirectories(home, 0700));
    ASSERT_EQ(chown(home.c_str(), kUser, kUser), 0);
    std::string error;
    std::unique_ptr<kit::HomeLock> root = kit::HomeLock::take(home, &error);
    ASSERT_NE(root, nullptr) << error;
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    EXPECT_EQ(userTakes(home), 3);

    root.reset();
    EXPECT_EQ(userTakes(home), 0);
    struct stat lockFile {};
    ASSERT_EQ(stat(path.c_str(), &lockFile), 0);
    // Replaced by the user's own only when it could not be opened at all.
    EXPECT_EQ(lockFile.st_uid, mode == 0600 ? kUser : 0);
    EXPECT_EQ(userTakes(home), 0);
    EXPECT_TRUE(anotherProcessTakes(home));
  }
  kit::removeTree(pattern);
}


// Two starts at the same moment beside a lock file they cannot open (left by
// a run as root; as another user, one with no permissions at all) both set
// out to replace it: one takes the home, never both, and never neither. Two
// processes start together on a fresh home each round and hold what they
// took until both have answered; the rounds give the race its chances.
TEST(HomeLockTest, TwoStartsAtOnceBesideALockFileTheyCannotOpenNeverBothTakeTheHome) {
  constexpr uid_t kUser = 65534;
  constexpr int kRounds = 200;
  const bool asRoot = geteuid() == 0;
  char pattern[] = "/tmp/homelock-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  ASSERT_EQ(chmod(pattern, 0755), 0);
  const auto homeOf = [&pattern](int round) { return std::string(pattern) + "/home" + std::to_string(round); };
  // One byte each per round, through pipes of each start's own: `go` to set
  // out, `told` back ('1': taken), `release` to let go. (A shared pipe would
  // let a quick start read the other's byte.)
  struct Pipes {
    int go[2], told[2], release[2];
  } pipes[2];
  pid_t starts[2];
  for (int i = 0; i < 2; ++i) {
    Pipes& own = pipes[i];
    ASSERT_EQ(pipe(own.go), 0);
    ASSERT_EQ(pipe(own.told), 0);
    ASSERT_EQ(pipe(own.release), 0);
    starts[i] = fork();
    ASSERT_GE(starts[i], 0);
    if (starts[i] == 0) {
      if (asRoot && (setgid(kUser) != 0 || setuid(kUser) != 0)) _exit(5);
      for (int round = 0; round < kRounds; ++round) {
        char byte;
        if (read(own.go[0], &byte, 1) != 1) _exit(5);
        std::string error;
        std::unique_ptr<kit::HomeLock> lock = kit::HomeLock::take(homeOf(round), &error);
        byte = lock ? '1' : '0';
        if (write(own.told[1], &byte, 1) != 1 || read(own.release[0], &byte, 1) != 1) _exit(5);
      }
      _exit(0);
    }
    // The parent's ends only: a start that dies ends its `told`.
    close(own.go[0]);
    close(own.told[1]);
    close(own.release[0]);
  }
  int bothTook = 0;
  int noneTook = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string home = homeOf(round);
    const std::string path = home + "/" + kit::HomeLock::kFileName;
    ASSERT_TRUE(kit::makeDirectories(home, 0700));
    ASSERT_TRUE(kit::writeFileAtomically(path, ""));
    if (asRoot) {
      ASSERT_EQ(chown(home.c_str(), kUser, kUser), 0);
    } else {
      ASSERT_EQ(chmod(path.c_str(), 0), 0);
    }
    for (const Pipes& own : pipes) ASSERT_EQ(write(own.go[1], "g", 1), 1);
    int took = 0;
    for (const Pipes& own : pipes) {
      char byte = 0;
      ASSERT_EQ(read(own.told[0], &byte, 1), 1) << "a start ended in round " << round;
      took += byte == '1';
    }
    for (const Pipes& own : pipes) ASSERT_EQ(write(own.release[1], "r", 1), 1);
    bothTook += took == 2;
    noneTook += took == 0;
  }
  for (pid_t start : starts) {
    int status = 0;
    ASSERT_EQ(waitpid(start, &status, 0), start);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  for (const Pipes& own : pipes) {
    close(own.go[1]);
    close(own.told[0]);
    close(own.release[1]);
  }
  EXPECT_EQ(bothTook, 0) << "rounds of " << kRounds << " in which both starts took the home";
  EXPECT_EQ(noneTook, 0) << "rounds of " << kRounds << " in which neither did";
  kit::removeTree(pattern);
}

}  // namespace
