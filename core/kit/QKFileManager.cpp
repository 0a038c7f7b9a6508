#include "core/kit/QKFileManager.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kit/base/AppContext.h"
#include "kit/base/Files.h"

namespace {

QKFileError kitError(const char* description) {
  return {kQKFileManagerErrorDomain, -1, description};
}

QKFileError systemError(int code) { return {"posix", code, std::strerror(code)}; }

// The names in a folder, without "." and "..", in byte order; nullopt with the
// system's error code when it cannot be read.
std::optional<std::vector<std::string>> namesIn(const std::string& folder, int* errorCode) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    *errorCode = errno;
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string extensionOf(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  // A leading dot starts a hidden name, not an extension.
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

// Visits every item below `folder`, folders before their contents and names
// in byte order, without following links; hidden items are passed over when
// `skipHidden`. `visit` answers whether to go into a folder; `failed` hears of
// each item that cannot be read.
template <typename Visit, typename Failed>
void walk(const std::string& folder, bool skipHidden, const Visit& visit, const Failed& failed) {
  int code = 0;
  std::optional<std::vector<std::string>> names = namesIn(folder, &code);
  if (!names) {
    failed(folder, systemError(code));
    return;
  }
  for (const std::string& name : *names) {
    if (skipHidden && name[0] == '.') continue;
    const std::string path = kit::joinPath(folder, name);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      failed(path, systemError(errno));
      continue;
    }
    if (visit(path, name, st) && S_ISDIR(st.st_mode)) walk(path, skipHidden, visit, failed);
  }
}

struct DirectoryTotals {
  int64_t bytes = 0;
  int32_t files = 0;
  int32_t directories = 0;
  std::optional<QKFileError> lastError;
};

}  // namespace

std::optional<std::string> QKFileManager::qk_subDirectoryURLWithPathComponent(
    const std::string& component, SearchPathDirectory directory, bool create, QKFileError* error) {
  const kit::Sandbox& sandbox = kit::AppContext::current().sandbox();
  std::string base;
  switch (directory) {
    case SearchPathDirectory::kDocument:
      base = sandbox.documentsPath();
      break;
    case SearchPathDirectory::kLibrary:
      base = kit::joinPath(sandbox.homePath(), "Library");
      break;
    case SearchPathDirectory::kCaches:
      base = sandbox.cachesPath();
      break;
    case SearchPathDirectory::kApplicationSupport:
      base = kit::joinPath(sandbox.homePath(), "Library/Application Support");
      break;
  }
  const std::string path = kit::joinPath(base, component);
  if (kit::fileExists(path) && !kit::isDirectory(path)) {
    if (error) *error = kitError("A file already exists at the loaction.");
    return std::nullopt;
  }
  if (create && !kit::makeDirectories(path)) {
    if (error) *error = systemError(errno);
    return std::nullopt;
  }
  return path;
}

std::vector<std::string> QKFileManager::qk_subDirectoryOfDirectoryAtPath(const std::string& path,
                                                                         QKFileError* error) {
  int code = 0;
  std::optional<std::vector<std::string>> names = namesIn(path, &code);
  if (!names) {
    if (error) *error = systemError(code);
    return {};
  }
  std::vector<std::string> folders;
  for (const std::string& name : *names) {
    const std::string full = kit::joinPath(path, name);
    if (kit::isDirectory(full)) folders.push_back(full);
  }
  return folders;
}

std::vector<std::string> QKFileManager::qk_filesInDirectory(const std::string& directory,
                                                            const std::set<std::string>& extensions,
                                                            unsigned options,
                                                            const ErrorHandler& errorHandler) {
  std::vector<std::string> found;
  const bool descend = !(options & kSkipsSubdirectoryDescendants);
  walk(
      directory, (options & kSkipsHiddenFiles) != 0,
      [&](const std::string& path, const std::string& name, const struct stat& st) {
        if (S_ISDIR(st.st_mode)) return descend;
        if (extensions.empty() || extensions.count(extensionOf(name))) found.push_back(path);
        return false;
      },
      [&](const std::string& path, const QKFileError& error) {
        if (errorHandler) errorHandler(path, error);
      });
  return found;
}

int64_t QKFileManager::qk_fileSizeForPath(const std::string& path, QKFileError* error) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return 0;  // Nothing there.
    if (!error) return 0;
    *error = systemError(errno);
    return -1;
  }
  if (S_ISDIR(st.st_mode)) return qk_sizeForDirectory(path, nullptr, nullptr, error);
  return st.st_size;
}

int64_t QKFileManager::qk_sizeForDirectory(const std::string& path, int32_t* fileCount,
                                           int32_t* directoryCount, QKFileError* error) {
  DirectoryTotals totals;
  if (!kit::isDirectory(path)) {
    if (error) {
      *error = kitError("Given path is not a directory.");
      return 0;
    }
  } else {
    walk(
        path, false,
        [&totals](const std::string&, const std::string&, const struct stat& st) {
          if (S_ISDIR(st.st_mode)) {
            ++totals.directories;
          } else {
            totals.bytes += st.st_size;
            ++totals.files;
          }
          return true;
        },
        [&totals](const std::string&, const QKFileError& failure) { totals.lastError = failure; });
  }
  if (fileCount) *fileCount = totals.files;
  if (directoryCount) *directoryCount = totals.directories;
  if (error && totals.lastError) *error = *totals.lastError;
  return totals.bytes;
}
