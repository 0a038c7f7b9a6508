#include "kit/linux/LinuxReachability.h"

#include <gtest/gtest.h>

#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

// The machine's interfaces are what they are; the test checks that monitors
// agree with them and that the notifier starts and stops cleanly.
TEST(LinuxReachabilityTest, AnswersTheInterfacesAndStopsItsNotifier) {
  testing::TestEnvironment env;
  ReachabilityProvider::install(std::make_unique<LinuxReachabilityProvider>());
  std::unique_ptr<Reachability> internet = ReachabilityProvider::current().reachabilityForInternetConnection();
  std::unique_ptr<Reachability> host = ReachabilityProvider::current().reachabilityWithHostName("example.org");
  EXPECT_EQ(internet->currentStatus(), LinuxReachability::statusOfInterfaces());
  EXPECT_EQ(host->currentStatus(), internet->currentStatus());
  EXPECT_EQ(host->hostName(), "example.org");
  if (!internet->startNotifier()) GTEST_SKIP() << "no netlink route socket here";
  EXPECT_TRUE(internet->startNotifier());  // a second start keeps the one thread
  internet->stopNotifier();
  EXPECT_FALSE(internet->isNotifying());
  EXPECT_TRUE(internet->startNotifier());
  internet.reset();  // destroying a started monitor joins its thread
  env.runUntilIdle();
}

}  // namespace
}  // namespace kit
