#include "kit/services/testing/FakeImagePickerService.h"

namespace kit::testing {

FakeImagePickerService& FakeImagePickerService::install() {
  // A service installed earlier would win: a test that installs late has a bug.
  return static_cast<FakeImagePickerService&>(ImagePickerService::install(std::make_unique<FakeImagePickerService>()));
}

Image FakeImagePickerService::picture(int width, int height, ImageOrientation orientation) {
  return Image::filled({static_cast<double>(width), static_cast<double>(height)}, Color::fromRGB(0x3366CC), 1)
      .withOrientation(orientation);
}

bool FakeImagePickerService::isSourceTypeAvailable(ImagePickerSourceType type) const {
  auto it = unavailable_.find(type);
  return it == unavailable_.end() || !it->second;
}

std::unique_ptr<ViewController> FakeImagePickerService::makeRootPage(ImagePickerController& picker) {
  presentations_.push_back(
      {picker.sourceType(), picker.allowsEditing(), picker.cameraDevice(), picker.showsCameraControls()});
  picker_ = picker.weakPtr();
  auto page = ViewController::create<ViewController>();
  page->setTitle(picker.sourceType() == ImagePickerSourceType::kCamera ? "camera" : "photos");
  return page;
}

bool FakeImagePickerService::pickImage(const Image& image, std::string referenceURL) {
  ImagePickerController* current = picker_.get();
  if (!current) return false;
  ImagePickerInfo info;
  info.originalImage = image;
  info.referenceURL = std::move(referenceURL);
  current->finishPicking(std::move(info));
  return true;
}

bool FakeImagePickerService::cancel() {
  ImagePickerController* current = picker_.get();
  if (!current) return false;
  current->cancel();
  return true;
}

}  // namespace kit::testing
