#pragma once

#include <string>
#include <string_view>

// Server paths that carry outside text (an id read from a server record or a
// scanned code). The text becomes ONE percent-escaped path segment, so
// "1/../x" or "1?a=b" can only name a record, never another server path or a
// query. A plain numeric id is sent as it is.
struct PXRequestPath {
  // `text` escaped as one segment; "." and ".." become "%2E" and "%2E%2E",
  // dot segments an HTTP client or server may resolve away.
  static std::string segment(std::string_view text);
  // `format` with its one "%@" replaced by segment(text).
  static std::string fill(std::string_view format, std::string_view text);
};
