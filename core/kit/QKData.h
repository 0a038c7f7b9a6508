#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Value.h"

// JSON and AES on bytes. Stateless; any thread.
struct QKData {
  // The array or dictionary the bytes hold as JSON; nullopt for anything else
  // (a bare number or text at the top level is not accepted).
  static std::optional<kit::Value> qk_JSONValue(std::string_view data);

  // AES-128 in ECB mode with PKCS#7 padding. The key is the first 16 bytes of
  // the key text's UTF-8, padded with zero bytes when shorter; the rest of a
  // longer key text is not used. nullopt when the cipher fails (for example a
  // wrong key or padding on decryption).
  static std::optional<std::string> qk_AES256EncryptWithKey(std::string_view data,
                                                            std::string_view key);
  static std::optional<std::string> qk_AES256DecryptWithKey(std::string_view data,
                                                            std::string_view key);
};
