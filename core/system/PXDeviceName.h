#pragma once

#include <string>
#include <string_view>

// The device's model text ("iPhone7,2") turned into its model type and the
// model name sent to the server ("iPhone 6"). Stateless.
class PXDeviceName {
 public:
  // The configured device's model text, type and name.
  static std::string platform();
  static unsigned platformType();
  static std::string platformString();

  // For a given model text; a simulator text is told apart by the main
  // screen's width (`screenWidth`, the configured device's when omitted).
  static unsigned platformTypeForString(std::string_view platform);
  static unsigned platformTypeForString(std::string_view platform, double screenWidth);
  static std::string platformStringForType(unsigned type);
  static std::string platformStringForPlatform(std::string_view platform);

  // The number after the first "," ("iPad2,5" is 5); -1 when there is no ",".
  static int getSubmodel(std::string_view platform);
  // The simulator: a text ending in "86", or "x86_64".
  static bool is86PlatformPrefix(std::string_view platform);
  // A simulator is small when its screen is narrower than 768 points; any other device counts as small.
  static bool isSmallerScreenForPlatform(std::string_view platform, double screenWidth);
};
