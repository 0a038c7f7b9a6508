#include "core/system/PXSystemService.h"

#include <gtest/gtest.h>

#include "core/system/PXDeviceName.h"
#include "kit/testing/TestEnvironment.h"

namespace {

TEST(PXSystemServiceTest, UserAgentOfTheDefaultAndAConfiguredDevice) {
  kit::testing::TestEnvironment env;
  EXPECT_EQ(PXSystemService::sharedInstance().userAgent(), "tollan 2.1.4;iPhone OS 8.4;iPhone 6");
  EXPECT_EQ(PXSystemService::sharedInstance().versionString(), "2.1.4");

  env.restartContext();
  PXSystemService::install({"iPad2,5", "iOS", "10.0", 768});
  const PXSystemService& system = PXSystemService::sharedInstance();
  EXPECT_EQ(system.userAgent(), "tollan 2.1.4;iOS 10.0;iPad mini");
  EXPECT_TRUE(system.isGreaterOrEqualThanIOS7());  // numeric, not text, comparison
  EXPECT_TRUE(system.isGreaterOrEqualThanIOS8());
  EXPECT_EQ(PXDeviceName::platform(), "iPad2,5");
  EXPECT_EQ(PXDeviceName::platformType(), 35u);
}

TEST(PXSystemServiceTest, SystemVersionTests) {
  struct Case {
    const char* version;
    bool seven;
    bool eight;
  };
  const Case kCases[] = {{"6.1.3", false, false}, {"7", true, false}, {"7.0", true, false},
                         {"7.1.2", true, false},  {"8.0", true, true}, {"10.0", true, true},
                         {"", false, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.version);
    PXSystemService system({kPXDefaultDeviceModel, "iPhone OS", c.version, 320});
    EXPECT_EQ(system.isGreaterOrEqualThanIOS7(), c.seven);
    EXPECT_EQ(system.isGreaterOrEqualThanIOS8(), c.eight);
  }
}

TEST(PXDeviceNameTest, ModelNames) {
  struct Case {
    const char* platform;
    double screenWidth;
    unsigned type;
    const char* name;
  };
  const Case kCases[] = {
      {"iPhone7,1", 320, 21, "iPhone 6 Plus"},   {"iPhone7,2", 320, 20, "iPhone 6"},
      {"iPhone9,1", 320, 39, "Unknown iPhone"},  {"iPhone2,1", 320, 7, "iPhone 3GS"},
      {"iPhone3,3", 320, 11, "iPhone 4"},        {"iPhone8,2", 320, 23, "iPhone 6S Plus"},
      {"iPad2,5", 320, 35, "iPad mini"},         {"iPad2,4", 320, 30, "iPad 2"},
      {"iPad2", 320, 30, "iPad 2"},              {"iPad3,4", 320, 32, "iPad 4G"},
      {"iPad3,1", 320, 31, "The new iPad"},      {"iPad4,2", 320, 34, "iPad Air (LTE)"},
      {"iPad5,1", 320, 41, "Unknown iPad"},      {"iPod2,2", 320, 26, "iPod touch 3"},
      {"iPod2,1", 320, 25, "iPod touch 2"},      {"iPod7,1", 320, 40, "Unknown iPod"},
      {"AppleTV2,1", 320, 36, "Apple TV 2"},     {"AppleTV5,3", 320, 42, "Unknown Apple TV"},
      {"iFPGA", 320, 43, "iFPGA"},               {"x86_64", 320, 2, "iPhone Simulator"},
      {"x86_64", 768, 3, "iPad Simulator"},      {"i386", 767.5, 2, "iPhone Simulator"},
      {"arm64", 320, 0, "Unknown iOS device"},   {"", 320, 0, "Unknown iOS device"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.platform);
    const unsigned type = PXDeviceName::platformTypeForString(c.platform, c.screenWidth);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(PXDeviceName::platformStringForType(type), c.name);
  }
  for (unsigned type : {1u, 4u, 38u, 8u, 13u, 44u}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(PXDeviceName::platformStringForType(type),
              type == 1 ? "iPhone Simulator" : type == 4 ? "Apple TV Simulator" : type == 38 ? "Apple TV 4"
                                                                                              : "Unknown iOS device");
  }
  EXPECT_EQ(PXDeviceName::getSubmodel("iPad2"), -1);
  EXPECT_EQ(PXDeviceName::getSubmodel("iPad2,7,1"), 7);
  EXPECT_TRUE(PXDeviceName::isSmallerScreenForPlatform("iPhone7,2", 1024));
}

}  // namespace
