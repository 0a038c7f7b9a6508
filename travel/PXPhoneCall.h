#pragma once

#include <optional>
#include <string>

// Places a phone call through the system: "tel:" with the number
// percent-escaped. Nothing on this machine places calls, so unless a test says
// otherwise the call cannot be made and the caller shows "电话功能暂时不可用".
class PXPhoneCall {
 public:
  // True when the call was handed to the system.
  static bool call(const std::string& number);
  // "提示" / "不好意思，电话功能暂时不可用。" / "关闭".
  static void showUnavailableAlert();
  static void setCanDialForTesting(bool canDial);
};
