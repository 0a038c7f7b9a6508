#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "kit/services/PhotoLibrary.h"

namespace kit {

// The machine's photo library: a folder (`tollan --album DIR`, by default
// Album/ in the home folder, made when first needed). The folder's own PNG
// and JPEG files form the camera's group "相机胶卷", each sub-folder a group of
// its name; pictures are in the order they were last written, names breaking
// ties. Addresses are "file://" URLs. Thumbnails are the centre square of
// the picture, read from a JPEG or PNG decoded at a reduced scale, and kept while
// their file is unchanged. A thread watches the folder (inotify) and
// announces every change. Saving writes a new JPEG into the folder. A folder
// that cannot be read refuses access. Thumbnails asked for with
// requestThumbnail() are made on the worker queue: from a JPEG's EXIF
// thumbnail when it shows the whole picture with enough pixels, else from a
// reduced decode; pictures asked for with requestFullResolutionImage() or
// requestReducedImage() are read there too. Main thread only.
class LinuxPhotoLibrary final : public PhotoLibrary {
 public:
  // Thumbnails are this many pixels square, at scale 2.
  static constexpr int kThumbnailPixels = 150;

  explicit LinuxPhotoLibrary(std::string folder);
  ~LinuxPhotoLibrary() override;

  static std::string defaultFolder(const std::string& homeFolder);
  const std::string& folder() const { return folder_; }
  // "file://" and the path, with bytes outside the unreserved set and "/" percent-encoded.
  static std::string fileUrl(const std::string& path);
  // The thumbnail of a picture file (null when unreadable). Any thread.
  static Image makeThumbnail(const std::string& path);

  // PhotoLibrary:
  void enumerateGroups(GroupHandler onGroup, std::function<void()> onFailure) override;
  void requestAccess(std::function<void(bool)> done) override;
  void writeImageToSavedPhotosAlbum(const Image& image, std::function<void(const std::string&)> done) override;

  struct ThumbnailCache;

 private:
  // Makes the folder when missing; false when it is not a readable folder.
  bool prepareFolder();
  void startWatching();
  void watch();

  std::string folder_;
  std::shared_ptr<ThumbnailCache> thumbnails_;
  int inotifyFd_ = -1;
  int wakeFd_ = -1;
  int rootWatch_ = -1;
  std::thread watcher_;
};

}  // namespace kit
