#include "kit/services/Battery.h"

#include <gtest/gtest.h>

#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

TEST(BatteryTest, NothingInstalledReportsUnknown) {
  testing::TestEnvironment env;
  Battery::current().setBatteryMonitoringEnabled(true);
  EXPECT_EQ(Battery::current().batteryLevel(), -1);
}

TEST(BatteryTest, InstalledLevelOnlyWhileMonitoring) {
  testing::TestEnvironment env;
  Battery::install(std::make_unique<FixedBattery>(0.5f));
  EXPECT_EQ(Battery::current().batteryLevel(), -1);
  Battery::current().setBatteryMonitoringEnabled(true);
  EXPECT_EQ(Battery::current().batteryLevel(), 0.5f);
}

}  // namespace
}  // namespace kit
