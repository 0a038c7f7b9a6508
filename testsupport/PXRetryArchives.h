#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/PXFastServiceRequest.h"
#include "core/net/PXGenericRequest.h"
#include "kit/base/Files.h"

// What the retry queue of the current context holds: its archive file names,
// sorted, their levels in ascending order, and the request archived under a name.
inline std::vector<std::string> PXRetryArchiveNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(
           PXFastServiceRequest::sharedInstance().cacheDirectoryName(), error)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::vector<int> PXRetryArchiveLevels() {
  std::vector<int> levels;
  for (const std::string& name : PXRetryArchiveNames())
    levels.push_back(PXFastServiceRequest::levelOfFile(name));
  std::sort(levels.begin(), levels.end());
  return levels;
}

inline std::unique_ptr<PXGenericRequest> PXRetryArchive(const std::string& name) {
  const std::optional<std::string> text = kit::readFile(
      kit::joinPath(PXFastServiceRequest::sharedInstance().cacheDirectoryName(), name));
  return text ? PXGenericRequest::unarchive(*text) : nullptr;
}

inline void PXRemoveRetryArchives() {
  for (const std::string& name : PXRetryArchiveNames()) {
    kit::removeFile(
        kit::joinPath(PXFastServiceRequest::sharedInstance().cacheDirectoryName(), name));
  }
}
