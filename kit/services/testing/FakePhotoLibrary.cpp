#include "kit/services/testing/FakePhotoLibrary.h"

#include "kit/base/MainQueue.h"

namespace kit::testing {
namespace {

class FakeAsset final : public PhotoAsset {
 public:
  FakeAsset(std::string url, Size pixelSize, ImageOrientation orientation, Color color)
      : url_(std::move(url)), pixelSize_(pixelSize), orientation_(orientation), color_(color) {}

  std::string url() const override { return url_; }
  Image thumbnail() const override { return Image::filled({75, 75}, color_, 2); }
  Image fullResolutionImage() const override {
    return Image::filled(pixelSize_, color_, 1).withOrientation(orientation_);
  }
  void requestFullResolutionImage(std::function<void(const Image&)> done) const override {
    // On a later turn of the main loop, as a library that reads its files elsewhere answers.
    MainQueue::post([done = std::move(done), picture = fullResolutionImage()] { done(picture); });
  }

 private:
  std::string url_;
  Size pixelSize_;
  ImageOrientation orientation_;
  Color color_;
};

}  // namespace

FakePhotoLibrary& FakePhotoLibrary::install() {
  // A library installed earlier would win: a test that installs late has a bug.
  return static_cast<FakePhotoLibrary&>(PhotoLibrary::install(std::make_unique<FakePhotoLibrary>()));
}

std::shared_ptr<const PhotoAsset> FakePhotoLibrary::asset(std::string url, Size pixelSize,
                                                          ImageOrientation orientation, Color color) {
  return std::make_shared<FakeAsset>(std::move(url), pixelSize, orientation, color);
}

std::vector<std::shared_ptr<const PhotoAsset>> FakePhotoLibrary::assets(const std::string& prefix, int count) {
  std::vector<std::shared_ptr<const PhotoAsset>> list;
  for (int i = 1; i <= count; ++i) list.push_back(asset(prefix + std::to_string(i), {40, 30}));
  return list;
}

std::shared_ptr<const PhotoGroup> FakePhotoLibrary::addGroup(std::string name,
                                                             std::vector<std::shared_ptr<const PhotoAsset>> assets) {
  auto group = std::make_shared<const PhotoGroup>(std::move(name), std::move(assets));
  groups_.push_back(group);
  return group;
}

void FakePhotoLibrary::enumerateGroups(GroupHandler onGroup, std::function<void()> onFailure) {
  ++enumerations_;
  if (refused_) {
    MainQueue::post([onFailure = std::move(onFailure)] {
      if (onFailure) onFailure();
    });
    return;
  }
  deliverGroups(groups_, std::move(onGroup));
}

void FakePhotoLibrary::requestAccess(std::function<void(bool)> done) {
  ++accessRequests_;
  MainQueue::post([done = std::move(done), granted = !refused_] {
    if (done) done(granted);
  });
}

void FakePhotoLibrary::writeImageToSavedPhotosAlbum(const Image& image, std::function<void(const std::string&)> done) {
  saved_.push_back(image);
  MainQueue::post([done = std::move(done), url = "fake://saved/" + std::to_string(saved_.size())] {
    if (done) done(url);
  });
}

}  // namespace kit::testing
