#include "kit/services/ImagePickerController.h"

#include <algorithm>

#include "kit/base/AppContext.h"

namespace kit {
namespace {

class NoImagePickerService final : public ImagePickerService {
 public:
  bool isSourceTypeAvailable(ImagePickerSourceType) const override { return false; }
  std::unique_ptr<ViewController> makeRootPage(ImagePickerController&) override { return nullptr; }
};

// The largest centred square of `image`, upright.
Image centreSquare(const Image& image) {
  const Image upright = image.upright();
  const Size size = upright.size();
  const double side = std::min(size.width, size.height);
  return upright.cropped({(size.width - side) / 2, (size.height - side) / 2, side, side});
}

}  // namespace

ImagePickerController::ImagePickerController() = default;
ImagePickerController::~ImagePickerController() = default;

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
  return ImagePickerService::current().isSourceTypeAvailable(type);
}

void ImagePickerController::loadView() {
  if (!rootViewController()) {
    if (std::unique_ptr<ViewController> root = ImagePickerService::current().makeRootPage(*this)) {
      pushViewController(std::move(root), false);
    }
  }
  NavigationController::loadView();
}

void ImagePickerController::finishPicking(ImagePickerInfo info) {
  if (allowsEditing_ && !info.editedImage && info.originalImage) info.editedImage = centreSquare(info.originalImage);
  if (ImagePickerControllerDelegate* d = delegate.get()) d->imagePickerDidFinishPicking(*this, info);
}

void ImagePickerController::cancel() {
  if (ImagePickerControllerDelegate* d = delegate.get()) d->imagePickerDidCancel(*this);
}

void ImagePickerController::fail(const std::string& reason) {
  if (ImagePickerControllerDelegate* d = delegate.get()) d->imagePickerDidFail(*this, reason);
}

void ImagePickerController::willShowViewController(ViewController& controller, bool animated) {
  if (ImagePickerControllerDelegate* d = delegate.get()) d->imagePickerWillShowViewController(*this, controller, animated);
}

ImagePickerService::~ImagePickerService() = default;

ImagePickerService& ImagePickerService::current() {
  return AppContext::current().singleton<ImagePickerService, NoImagePickerService>();
}

ImagePickerService& ImagePickerService::install(std::unique_ptr<ImagePickerService> service) {
  return AppContext::current().setSingleton<ImagePickerService>(std::move(service));
}

}  // namespace kit
