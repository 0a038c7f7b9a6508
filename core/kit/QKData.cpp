#include "core/kit/QKData.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include "kit/base/Json.h"

namespace {

std::optional<std::string> aes(std::string_view data, std::string_view keyText, bool encrypt) {
  if (data.size() > static_cast<size_t>(std::numeric_limits<int>::max() - 32)) return std::nullopt;
  std::array<unsigned char, 16> key{};
  std::copy_n(keyText.begin(), std::min(keyText.size(), key.size()), key.begin());
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                          &EVP_CIPHER_CTX_free);
  if (!context || EVP_CipherInit_ex(context.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr,
                                    encrypt ? 1 : 0) != 1) {
    return std::nullopt;
  }
  std::string out(data.size() + 16, '\0');
  int produced = 0;
  int last = 0;
  auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(context.get(), outBytes, &produced,
                       reinterpret_cast<const unsigned char*>(data.data()),
                       static_cast<int>(data.size())) != 1 ||
      EVP_CipherFinal_ex(context.get(), outBytes + produced, &last) != 1) {
    return std::nullopt;
  }
  out.resize(static_cast<size_t>(produced + last));
  return out;
}

}  // namespace

std::optional<kit::Value> QKData::qk_JSONValue(std::string_view data) {
  std::optional<kit::Value> value = kit::Json::parse(data);
  if (!value || !(value->isArray() || value->isDictionary())) return std::nullopt;
  return value;
}

std::optional<std::string> QKData::qk_AES256EncryptWithKey(std::string_view data,
                                                           std::string_view key) {
  return aes(data, key, true);
}

std::optional<std::string> QKData::qk_AES256DecryptWithKey(std::string_view data,
                                                           std::string_view key) {
  return aes(data, key, false);
}
