#pragma once

#include <string>
#include <string_view>

struct evp_md_ctx_st;

// Message digests of bytes (OpenSSL's EVP interface), and their hexadecimal
// texts. Stateless; safe on any thread.
//
//   QKDigest sha1(QKDigest::Kind::kSHA1);
//   for (const std::string& part : sortedParts) sha1.update(part);
//   std::string signature = QKHexString(sha1.finish());
class QKDigest {
 public:
  enum class Kind { kMD5, kSHA1 };

  explicit QKDigest(Kind kind);
  ~QKDigest();
  QKDigest(const QKDigest&) = delete;
  QKDigest& operator=(const QKDigest&) = delete;

  void update(std::string_view bytes);
  // The raw digest (16 bytes for MD5, 20 for SHA-1). The object is spent afterwards.
  std::string finish();

  static std::string digest(Kind kind, std::string_view bytes);
  // Lower-case hexadecimal texts of the digest of `bytes`.
  static std::string md5Hex(std::string_view bytes);
  static std::string sha1Hex(std::string_view bytes);

 private:
  struct evp_md_ctx_st* context_;  // OpenSSL's EVP_MD_CTX
  bool finished_ = false;
};

// Two hexadecimal digits per byte, in order ("%02x", or "%02X" when `upperCase`).
std::string QKHexString(std::string_view bytes, bool upperCase = false);

// The MD5 digest of a text's UTF-8 bytes as 32 lower-case hexadecimal digits.
std::string md5(std::string_view text);

// The MD5 digest of a text's UTF-8 bytes up to its first zero byte, as 32
// upper-case hexadecimal digits.
std::string qk_MD5String(std::string_view text);
