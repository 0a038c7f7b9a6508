#include "kit/linux/HomeLock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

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

}  // namespace
