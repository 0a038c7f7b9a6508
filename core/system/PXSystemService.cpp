#include "core/system/PXSystemService.h"

#include <cstdlib>

#include "core/system/PXDeviceName.h"
#include "kit/base/AppContext.h"
#include "kit/base/Value.h"

PXSystemService& PXSystemService::sharedInstance() {
  return kit::AppContext::current().singleton<PXSystemService>();
}

PXSystemService& PXSystemService::install(PXDeviceInfo device) {
  return kit::AppContext::current().setSingleton(std::make_unique<PXSystemService>(std::move(device)));
}

PXSystemService::PXSystemService(PXDeviceInfo device)
    : device_(std::move(device)),
      versionString_(kPXShortVersion),
      identifier_(kPXBundleIdentifier),
      iOS7OrLater_(compareVersions(device_.systemVersion, "7.0") >= 0),
      iOS8OrLater_(compareVersions(device_.systemVersion, "8.0") >= 0),
      modelName_(PXDeviceName::platformStringForType(
          PXDeviceName::platformTypeForString(device_.model, device_.screenWidth))) {
  userAgent_ = std::string(kPXProductName) + " " + versionString_ + ";" + device_.systemName + " " +
               device_.systemVersion + ";" + modelName_;
}

int PXSystemService::compareVersions(std::string_view a, std::string_view b) {
  // Missing parts count as 0; each part is read as a number.
  while (!a.empty() || !b.empty()) {
    const auto part = [](std::string_view& text) {
      const size_t dot = text.find('.');
      const std::string_view head = text.substr(0, dot);
      text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
      return kit::integerValueOfText(head);
    };
    const int64_t x = part(a);
    const int64_t y = part(b);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}
