#include "kit/linux/PictureFiles.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "kit/base/Files.h"
#include "kit/linux/ExifOrientation.h"

namespace kit {

bool isPictureFileName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string extension(name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == "png" || extension == "jpg" || extension == "jpeg";
}

std::vector<std::string> pictureFilesIn(const std::string& folder) {
  std::vector<std::string> paths;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return paths;
  while (const dirent* entry = ::readdir(dir)) {
    if (!isPictureFileName(entry->d_name)) continue;
    std::string path = joinPath(folder, entry->d_name);
    // A pipe or device under a picture's name is never a frame: reading it could wait for ever.
    if (isRegularFile(path)) paths.push_back(std::move(path));
  }
  ::closedir(dir);
  std::sort(paths.begin(), paths.end());
  return paths;
}

Image readPictureFile(const std::string& path, int minSide) {
  const std::optional<std::string> bytes = readOutsideFile(path, kPictureFileCap);
  if (!bytes) return {};
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
  Image image;
  if (minSide > 0) {
    std::optional<Bitmap> reduced;
    if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
      reduced = ImageCodec::decodeJpeg(data, minSide);
    } else if (data.size() >= 8 && std::memcmp(data.data(), "\x89PNG", 4) == 0) {
      reduced = ImageCodec::decodePng(data, minSide);
    }
    if (reduced) image = Image(std::make_shared<const Bitmap>(std::move(*reduced)));
  } else {
    image = Image::decode(data);
  }
  return image ? image.withOrientation(exifOrientation(data)) : image;
}

}  // namespace kit
