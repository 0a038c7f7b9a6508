#include "kit/testing/FuzzCorpus.h"

#include <optional>

#include "kit/base/Files.h"

namespace kit::testing {

std::vector<uint8_t> fuzzCorpusFile(const std::string& fuzzer, const std::string& name) {
  const std::optional<std::string> bytes = readFile(std::string(KIT_SOURCE_DIR) + "/fuzz/corpus/" + fuzzer + "/" + name);
  if (!bytes) return {};
  return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace kit::testing
