#include "account/PXCacheCleaner.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/net/PXGenericRequest.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"

namespace fs = std::filesystem;

namespace {

// The texts of an upload object: a path, or an array holding paths.
void addPaths(const kit::Value& object, std::set<std::string>& out) {
  if (object.isString()) {
    if (!object.asString().empty()) out.insert(fs::path(object.asString()).lexically_normal().string());
  } else if (object.isArray()) {
    for (const kit::Value& item : object.asArray()) addPaths(item, out);
  }
}

// The archives in `folder` and the files they name: a request replayed later
// reads its upload again and writes its download there.
void addArchivedFiles(const std::string& folder, std::set<std::string>& out) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::optional<std::string> text = kit::readFile(it->path().string());
    if (!text) continue;
    std::unique_ptr<PXGenericRequest> request = PXGenericRequest::unarchive(*text);
    if (!request) continue;
    if (!request->filePath().empty()) out.insert(fs::path(request->filePath()).lexically_normal().string());
    addPaths(request->uploadObject(), out);
  }
}

double entrySize(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec) return 0;
  if (fs::is_regular_file(status)) {
    const uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : static_cast<double>(size);
  }
  // Folders and links count nothing of their own.
  return 0;
}

}  // namespace

PXCacheCleaner::PXCacheCleaner() {
  const kit::Sandbox& sandbox = kit::AppContext::current().sandbox();
  roots_ = {sandbox.cachesPath(), sandbox.tmpPath()};
  const std::string network = kit::joinPath(sandbox.cachesPath(), "network");
  kept_ = {network, kit::joinPath(sandbox.tmpPath(), "push.sock")};
  addArchivedFiles(network, kept_);
}

PXCacheCleaner::PXCacheCleaner(std::vector<std::string> roots, std::set<std::string> kept)
    : roots_(std::move(roots)), kept_(std::move(kept)) {}

bool PXCacheCleaner::collect(const std::string& folder, std::vector<std::string>& out) const {
  bool keepsSomething = false;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string path = it->path().lexically_normal().string();
    if (kept_.count(path)) {
      keepsSomething = true;
      continue;
    }
    std::error_code statusError;
    if (it->is_directory(statusError) && !it->is_symlink(statusError)) {
      std::vector<std::string> inside;
      if (collect(path, inside)) {
        keepsSomething = true;
        out.insert(out.end(), inside.begin(), inside.end());
        continue;
      }
    }
    out.push_back(path);
  }
  return keepsSomething;
}

std::vector<std::string> PXCacheCleaner::removable() const {
  std::vector<std::string> out;
  for (const std::string& root : roots_) collect(fs::path(root).lexically_normal().string(), out);
  return out;
}

double PXCacheCleaner::cacheSize() const {
  double total = 0;
  for (const std::string& path : removable()) {
    total += entrySize(path);
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(path, ec))) continue;
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
      total += entrySize(it->path());
    }
  }
  return total;
}

void PXCacheCleaner::clearCache() const {
  for (const std::string& path : removable()) {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
}

std::string PXCacheCleaner::sizeText(double bytes) {
  double k = bytes / 1000;
  if (k < 1) k = 0;
  char text[64];
  if (k >= 1000) {
    std::snprintf(text, sizeof text, "%.1fM", k / 1000);
  } else {
    std::snprintf(text, sizeof text, "%.1fK", k);
  }
  const std::string result = text;
  return result == "0.0K" ? "0K" : result;
}
