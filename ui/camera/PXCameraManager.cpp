#include "ui/camera/PXCameraManager.h"

#include <algorithm>
#include <cmath>

#include "core/kit/PXImageResizing.h"
#include "kit/gui/Application.h"
#include "kit/gui/NavigationBar.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/base/PXNavigationController.h"
#include "ui/sidemenu/PXSideMenuController.h"

namespace {

// The title text of every bar in `color`, with a clear shadow one point to the left.
void setBarTitleColor(kit::Color color) {
  kit::TitleTextAttributes attributes = kit::NavigationBar::appearance().titleTextAttributes.value_or(kit::TitleTextAttributes{});
  attributes.color = color;
  attributes.shadowColor = kit::Color::clear();
  attributes.shadowOffset = {-1, 0};
  kit::NavigationBar::appearance().titleTextAttributes = attributes;
}

}  // namespace

PXCameraManager::PXCameraManager(kit::ViewController* parent, bool isNeedDeepDismiss)
    : PXCameraManager(parent, isNeedDeepDismiss, false) {}

PXCameraManager::PXCameraManager(kit::ViewController* parent, bool isNeedDeepDismiss, bool isEnableEditImage)
    : parent_(parent), isNeedDeepDismiss_(isNeedDeepDismiss), allowsImageEditing_(isEnableEditImage) {}

PXCameraManager::~PXCameraManager() {
  if (kit::ImagePickerController* picker = picker_.get()) {
    picker->delegate = nullptr;
    if (picker->presentingViewController()) picker->dismissViewController(false);
  }
}

bool PXCameraManager::supportGetPicFromAlbum() {
  return kit::ImagePickerController::isSourceTypeAvailable(kit::ImagePickerSourceType::kSavedPhotosAlbum);
}

bool PXCameraManager::supportGetPicFromCamera() {
  return kit::ImagePickerController::isSourceTypeAvailable(kit::ImagePickerSourceType::kCamera);
}

std::unique_ptr<kit::Label> PXCameraManager::createTitleView() const {
  auto label = std::make_unique<kit::Label>();
  label->setText("照片");
  label->setTextColor(kit::Color::fromARGB(0xFFFFFFFF));
  label->setFont(kit::Font::system(20));
  label->setBackgroundColor(kit::Color::clear());
  label->sizeToFit();
  return label;
}

void PXCameraManager::fail(const char* error) {
  if (PXCameraManagerDelegate* d = delegate.get()) d->returnError(error);
}

std::unique_ptr<kit::ImagePickerController> PXCameraManager::makePicker(kit::ImagePickerSourceType source) {
  if (kit::ImagePickerController* previous = picker_.get()) previous->delegate = nullptr;
  auto picker = kit::ViewController::create<kit::ImagePickerController>();
  picker->delegate = weakFactory_.weakPtr();
  picker->setSourceType(source);
  // Nothing leaves this service larger: a large album photo is read no larger either.
  picker->setPictureSide(static_cast<int>(kMaxSide));
  picker_ = picker->weakPtr();
  return picker;
}

void PXCameraManager::present(std::unique_ptr<kit::ImagePickerController> picker) {
  parent_->presentViewController(std::move(picker), true);
}

bool PXCameraManager::getCameraPictureFromAlbum(bool fromAlbum) {
  return getCameraPictureFromAlbum(fromAlbum, kit::ImagePickerCameraDevice::kRear);
}

bool PXCameraManager::getCameraPictureFromAlbum(bool fromAlbum, kit::ImagePickerCameraDevice device) {
  const auto source = fromAlbum ? kit::ImagePickerSourceType::kSavedPhotosAlbum : kit::ImagePickerSourceType::kCamera;
  if (!kit::ImagePickerController::isSourceTypeAvailable(source)) {
    fail(kCameraError);
    return false;
  }
  if (!parent_) {
    fail(kNoParentError);
    return false;
  }
  std::unique_ptr<kit::ImagePickerController> picker = makePicker(source);
  if (source == kit::ImagePickerSourceType::kCamera) {
    if (!isNeedDeepDismiss_) {
      picker->setCameraDevice(device);
      picker->setAllowsEditing(allowsImageEditing_);
    }
    picker->setShowsCameraControls(true);
  }
  present(std::move(picker));
  return true;
}

std::unique_ptr<kit::ImagePickerController> PXCameraManager::makeLibraryPicker() {
  if (!kit::ImagePickerController::isSourceTypeAvailable(kit::ImagePickerSourceType::kPhotoLibrary)) {
    fail(kPhotoLibraryError);
    return nullptr;
  }
  if (!parent_) {
    fail(kNoParentError);
    return nullptr;
  }
  return makePicker(kit::ImagePickerSourceType::kPhotoLibrary);
}

void PXCameraManager::selectExistingPicture() {
  std::unique_ptr<kit::ImagePickerController> picker = makeLibraryPicker();
  if (!picker) return;
  picker->setAllowsEditing(allowsImageEditing_);
  // The library's pages show the application's green bar.
  kit::NavigationBar::appearance().backgroundImage = kit::Image::named("px_nav_bar_default_ios7_green");
  setBarTitleColor(kit::Color::white());
  kit::Application::shared().setStatusBarStyle(kit::StatusBarStyle::kLightContent);
  present(std::move(picker));
}

void PXCameraManager::selectExistingPictureWithoutAnimation() {
  std::unique_ptr<kit::ImagePickerController> picker = makeLibraryPicker();
  if (!picker) return;
  if (!isNeedDeepDismiss_) picker->setAllowsEditing(allowsImageEditing_);
  kit::Application::shared().setStatusBarStyle(kit::StatusBarStyle::kLightContent);
  present(std::move(picker));
}

kit::Size PXCameraManager::targetSize(kit::Size pixels) {
  if (pixels.width <= 0 || pixels.height <= 0) return {0, 0};
  const double k = std::min({kMaxSide / pixels.width, kMaxSide / pixels.height, 1.0});
  // A whole number toward zero; the margin keeps 961 x (960 / 961) at 960.
  auto whole = [](double v) { return std::floor(v + 1e-9); };
  return {whole(pixels.width * k), whole(pixels.height * k)};
}

void PXCameraManager::imagePickerDidFinishPicking(kit::ImagePickerController& /*picker*/,
                                                  const kit::ImagePickerInfo& info) {
  info_ = info;
  const kit::Image picked = allowsImageEditing_ ? info.editedImage : info.originalImage;
  if (picked) {
    const kit::Size shown = picked.size();
    const kit::Size target = targetSize({shown.width * picked.scale(), shown.height * picked.scale()});
    image_ = PXImageResizing::transformWidth(picked, target.width, target.height, /*rotate=*/true);
  } else {
    image_ = {};
  }
  returnTheImage(image_);
}

void PXCameraManager::returnTheImage(const kit::Image& finished) {
  // The owner may destroy this service while it hears of the picture: local
  // copies, and a check after each call.
  const kit::Image image = finished;
  const kit::ImagePickerInfo info = info_;
  kit::WeakPtr<PXCameraManager> alive = weakFactory_.weakPtr();
  if (PXCameraManagerDelegate* d = delegate.get()) d->returnImage(image);
  if (!alive) return;
  if (PXCameraManagerDelegate* d = delegate.get()) d->returnImageWithInfo(image, info);
  if (!alive) return;
  if (isNeedDeepDismiss_) {
    closeModalView();
  } else if (kit::ImagePickerController* picker = picker_.get(); picker && picker->presentingViewController()) {
    picker->dismissViewController(false);
  }
  resetViewSetting();
  if (kit::ImagePickerController* picker = picker_.get()) picker->delegate = nullptr;
  picker_.reset();
}

void PXCameraManager::closeModalView() {
  kit::ImagePickerController* picker = picker_.get();
  if (!picker || !picker->presentingViewController()) return;
  // The first navigation stack (or side menu) up the presenting chain closes what it presents.
  for (kit::ViewController* c = picker->presentingViewController(); c; c = c->presentingViewController()) {
    if (dynamic_cast<PXNavigationController*>(c) || dynamic_cast<PXSideMenuController*>(c)) {
      c->dismissViewController(false);
      return;
    }
  }
  // No such container: the picker alone closes.
  picker->dismissViewController(false);
}

void PXCameraManager::imagePickerDidCancel(kit::ImagePickerController& picker) {
  picker.dismissViewController(true);
  resetViewSetting();
  if (PXCameraManagerDelegate* d = delegate.get()) d->cancelCamera();
}

void PXCameraManager::imagePickerDidFail(kit::ImagePickerController& picker, const std::string& /*reason*/) {
  // A camera that fails as it starts is a device without a camera: the
  // picker closes and the owner hears what it hears when there is none.
  picker.delegate = nullptr;
  if (picker.presentingViewController()) picker.dismissViewController(true);
  resetViewSetting();
  picker_.reset();
  fail(kCameraError);
}

void PXCameraManager::imagePickerWillShowViewController(kit::ImagePickerController& /*picker*/,
                                                        kit::ViewController& /*page*/, bool /*animated*/) {
  kit::Application::shared().setStatusBarStyle(kit::StatusBarStyle::kLightContent);
}

void PXCameraManager::resetViewSetting() {
  PXBaseViewController::setTranslucentNavigationBarAppearance();
  if (parent_) {
    if (kit::NavigationController* nav = parent_->navigationController()) {
      kit::NavigationBar* bar = nav->navigationBar();
      bar->setBackgroundColor(kit::Color::clear());
      nav->setNavigationBarHidden(false, false);
      bar->setTranslucent(true);
    }
  }
  kit::Application::shared().setStatusBarStyle(kit::StatusBarStyle::kLightContent);
  setBarTitleColor(kit::Color::black());
}
