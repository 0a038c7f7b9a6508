// Runs the built program as a person would and stops it with a signal.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "app/TollanProcessTest.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/linux/testing/ChildProcess.h"

namespace {

using namespace std::chrono_literals;

class TollanHeadlessTest : public TollanProcessTest {
 protected:
  static mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
  }
};

TEST_F(TollanHeadlessTest, StartsLogsItsFirstPageAndStopsCleanlyOnSigterm) {
  kit::testing::ChildProcess app(TOLLAN_BINARY, {"--headless", "--home", home_, "--domain", "http://127.0.0.1:9"});
  ASSERT_TRUE(app.started());
  std::optional<std::string> line = app.waitForLine("first page:", 20s);
  ASSERT_TRUE(line.has_value()) << app.output();
  EXPECT_NE(line->find("PXLaunchGuideRootController"), std::string::npos) << *line;

  app.sendSignal(SIGTERM);
  EXPECT_EQ(app.waitForExit(20s), 0) << app.output();

  EXPECT_EQ(modeOf(home_), 0700u);
  EXPECT_EQ(modeOf(settingsPath()), 0600u);
  std::optional<std::string> settings = kit::readFile(settingsPath());
  ASSERT_TRUE(settings.has_value());
  std::optional<kit::Value> stored = kit::Archive::decode(*settings);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ((*stored)["domain"], kit::Value("http://127.0.0.1:9/"));
  EXPECT_TRUE((*stored)["APPFirstLoad:2.1.4"].boolValue());

  // The second launch goes to sign-in, and SIGINT stops it the same way.
  kit::testing::ChildProcess again(TOLLAN_BINARY, {"--headless", "--home", home_});
  line = again.waitForLine("first page:", 20s);
  ASSERT_TRUE(line.has_value()) << again.output();
  EXPECT_NE(line->find("PXNavigationController > PXLoginViewController"), std::string::npos) << *line;
  again.sendSignal(SIGINT);
  EXPECT_EQ(again.waitForExit(20s), 0) << again.output();
}

}  // namespace
