#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/gui/Image.h"

namespace kit {

// One picture of the photo library. Immutable; its pictures may be read
// lazily, on the main thread.
class PhotoAsset {
 public:
  virtual ~PhotoAsset();

  // The asset's address as its absolute string (two assets are one picture
  // when these are equal).
  virtual std::string url() const = 0;
  // A small square picture, upright.
  virtual Image thumbnail() const = 0;
  // The thumbnail for `done`, on the main thread: at once when it is at hand,
  // else once it is made, away from the main thread where the library can.
  // `done` is called even when its asking screen has gone: bind it weakly.
  virtual void requestThumbnail(std::function<void(const Image&)> done) const { done(thumbnail()); }
  // The whole picture with its scale and orientation (null when it cannot be read).
  virtual Image fullResolutionImage() const = 0;
  // The whole picture for `done`, on the main thread, read and decoded away
  // from it where the library can: a picture may hold tens of megabytes.
  // `done` is called even when its asking screen has gone: bind it weakly.
  virtual void requestFullResolutionImage(std::function<void(const Image&)> done) const {
    done(fullResolutionImage());
  }
  // The picture for `done` as requestFullResolutionImage() gives it, but
  // read reduced where the library can (a JPEG by 1/2, 1/4 or 1/8) as far as
  // its shorter side keeps `minSide` pixels: a photo larger than a whole
  // picture may be still comes at the size it is used at.
  virtual void requestReducedImage(int /*minSide*/, std::function<void(const Image&)> done) const {
    requestFullResolutionImage(std::move(done));
  }
};

// A group of the library (an album): its name and its pictures in library
// order, oldest first. Groups are compared by identity: two groups may share
// a name.
class PhotoGroup {
 public:
  PhotoGroup(std::string name, std::vector<std::shared_ptr<const PhotoAsset>> assets)
      : name_(std::move(name)), assets_(std::move(assets)) {}

  const std::string& name() const { return name_; }
  int numberOfAssets() const { return static_cast<int>(assets_.size()); }
  const std::vector<std::shared_ptr<const PhotoAsset>>& assets() const { return assets_; }

 private:
  std::string name_;
  std::vector<std::shared_ptr<const PhotoAsset>> assets_;
};

// The device's photo library, one per AppContext: app/ installs the real one
// (kit/linux: a folder of picture files), tests a fake; when nothing was
// installed the library is empty. Results reach the main loop; a change of
// the library is announced with kChangedNotification on the default
// notification centre. Main thread only, except postChanged().
class PhotoLibrary {
 public:
  static constexpr char kChangedNotification[] = "ALAssetsLibraryChangedNotification";
  // The name the camera's own group has.
  static constexpr char kCameraRollName[] = "相机胶卷";

  virtual ~PhotoLibrary();
  PhotoLibrary(const PhotoLibrary&) = delete;
  PhotoLibrary& operator=(const PhotoLibrary&) = delete;

  static PhotoLibrary& current();
  // Makes `library` the current context's library. Install before anything
  // asks for it; an existing library is kept and `library` dropped.
  static PhotoLibrary& install(std::unique_ptr<PhotoLibrary> library);

  using GroupHandler = std::function<void(std::shared_ptr<const PhotoGroup> group)>;
  // Reads the groups: `onGroup` hears each on the main loop, then once more
  // with null when none is left; or, when access is refused, `onFailure`
  // alone.
  virtual void enumerateGroups(GroupHandler onGroup, std::function<void()> onFailure) = 0;
  // Asks for access to the library; `done` hears the answer on the main loop.
  virtual void requestAccess(std::function<void(bool granted)> done) = 0;
  // Adds `image` (drawn upright) to the camera's group; `done` hears the new
  // asset's address on the main loop, or an empty text when nothing was saved.
  virtual void writeImageToSavedPhotosAlbum(const Image& image, std::function<void(const std::string& url)> done) = 0;

  // The library changed. Any thread, and it never waits: the notification is
  // posted on the main loop; changes that come before it went out share it.
  void postChanged();

 protected:
  PhotoLibrary() = default;

  // For implementations: the groups handed over one per main-loop turn, then the end.
  static void deliverGroups(std::vector<std::shared_ptr<const PhotoGroup>> groups, GroupHandler onGroup);

 private:
  // Shared with the posted task, which may run after the library is gone.
  std::shared_ptr<std::atomic<bool>> changePending_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace kit
