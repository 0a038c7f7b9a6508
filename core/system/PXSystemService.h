#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/PXBuildConstants.h"

// The device the app presents itself as: the model text (what "hw.machine"
// answers on the phone), the system's name and version, and the main screen's
// width in points. Configurable; the defaults are the build constants.
struct PXDeviceInfo {
  std::string model = kPXDefaultDeviceModel;
  std::string systemName = kPXDefaultSystemName;
  std::string systemVersion = kPXDefaultSystemVersion;
  double screenWidth = kPXDefaultScreenWidth;
};

// What the application says about itself and its device: version, bundle
// identifier, system-version tests and the User-Agent. One per process; every
// value is fixed when the instance is made, so any thread may read it.
class PXSystemService {
 public:
  static PXSystemService& sharedInstance();
  // Makes the current context's instance present `device`. Call before
  // anything asks for the instance; an existing instance is kept.
  static PXSystemService& install(PXDeviceInfo device);

  PXSystemService() : PXSystemService(PXDeviceInfo{}) {}
  explicit PXSystemService(PXDeviceInfo device);

  const std::string& versionString() const { return versionString_; }
  const std::string& identifier() const { return identifier_; }
  bool isGreaterOrEqualThanIOS7() const { return iOS7OrLater_; }
  bool isGreaterOrEqualThanIOS8() const { return iOS8OrLater_; }
  const PXDeviceInfo& device() const { return device_; }
  // The model name of the device ("iPhone 6"), as the server is told.
  const std::string& modelName() const { return modelName_; }

  // "tollan <version>;<system name> <system version>;<model name>".
  const std::string& userAgent() const { return userAgent_; }

  // Compares version texts numerically, part by part ("10.0" > "7.0", "8" = "8.0").
  static int compareVersions(std::string_view a, std::string_view b);

 private:
  PXDeviceInfo device_;
  std::string versionString_;
  std::string identifier_;
  bool iOS7OrLater_;
  bool iOS8OrLater_;
  std::string modelName_;
  std::string userAgent_;
};
