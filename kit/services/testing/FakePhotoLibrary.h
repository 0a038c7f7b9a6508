#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/services/PhotoLibrary.h"

namespace kit::testing {

// A photo library a test fills: groups in the order the system delivers
// them, pictures of given sizes and orientations (their pixels are made only
// when read; a whole picture asked for comes on a later turn of the main
// loop), a switch that refuses access, and a record of what was saved.
//
//   auto& library = kit::testing::FakePhotoLibrary::install();
//   library.addGroup("相机胶卷", {FakePhotoLibrary::asset("assets://1", {640, 480})});
class FakePhotoLibrary final : public PhotoLibrary {
 public:
  static FakePhotoLibrary& install();

  // A picture of `pixelSize` (as stored) with `orientation`, filled with `color`.
  static std::shared_ptr<const PhotoAsset> asset(std::string url, Size pixelSize,
                                                 ImageOrientation orientation = ImageOrientation::kUp,
                                                 Color color = Color::fromRGB(0x808080));
  // `count` small pictures "<prefix>1" … "<prefix>count", in library order.
  static std::vector<std::shared_ptr<const PhotoAsset>> assets(const std::string& prefix, int count);

  std::shared_ptr<const PhotoGroup> addGroup(std::string name, std::vector<std::shared_ptr<const PhotoAsset>> assets);
  void clearGroups() { groups_.clear(); }
  void setAccessRefused(bool refused) { refused_ = refused; }

  // PhotoLibrary:
  void enumerateGroups(GroupHandler onGroup, std::function<void()> onFailure) override;
  void requestAccess(std::function<void(bool)> done) override;
  void writeImageToSavedPhotosAlbum(const Image& image, std::function<void(const std::string&)> done) override;

  int enumerations() const { return enumerations_; }
  int accessRequests() const { return accessRequests_; }
  const std::vector<Image>& savedImages() const { return saved_; }

 private:
  std::vector<std::shared_ptr<const PhotoGroup>> groups_;
  bool refused_ = false;
  int enumerations_ = 0;
  int accessRequests_ = 0;
  std::vector<Image> saved_;
};

}  // namespace kit::testing
