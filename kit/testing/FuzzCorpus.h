#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kit::testing {

// The bytes of `name` in the fuzz corpus of `fuzzer` (fuzz/corpus/<fuzzer>/),
// hostile inputs kept in the source tree; empty when it cannot be read.
std::vector<uint8_t> fuzzCorpusFile(const std::string& fuzzer, const std::string& name);

}  // namespace kit::testing
