#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/net/PXFastServiceRequest.h"

// What the retry queue of the current context holds: its archive file names,
// sorted, and their levels in ascending order.
inline std::vector<std::string> PXRetryArchiveNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(PXFastServiceRequest::sharedInstance().cacheDirectoryName(), error)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::vector<int> PXRetryArchiveLevels() {
  std::vector<int> levels;
  for (const std::string& name : PXRetryArchiveNames()) levels.push_back(PXFastServiceRequest::levelOfFile(name));
  std::sort(levels.begin(), levels.end());
  return levels;
}
