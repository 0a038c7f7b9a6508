#include "core/system/PXDeviceName.h"

#include "core/system/PXSystemService.h"
#include "kit/base/Value.h"

namespace {

enum class Test { kEquals, kBeginsWith };
struct Rule {
  Test test;
  const char* text;
  unsigned type;
};

// Tested in order; the first that holds gives the type. iPad2, iPad3 and the
// simulator are decided in code after the rules before them.
constexpr Rule kRulesBeforeIPad2[] = {
    {Test::kEquals, "iFPGA", 43},        {Test::kEquals, "iPhone1,1", 5},     {Test::kEquals, "iPhone1,2", 6},
    {Test::kBeginsWith, "iPhone2", 7},   {Test::kEquals, "iPhone3,1", 9},     {Test::kEquals, "iPhone3,2", 10},
    {Test::kEquals, "iPhone3,3", 11},    {Test::kBeginsWith, "iPhone4", 12},  {Test::kEquals, "iPhone5,1", 14},
    {Test::kEquals, "iPhone5,2", 15},    {Test::kEquals, "iPhone5,3", 16},    {Test::kEquals, "iPhone5,4", 17},
    {Test::kEquals, "iPhone6,1", 18},    {Test::kEquals, "iPhone6,2", 19},    {Test::kEquals, "iPhone7,1", 21},
    {Test::kEquals, "iPhone7,2", 20},    {Test::kEquals, "iPhone8,1", 22},    {Test::kEquals, "iPhone8,2", 23},
    {Test::kBeginsWith, "iPod1", 24},    {Test::kEquals, "iPod2,2", 26},      {Test::kBeginsWith, "iPod2", 25},
    {Test::kBeginsWith, "iPod3", 26},    {Test::kBeginsWith, "iPod4", 27},    {Test::kBeginsWith, "iPod5", 28},
    {Test::kBeginsWith, "iPad1", 29},
};
constexpr Rule kRulesAfterIPad3[] = {
    {Test::kEquals, "iPad4,1", 33},       {Test::kEquals, "iPad4,2", 34},     {Test::kBeginsWith, "AppleTV2", 36},
    {Test::kBeginsWith, "AppleTV3", 37},  {Test::kBeginsWith, "iPhone", 39},  {Test::kBeginsWith, "iPod", 40},
    {Test::kBeginsWith, "iPad", 41},      {Test::kBeginsWith, "AppleTV", 42},
};

bool holds(const Rule& rule, std::string_view platform) {
  return rule.test == Test::kEquals ? platform == rule.text : platform.starts_with(rule.text);
}

const char* nameOfType(unsigned type) {
  switch (type) {
    case 1: case 2: return "iPhone Simulator";
    case 3: return "iPad Simulator";
    case 4: return "Apple TV Simulator";
    case 5: return "iPhone 1";
    case 6: return "iPhone 3G";
    case 7: return "iPhone 3GS";
    case 9: case 10: case 11: return "iPhone 4";
    case 12: return "iPhone 4S";
    case 14: case 15: return "iPhone 5";
    case 16: case 17: return "iPhone 5C";
    case 18: case 19: return "iPhone 5S";
    case 20: return "iPhone 6";
    case 21: return "iPhone 6 Plus";
    case 22: return "iPhone 6S";
    case 23: return "iPhone 6S Plus";
    case 24: return "iPod touch 1";
    case 25: return "iPod touch 2";
    case 26: return "iPod touch 3";
    case 27: return "iPod touch 4";
    case 28: return "iPod touch 5";
    case 29: return "iPad 1";
    case 30: return "iPad 2";
    case 31: return "The new iPad";
    case 32: return "iPad 4G";
    case 33: return "iPad Air (WiFi)";
    case 34: return "iPad Air (LTE)";
    case 35: return "iPad mini";
    case 36: return "Apple TV 2";
    case 37: return "Apple TV 3";
    case 38: return "Apple TV 4";
    case 39: return "Unknown iPhone";
    case 40: return "Unknown iPod";
    case 41: return "Unknown iPad";
    case 42: return "Unknown Apple TV";
    case 43: return "iFPGA";
    default: return "Unknown iOS device";
  }
}

}  // namespace

std::string PXDeviceName::platform() { return PXSystemService::sharedInstance().device().model; }

unsigned PXDeviceName::platformType() { return platformTypeForString(platform()); }

std::string PXDeviceName::platformString() { return PXSystemService::sharedInstance().modelName(); }

unsigned PXDeviceName::platformTypeForString(std::string_view platform) {
  return platformTypeForString(platform, PXSystemService::sharedInstance().device().screenWidth);
}

unsigned PXDeviceName::platformTypeForString(std::string_view platform, double screenWidth) {
  for (const Rule& rule : kRulesBeforeIPad2) {
    if (holds(rule, platform)) return rule.type;
  }
  if (platform.starts_with("iPad2")) return getSubmodel(platform) < 5 ? 30 : 35;
  if (platform.starts_with("iPad3")) return getSubmodel(platform) < 4 ? 31 : 32;
  for (const Rule& rule : kRulesAfterIPad3) {
    if (holds(rule, platform)) return rule.type;
  }
  if (is86PlatformPrefix(platform)) return isSmallerScreenForPlatform(platform, screenWidth) ? 2 : 3;
  return 0;
}

std::string PXDeviceName::platformStringForType(unsigned type) { return nameOfType(type); }

std::string PXDeviceName::platformStringForPlatform(std::string_view platform) {
  return platformStringForType(platformTypeForString(platform));
}

int PXDeviceName::getSubmodel(std::string_view platform) {
  const size_t comma = platform.find(',');
  if (comma == std::string_view::npos) return -1;
  std::string_view rest = platform.substr(comma + 1);
  rest = rest.substr(0, rest.find(','));
  return static_cast<int>(kit::integerValueOfText(rest));
}

bool PXDeviceName::is86PlatformPrefix(std::string_view platform) {
  return platform.ends_with("86") || platform == "x86_64";
}

bool PXDeviceName::isSmallerScreenForPlatform(std::string_view platform, double screenWidth) {
  if (is86PlatformPrefix(platform)) return screenWidth < 768;
  return true;
}
