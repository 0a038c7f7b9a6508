#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/PXFastServiceRequest.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXOwedRequests.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"

// What is kept on disk to be sent again in the current context: the outbox's
// records and the retry queue's archives. Their file names, sorted (a name is
// in one folder only in these tests), their levels in ascending order, and the
// request kept under a name.
inline std::vector<std::string> PXKeptFolders() {
  return {PXOwedRequests::sharedInstance().folder(), PXFastServiceRequest::sharedInstance().cacheDirectoryName()};
}

inline std::vector<std::string> PXRetryArchiveNames() {
  std::vector<std::string> names;
  for (const std::string& folder : PXKeptFolders()) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The outbox's records alone.
inline std::vector<std::string> PXOutboxRecordNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(PXOwedRequests::sharedInstance().folder(), error)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The records of the spare outbox (those the outbox could not hold).
inline std::vector<std::string> PXSpareOutboxRecordNames() {
  std::vector<std::string> names;
  std::error_code error;
  const std::string caches = kit::AppContext::current().sandbox().cachesPath();
  for (const auto& entry : std::filesystem::directory_iterator(PXOwedRequests::spareFolderBesideCaches(caches), error)) {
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
  for (const std::string& folder : PXKeptFolders()) {
    if (const std::optional<std::string> text = kit::readFile(kit::joinPath(folder, name))) {
      return PXGenericRequest::unarchive(*text);
    }
  }
  return nullptr;
}

inline void PXRemoveRetryArchives() {
  for (const std::string& folder : PXKeptFolders()) {
    for (const std::string& name : PXRetryArchiveNames()) kit::removeFile(kit::joinPath(folder, name));
  }
}
