#include "core/kit/QKDigest.h"

#include <openssl/evp.h>

#include "kit/base/Check.h"

QKDigest::QKDigest(Kind kind) : context_(EVP_MD_CTX_new()) {
  const EVP_MD* md = kind == Kind::kMD5 ? EVP_md5() : EVP_sha1();
  // Fails only when memory runs out.
  KIT_CHECK(context_ && EVP_DigestInit_ex(context_, md, nullptr) == 1);
}

QKDigest::~QKDigest() { EVP_MD_CTX_free(context_); }

void QKDigest::update(std::string_view bytes) {
  KIT_DCHECK(!finished_);
  if (bytes.empty()) return;
  EVP_DigestUpdate(context_, bytes.data(), bytes.size());
}

std::string QKDigest::finish() {
  KIT_DCHECK(!finished_);
  finished_ = true;
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_, out, &length);
  return std::string(reinterpret_cast<const char*>(out), length);
}
std::string QKDigest::digest(Kind kind, std::string_view bytes) {
  QKDigest d(kind);
  d.update(bytes);
  return d.finish();
}

std::string QKDigest::md5Hex(std::string_view bytes) { return QKHexString(digest(Kind::kMD5, bytes)); }

std::string QKDigest::sha1Hex(std::string_view bytes) { return QKHexString(digest(Kind::kSHA1, bytes)); }

std::string QKHexString(std::string_view bytes, bool upperCase) {
  const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 0xF]);
  }
  return out;
}

std::string md5(std::string_view text) { return QKDigest::md5Hex(text); }

std::string qk_MD5String(std::string_view text) {
  // The text is read as a C string, so it ends at the first zero byte.
  const size_t end = text.find('\0');
  if (end != std::string_view::npos) text = text.substr(0, end);
  return QKHexString(QKDigest::digest(QKDigest::Kind::kMD5, text), /*upperCase=*/true);
}
