#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "kit/gui/Image.h"

namespace kit {

// The named pictures of the bundle: PNG files in <bundle>/images named
// "<name>@2x.png" (or "<name>.png", "<name>@3x.png"), and JPEG files named
// with their extension ("<name>.jpg", at scale 1), listed with their size
// in points in <bundle>/images/manifest.txt ("name width height" per line).
// A listed name without a file gives a neutral placeholder of its listed size
// (logged once); a name neither listed nor present gives a null image. Loaded
// pictures are kept, so one name is one image object. One per AppContext;
// main thread only.
class ImageLibrary {
 public:
  static ImageLibrary& shared();

  // "name" or "name.png".
  Image named(const std::string& name);
  bool hasFile(const std::string& name) const;
  // The file of `name` ("name.png" or "name", any scale suffix), or "".
  std::string pathForName(const std::string& name);
  std::optional<Size> manifestSize(const std::string& name);
  // The folder to read from (default: the bundle's "images" folder).
  void setFolder(std::string folder);
  const std::string& folder();

 private:
  void loadManifest();
  std::string filePath(const std::string& name) const;

  std::string folder_;
  bool manifestLoaded_ = false;
  std::map<std::string, Size> manifest_;
  std::map<std::string, Image> cache_;
  std::set<std::string> reported_;
};

}  // namespace kit
