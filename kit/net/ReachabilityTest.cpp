#include "kit/net/Reachability.h"

#include <gtest/gtest.h>

#include <vector>

#include "kit/net/testing/FakeReachability.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

class ReachabilityTest : public ::testing::Test {
 protected:
  void observe() {
    token_ = NotificationCenter::defaultCenter().addObserver(
        Reachability::kChangedNotification, [this](const Notification& n) {
          std::optional<NetworkStatus> status = Reachability::statusFromNotification(n);
          ASSERT_TRUE(status.has_value());
          seen_.push_back(*status);
        });
  }

  testing::TestEnvironment env_;
  ObserverToken token_;
  std::vector<NetworkStatus> seen_;
};

TEST_F(ReachabilityTest, WithoutAnInstalledProviderEverythingIsWifi) {
  auto internet = ReachabilityProvider::current().reachabilityForInternetConnection();
  auto host = ReachabilityProvider::current().reachabilityWithHostName("example.org");
  EXPECT_EQ(internet->currentStatus(), NetworkStatus::kReachableViaWiFi);
  EXPECT_EQ(host->currentStatus(), NetworkStatus::kReachableViaWiFi);
  EXPECT_EQ(host->hostName(), "example.org");
  EXPECT_TRUE(host->startNotifier());
}

TEST_F(ReachabilityTest, OnlyStartedMonitorsPostTheirChange) {
  auto& fake = testing::FakeReachabilityProvider::install();
  auto internet = ReachabilityProvider::current().reachabilityForInternetConnection();
  auto host = ReachabilityProvider::current().reachabilityWithHostName("example.org");
  observe();

  fake.setStatus(NetworkStatus::kReachableViaWWAN);
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(internet->currentStatus(), NetworkStatus::kReachableViaWWAN);

  host->startNotifier();
  fake.setInternetStatus(NetworkStatus::kNotReachable);  // the host monitor did not change
  fake.setHostStatus(NetworkStatus::kNotReachable);
  EXPECT_EQ(seen_, std::vector<NetworkStatus>{NetworkStatus::kNotReachable});
  EXPECT_EQ(fake.notifyingMonitorCount(), 1u);

  host->stopNotifier();
  fake.setHostStatus(NetworkStatus::kReachableViaWiFi);
  EXPECT_EQ(seen_.size(), 1u);
}

TEST_F(ReachabilityTest, OtherObjectsAreNotMonitors) {
  const Notification cases[] = {
      {Reachability::kChangedNotification, Value(), Value()},
      {Reachability::kChangedNotification, Value("monitor"), Value()},
      {Reachability::kChangedNotification, Value{{"status", 2}}, Value()},
      {Reachability::kChangedNotification, Value{{"reachability", 1}, {"status", 7}}, Value()},
  };
  for (const Notification& n : cases) EXPECT_FALSE(Reachability::statusFromNotification(n).has_value());
}

TEST_F(ReachabilityTest, AMonitorMayOutliveTheFakeProvider) {
  std::unique_ptr<Reachability> internet;
  {
    testing::FakeReachabilityProvider provider;
    internet = provider.reachabilityForInternetConnection();
    provider.setStatus(NetworkStatus::kReachableViaWWAN);
  }
  EXPECT_EQ(internet->currentStatus(), NetworkStatus::kReachableViaWWAN);
}

}  // namespace
}  // namespace kit
