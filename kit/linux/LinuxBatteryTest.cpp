#include "kit/linux/LinuxBattery.h"

#include <gtest/gtest.h>

#include "kit/base/Files.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

class LinuxBatteryTest : public ::testing::Test {
 protected:
  void addSupply(const std::string& name, const std::string& type, const std::string& capacity) {
    const std::string folder = joinPath(root, name);
    ASSERT_TRUE(makeDirectories(folder));
    ASSERT_TRUE(writeFileAtomically(joinPath(folder, "type"), type + "\n"));
    if (!capacity.empty()) {
      ASSERT_TRUE(writeFileAtomically(joinPath(folder, "capacity"), capacity + "\n"));
    }
  }
  float level() {
    LinuxBattery battery(root);
    battery.setBatteryMonitoringEnabled(true);
    return battery.batteryLevel();
  }

  testing::TestEnvironment env;
  std::string root = joinPath(env.homePath(), "power_supply");
};

TEST_F(LinuxBatteryTest, ReadsTheFirstBatteryByName) {
  addSupply("AC", "Mains", "");
  addSupply("BAT1", "Battery", "80");
  addSupply("BAT0", "Battery", "57");
  EXPECT_FLOAT_EQ(level(), 0.57f);
}

TEST_F(LinuxBatteryTest, UnknownWithoutABatteryOrWhenNotMonitoring) {
  EXPECT_EQ(level(), -1);  // no folder at all
  addSupply("AC", "Mains", "");
  addSupply("BAT0", "Battery", "full");
  EXPECT_EQ(level(), -1);
  addSupply("BAT1", "Battery", "150");  // clamped
  EXPECT_EQ(level(), 1);

  LinuxBattery battery(root);
  EXPECT_EQ(battery.batteryLevel(), -1);
}

}  // namespace
}  // namespace kit
