#pragma once

#include <map>
#include <memory>
#include <vector>

#include "kit/services/ImagePickerController.h"

namespace kit::testing {

// Picker pages a test drives: which sources exist, what every picker was
// set to when it loaded, and a picture (or a cancel) for the newest picker
// still alive. Every source is available until the test says otherwise.
//
//   auto& pickers = kit::testing::FakeImagePickerService::install();
//   ... pickers.pickImage(FakeImagePickerService::picture(2592, 1936)); ...
class FakeImagePickerService final : public ImagePickerService {
 public:
  static FakeImagePickerService& install();

  struct Presentation {
    ImagePickerSourceType sourceType;
    bool allowsEditing;
    ImagePickerCameraDevice cameraDevice;
    bool showsCameraControls;
  };

  // A picture of width x height pixels as stored, with `orientation`.
  static Image picture(int width, int height, ImageOrientation orientation = ImageOrientation::kUp);

  void setSourceTypeAvailable(ImagePickerSourceType type, bool available) { unavailable_[type] = !available; }

  // ImagePickerService:
  bool isSourceTypeAvailable(ImagePickerSourceType type) const override;
  std::unique_ptr<ViewController> makeRootPage(ImagePickerController& picker) override;

  const std::vector<Presentation>& presentations() const { return presentations_; }
  // The newest picker that loaded and still exists (null when none).
  ImagePickerController* picker() const { return picker_.get(); }
  // The user takes or chooses `image` / cancels; false when no picker is there.
  bool pickImage(const Image& image, std::string referenceURL = "");
  bool cancel();

 private:
  std::map<ImagePickerSourceType, bool> unavailable_;
  std::vector<Presentation> presentations_;
  WeakPtr<ImagePickerController> picker_;
};

}  // namespace kit::testing
