#include "kit/base/Sandbox.h"

#include <sys/stat.h>

#include "kit/base/Files.h"

namespace kit {

std::optional<Sandbox> Sandbox::create(const std::string& home, const std::string& bundle, std::string* error) {
  std::string root = home;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  for (const char* sub : {"", "/Documents", "/Library", "/Library/Caches", "/Library/Preferences", "/tmp"}) {
    const std::string path = root + sub;
    if (!makeDirectories(path, 0700)) {
      if (error) *error = "cannot create folder " + path;
      return std::nullopt;
    }
  }
  // The home holds the sign-in token: keep it private even if it existed before.
  if (::chmod(root.c_str(), 0700) != 0) {
    if (error) *error = "cannot make " + root + " private";
    return std::nullopt;
  }
  return Sandbox(root, bundle);
}

}  // namespace kit
