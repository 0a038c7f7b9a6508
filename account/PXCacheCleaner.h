#pragma once

#include <set>
#include <string>
#include <vector>

// What "清理缓存" measures and removes: everything under the sandbox's Caches
// and tmp folders except what other parts of the application still need there
// (the retry queue's archives, every file an archive or an outbox record
// names, the recordings still being made, the push listener's socket). The size counts exactly what a clear removes, so it
// reads nothing right after one. Main thread only (blocking file work).
class PXCacheCleaner {
 public:
  // Over the current sandbox.
  PXCacheCleaner();
  // Over explicit roots, keeping the listed paths (and everything under them).
  PXCacheCleaner(std::vector<std::string> roots, std::set<std::string> kept);

  // Bytes a clear would remove: the sizes of the files that go (folders and
  // links count nothing of their own). One walk of the tree.
  double cacheSize() const;
  // Removes what cacheSize() counts; failures are skipped. The roots stay.
  void clearCache() const;

  // "%.1f" in K or M (divisor 1000), "0K" below 1,000 bytes.
  static std::string sizeText(double bytes);

  const std::set<std::string>& keptPaths() const { return kept_; }

 private:
  // Entries under `roots_` that a clear removes (a whole folder when nothing
  // under it is kept), in walk order; `bytes` gets the size of their files.
  std::vector<std::string> removable() const;
  // Answers whether anything under `folder` is kept.
  bool collect(const std::string& folder, std::vector<std::string>* out, double& bytes) const;

  std::vector<std::string> roots_;
  std::set<std::string> kept_;
};
