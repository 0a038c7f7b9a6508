#include "kit/linux/LinuxReachability.h"

#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <vector>

#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

TEST(LinuxReachabilityTest, AnInterfaceOtherThanLoopbackThatIsUpIsWifi) {
  struct Case {
    const char* name;
    std::vector<unsigned> flags;  // one interface each
    NetworkStatus expected;
  };
  const Case kCases[] = {
      {"none", {}, NetworkStatus::kNotReachable},
      {"loopback only", {IFF_UP | IFF_LOOPBACK | IFF_RUNNING}, NetworkStatus::kNotReachable},
      {"ethernet down", {IFF_UP | IFF_LOOPBACK, IFF_BROADCAST}, NetworkStatus::kNotReachable},
      {"ethernet up after loopback", {IFF_UP | IFF_LOOPBACK, IFF_UP | IFF_BROADCAST}, NetworkStatus::kReachableViaWiFi},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<ifaddrs> list(c.flags.size());
    for (size_t i = 0; i < list.size(); ++i) {
      list[i].ifa_flags = c.flags[i];
      list[i].ifa_next = i + 1 < list.size() ? &list[i + 1] : nullptr;
    }
    EXPECT_EQ(LinuxReachability::statusOfInterfaceList(list.empty() ? nullptr : list.data()), c.expected);
  }
}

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
