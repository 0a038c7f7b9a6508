#pragma once

#include <memory>

#include "kit/services/ImagePickerController.h"

// The machine's picker pages, over the installed camera and photo library:
// the camera is a sheet showing the camera's current frame with "拍照" and
// "取消"; the library and the album are a sheet of the album's groups and
// their pictures. Main thread only.
namespace kit {

class LinuxImagePickerService final : public ImagePickerService {
 public:
  bool isSourceTypeAvailable(ImagePickerSourceType type) const override;
  std::unique_ptr<ViewController> makeRootPage(ImagePickerController& picker) override;
};

}  // namespace kit
