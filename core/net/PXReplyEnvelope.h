#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Value.h"

// The application server's reply: one JSON object with "error" (a number, or
// a text holding one; missing counts as 0), "message" and "data".
struct PXReplyEnvelope {
  int error = 0;
  std::string message;  // the text of "message" ("" when missing)
  kit::Value data;      // null when missing

  // nullopt when the body is not JSON or its top level is not an object;
  // then `reason` (when given) says why, quoting nothing of the body.
  static std::optional<PXReplyEnvelope> read(std::string_view body, std::string* reason = nullptr);
};

// The message reported with code 89998 for a reply that cannot be read.
// Screens show it in their toast. To a person such a reply (a proxy's error
// page, an empty body, a server that is down) is a request that failed, so it
// says so in the app's own words for a failed request, never the parser's
// account of the fault (which names bytes and offsets).
inline constexpr char kPXUnreadableReplyMessage[] = "网络请求失败";
