#include "kit/gui/ImageLibrary.h"

#include <fstream>
#include <sstream>

#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/Log.h"
#include "kit/gui/Painter.h"

namespace kit {

namespace {

std::string baseName(const std::string& name) {
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) return name.substr(0, name.size() - 4);
  return name;
}

Image placeholder(Size size) {
  ImageContext context(size, 2);
  if (!context.isValid()) return {};
  Painter& p = context.painter();
  const Rect r{0, 0, size.width, size.height};
  p.fillRect(r, Color::fromRGB(0xE3E3E3));
  p.strokeRect(r.insetBy(0.5, 0.5), Color::fromRGB(0xB8B8B8), 1);
  p.drawLine({0, 0}, {size.width, size.height}, Color::fromRGB(0xC8C8C8), 1);
  p.drawLine({size.width, 0}, {0, size.height}, Color::fromRGB(0xC8C8C8), 1);
  return context.takeImage();
}

}  // namespace

Image Image::named(const std::string& name) { return ImageLibrary::shared().named(name); }

ImageLibrary& ImageLibrary::shared() { return AppContext::current().singleton<ImageLibrary>(); }

void ImageLibrary::setFolder(std::string folder) {
  folder_ = std::move(folder);
  manifestLoaded_ = false;
  manifest_.clear();
  cache_.clear();
}

const std::string& ImageLibrary::folder() {
  if (folder_.empty()) folder_ = AppContext::current().sandbox().bundlePath() + "/images";
  return folder_;
}

void ImageLibrary::loadManifest() {
  if (manifestLoaded_) return;
  manifestLoaded_ = true;
  std::ifstream in(folder() + "/manifest.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    double w = 0, h = 0;
    if (fields >> name >> w >> h && w > 0 && h > 0) manifest_[name] = {w, h};
  }
}

std::optional<Size> ImageLibrary::manifestSize(const std::string& name) {
  loadManifest();
  auto it = manifest_.find(baseName(name));
  if (it == manifest_.end()) return std::nullopt;
  return it->second;
}

std::string ImageLibrary::filePath(const std::string& name) const {
  // A JPEG is named with its extension, as its file is.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0) {
    std::string path = folder_ + "/" + name;
    return fileExists(path) && !isDirectory(path) ? path : "";
  }
  for (const char* suffix : {"@2x.png", ".png", "@3x.png"}) {
    std::string path = folder_ + "/" + name + suffix;
    if (fileExists(path) && !isDirectory(path)) return path;
  }
  return "";
}

std::string ImageLibrary::pathForName(const std::string& name) {
  folder();
  return filePath(baseName(name));
}

bool ImageLibrary::hasFile(const std::string& name) const {
  const_cast<ImageLibrary*>(this)->folder();
  return !filePath(baseName(name)).empty();
}

Image ImageLibrary::named(const std::string& rawName) {
  const std::string name = baseName(rawName);
  if (name.empty()) return {};
  if (auto it = cache_.find(name); it != cache_.end()) return it->second;
  folder();
  Image image;
  if (const std::string path = filePath(name); !path.empty()) image = Image::fromFile(path);
  if (!image) {
    const std::optional<Size> size = manifestSize(name);
    if (reported_.insert(name).second) {
      KIT_LOG(kWarning) << "image \"" << name << "\" " << (size ? "has no file; drawing a placeholder" : "is unknown");
    }
    if (!size) return {};
    image = placeholder(*size);
  }
  cache_[name] = image;
  return image;
}

}  // namespace kit
