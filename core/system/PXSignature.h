#pragma once

#include <optional>
#include <string>
#include <vector>

// The request signature: who calls (version, model, device id) and a digest
// over it that the server recomputes.
class PXSignature {
 public:
  // "tollan <version>", the model name and the stored device id; nullopt when
  // the stored device id is empty.
  static std::optional<std::vector<std::string>> signArray();
  // The lower-case hexadecimal SHA-1 of the texts' UTF-8 bytes, taken in
  // ascending order of their characters, with nothing between them.
  static std::string signature(const std::vector<std::string>& texts);
  // The "signature" header: none without a stored device id; with an empty
  // stored device id, the digest of nothing.
  static std::optional<std::string> headerValue();
};
