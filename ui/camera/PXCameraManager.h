#pragma once

#include <memory>
#include <string>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Label.h"
#include "kit/services/ImagePickerController.h"
#include "ui/camera/PXCameraManagerDelegate.h"

// The application's one wrapper around the system picture picker: a screen
// gives it a parent to present from and a delegate, and asks for the camera
// or the photo library. The service presents the picker, redraws the picture
// upright with its longer side at most 960 pixels, hands it to the delegate,
// closes the picker and puts the navigation-bar look back. It may present any
// number of times. The owner keeps it for its own lifetime and must keep the
// parent alive as long; destroying it closes a picker that is still up.
// Main thread only.
//
//   camera_ = std::make_unique<PXCameraManager>(navigationController(), /*isNeedDeepDismiss=*/true);
//   camera_->delegate = weakFactory_.weakPtr();
//   if (PXCameraManager::supportGetPicFromCamera()) camera_->getCameraPictureFromAlbum(false);
class PXCameraManager final : public kit::ImagePickerControllerDelegate {
 public:
  static constexpr char kCameraError[] = "Error accessing camera";
  static constexpr char kPhotoLibraryError[] = "Error accessing photo library";
  static constexpr char kNoParentError[] = "parent view is nil";
  // The longest side a picture leaves the service with.
  static constexpr double kMaxSide = 960;

  PXCameraManager(kit::ViewController* parent, bool isNeedDeepDismiss);
  PXCameraManager(kit::ViewController* parent, bool isNeedDeepDismiss, bool isEnableEditImage);
  ~PXCameraManager();
  PXCameraManager(const PXCameraManager&) = delete;
  PXCameraManager& operator=(const PXCameraManager&) = delete;

  static bool supportGetPicFromAlbum();
  static bool supportGetPicFromCamera();

  // The camera (false) or the saved-photos album (true); false when nothing was shown.
  bool getCameraPictureFromAlbum(bool fromAlbum);
  bool getCameraPictureFromAlbum(bool fromAlbum, kit::ImagePickerCameraDevice device);
  // The photo library with the application's green bar.
  void selectExistingPicture();
  // The photo library, the bar look left as it is.
  void selectExistingPictureWithoutAnimation();
  // "照片" in white, system font 20.
  std::unique_ptr<kit::Label> createTitleView() const;

  // The size a picture of `pixels` (displayed width and height) leaves with:
  // scaled down to fit 960 x 960, each side cut to a whole number.
  static kit::Size targetSize(kit::Size pixels);

  kit::ViewController* parentViewController() const { return parent_; }
  void setParentViewController(kit::ViewController* parent) { parent_ = parent; }
  bool isNeedDeepDismiss() const { return isNeedDeepDismiss_; }
  void setIsNeedDeepDismiss(bool deep) { isNeedDeepDismiss_ = deep; }
  bool allowsImageEditing() const { return allowsImageEditing_; }
  void setAllowsImageEditing(bool allows) { allowsImageEditing_ = allows; }
  kit::ImagePickerController* picker() const { return picker_.get(); }
  const kit::ImagePickerInfo& info() const { return info_; }
  const kit::Image& image() const { return image_; }

  kit::WeakPtr<PXCameraManagerDelegate> delegate;

  // kit::ImagePickerControllerDelegate:
  void imagePickerDidFinishPicking(kit::ImagePickerController& picker, const kit::ImagePickerInfo& info) override;
  void imagePickerDidCancel(kit::ImagePickerController& picker) override;
  void imagePickerDidFail(kit::ImagePickerController& picker, const std::string& reason) override;
  void imagePickerWillShowViewController(kit::ImagePickerController& picker, kit::ViewController& page,
                                         bool animated) override;

 private:
  std::unique_ptr<kit::ImagePickerController> makePicker(kit::ImagePickerSourceType source);
  // The photo library's picker, or null after reporting why there is none.
  std::unique_ptr<kit::ImagePickerController> makeLibraryPicker();
  void present(std::unique_ptr<kit::ImagePickerController> picker);
  void fail(const char* error);
  void returnTheImage(const kit::Image& image);
  void closeModalView();
  void resetViewSetting();

  kit::ViewController* parent_ = nullptr;
  bool isNeedDeepDismiss_ = false;
  bool allowsImageEditing_ = false;
  // The presenter owns the picker; this is the one shown last.
  kit::WeakPtr<kit::ImagePickerController> picker_;
  kit::ImagePickerInfo info_;
  kit::Image image_;
  kit::WeakPtrFactory<PXCameraManager> weakFactory_{this};  // Last member.
};
