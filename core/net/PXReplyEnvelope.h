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
// Screens show it in their toast, so it is the reader's plain sentence in the
// user's language rather than the parser's technical account of the fault
// (which names bytes and offsets, and says nothing for a reply that is valid
// JSON but not an object).
inline constexpr char kPXUnreadableReplyMessage[] = "未能读取数据，因为它的格式不正确。";
