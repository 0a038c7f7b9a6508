#include "account/PXCacheCleaner.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/audio/PXAudioRecord.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXOwedRequests.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"

namespace fs = std::filesystem;

namespace {

// Without a trailing separator, so that entry paths match the kept ones.
std::string normal(const std::string& path) {
  std::string text = fs::path(path).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// The texts of an upload object: a path, or an array holding paths.
void addPaths(const kit::Value& object, std::set<std::string>& out) {
  if (object.isString()) {
    if (!object.asString().empty()) out.insert(normal(object.asString()));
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
    if (!request->filePath().empty()) out.insert(normal(request->filePath()));
    addPaths(request->uploadObject(), out);
  }
}

}  // namespace

PXCacheCleaner::PXCacheCleaner() {
  const kit::Sandbox& sandbox = kit::AppContext::current().sandbox();
  roots_ = {sandbox.cachesPath(), sandbox.tmpPath()};
  const std::string network = kit::joinPath(sandbox.cachesPath(), "network");
  kept_ = {normal(network), normal(kit::joinPath(sandbox.tmpPath(), "push.sock"))};
  addArchivedFiles(network, kept_);
  // Owed work (an alarm's evidence, a trip's voice note) sends its file until
  // the server has it: the person's recording, not a cache.
  for (const std::string& path : PXOwedRequests::sharedInstance().filesOwed()) kept_.insert(normal(path));
  // A recording still being made (or converted) is written into these folders
  // and read back when it ends: it is the person's, not a cache.
  if (const PXAudioRecord* record = kit::AppContext::current().existingSingleton<PXAudioRecord>()) {
    for (const std::string& path : record->pathsInUse()) kept_.insert(normal(path));
  }
}

PXCacheCleaner::PXCacheCleaner(std::vector<std::string> roots, std::set<std::string> kept)
    : roots_(std::move(roots)) {
  for (const std::string& path : kept) kept_.insert(normal(path));
}

bool PXCacheCleaner::collect(const std::string& folder, std::vector<std::string>* out, double& bytes) const {
  bool keepsSomething = false;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // `folder` is normal, so its entries' paths are too.
    const std::string& path = it->path().native();
    if (!kept_.empty() && kept_.count(path)) {
      keepsSomething = true;
      continue;
    }
    std::error_code statusError;
    if (it->is_symlink(statusError)) {
      if (out) out->push_back(path);
      continue;
    }
    if (it->is_directory(statusError)) {
      std::vector<std::string> inside;
      if (collect(path, out ? &inside : nullptr, bytes)) {
        // Only what is inside goes; the folder stays for what it keeps.
        keepsSomething = true;
        if (out) out->insert(out->end(), inside.begin(), inside.end());
        continue;
      }
    } else if (it->is_regular_file(statusError)) {
      const uintmax_t size = it->file_size(statusError);
      if (!statusError) bytes += static_cast<double>(size);
    }
    if (out) out->push_back(path);
  }
  return keepsSomething;
}

std::vector<std::string> PXCacheCleaner::removable() const {
  std::vector<std::string> out;
  double bytes = 0;
  for (const std::string& root : roots_) collect(normal(root), &out, bytes);
  return out;
}

double PXCacheCleaner::cacheSize() const {
  double bytes = 0;
  for (const std::string& root : roots_) collect(normal(root), nullptr, bytes);
  return bytes;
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
