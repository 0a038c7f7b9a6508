#include "core/system/PXSignature.h"

#include <algorithm>

#include "core/PXBuildConstants.h"
#include "core/kit/QKDigest.h"
#include "core/kit/QKUTF8.h"
#include "core/storage/PXLiteStorage.h"
#include "core/system/PXSystemService.h"

std::optional<std::vector<std::string>> PXSignature::signArray() {
  const PXLiteStorage::Text udid = PXLiteStorage::sharedInstance().udid();
  if (PXLiteStorage::isEmptyText(udid)) return std::nullopt;
  const PXSystemService& system = PXSystemService::sharedInstance();
  return std::vector<std::string>{
      std::string(kPXProductName) + " " + system.versionString(),
      system.modelName(),
      *udid,
  };
}

std::string PXSignature::signature(const std::vector<std::string>& texts) {
  // Texts compare by their UTF-16 units, as the server's texts do; for
  // characters beyond U+FFFF that order differs from the UTF-8 bytes'.
  std::vector<std::pair<std::u16string, const std::string*>> sorted;
  sorted.reserve(texts.size());
  for (const std::string& text : texts) sorted.emplace_back(QKUTF16FromUTF8(text), &text);
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QKDigest sha1(QKDigest::Kind::kSHA1);
  for (const auto& [units, text] : sorted) sha1.update(*text);
  return QKHexString(sha1.finish());
}

std::optional<std::string> PXSignature::headerValue() {
  if (!PXLiteStorage::sharedInstance().udid()) return std::nullopt;
  std::vector<std::string> texts = signArray().value_or(std::vector<std::string>{});
  // Every request carries it and its texts rarely change: the digest of the
  // last texts is kept (per thread: synchronous sends sign on their own).
  thread_local std::vector<std::string> lastTexts;
  thread_local std::string lastSignature;
  if (lastSignature.empty() || texts != lastTexts) {
    lastSignature = signature(texts);
    lastTexts = std::move(texts);
  }
  return lastSignature;
}
