#include "core/system/PXFastServiceNetWorkState.h"

#include <gtest/gtest.h>

#include "core/PXBuildConstants.h"
#include "kit/net/testing/FakeReachability.h"
#include "kit/testing/TestEnvironment.h"

namespace {

using kit::NetworkStatus;

class PXFastServiceNetWorkStateTest : public ::testing::Test {
 protected:
  PXFastServiceNetWorkState& monitor() { return PXFastServiceNetWorkState::sharedInstance(); }

  kit::testing::TestEnvironment env_;
  kit::testing::FakeReachabilityProvider& network_ = kit::testing::FakeReachabilityProvider::install();
};

TEST_F(PXFastServiceNetWorkStateTest, ListenerReadsTheStateAndProbesAPublicHost) {
  network_.setStatus(NetworkStatus::kReachableViaWWAN);
  EXPECT_EQ(monitor().networkStatus(), 0);  // nothing read before start-up
  monitor().addNetWorkListener();
  EXPECT_EQ(monitor().networkStatus(), 1);
  EXPECT_TRUE(monitor().netWorkOk());
  EXPECT_FALSE(monitor().isWifi());  // set by change notifications only
  EXPECT_EQ(network_.hostNamesRequested(), std::vector<std::string>{kPXReachabilityProbeHost});
  EXPECT_EQ(network_.notifyingMonitorCount(), 1u);
  EXPECT_EQ(PXFastServiceNetWorkState::getNetWorkType(), "3G");
}

TEST_F(PXFastServiceNetWorkStateTest, FollowsChangesAndAsksTheDeviceWhenTheHostIsLost) {
  monitor().addNetWorkListener();
  network_.setHostStatus(NetworkStatus::kReachableViaWWAN);
  EXPECT_EQ(monitor().networkStatus(), 1);
  EXPECT_FALSE(monitor().isWifi());

  // The host went away while the device still has Wi-Fi.
  network_.setHostStatus(NetworkStatus::kNotReachable);
  EXPECT_EQ(monitor().networkStatus(), 2);
  EXPECT_TRUE(monitor().isWifi());
  EXPECT_TRUE(monitor().netWorkOk());
  EXPECT_EQ(PXFastServiceNetWorkState::getNetWorkType(), "WIFI");

  // Airplane mode: the device has nothing either when the host is lost.
  network_.setHostStatus(NetworkStatus::kReachableViaWWAN);
  network_.setStatus(NetworkStatus::kNotReachable);
  EXPECT_EQ(monitor().networkStatus(), 0);
  EXPECT_FALSE(monitor().netWorkOk());
  EXPECT_FALSE(monitor().isWifi());
  EXPECT_EQ(PXFastServiceNetWorkState::getNetWorkType(), "");
}

TEST_F(PXFastServiceNetWorkStateTest, IgnoresNotificationsFromOtherObjects) {
  monitor().addNetWorkListener();
  kit::NotificationCenter::defaultCenter().post(kit::Reachability::kChangedNotification, kit::Value(),
                                                kit::Value("not a monitor"));
  EXPECT_EQ(monitor().networkStatus(), 2);
  EXPECT_FALSE(monitor().isWifi());
}

TEST_F(PXFastServiceNetWorkStateTest, RefreshReadsTheDeviceWithoutNotifications) {
  monitor().addNetWorkListener();
  network_.setInternetStatus(NetworkStatus::kNotReachable);  // the host probe saw nothing
  EXPECT_EQ(monitor().networkStatus(), 2);                   // the last state, unprobed
  EXPECT_FALSE(monitor().simpleNetWork());
  EXPECT_TRUE(monitor().netWorkOk());  // simpleNetWork refreshes the status only
  monitor().refreshNetworkState();
  EXPECT_FALSE(monitor().netWorkOk());
}

}  // namespace
