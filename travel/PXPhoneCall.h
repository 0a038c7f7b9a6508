#pragma once

#include <string>

// Places a phone call through the system: "tel:" with the number
// percent-escaped, when the system can open such an address; the caller
// shows "电话功能暂时不可用" otherwise.
class PXPhoneCall {
 public:
  // True when the call was handed to the system.
  static bool call(const std::string& number);
  // "提示" / "不好意思，电话功能暂时不可用。" / "关闭".
  static void showUnavailableAlert();
};
