#pragma once

#include <memory>
#include <string>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Image.h"
#include "kit/gui/NavigationController.h"

namespace kit {

enum class ImagePickerSourceType { kPhotoLibrary = 0, kCamera = 1, kSavedPhotosAlbum = 2 };
enum class ImagePickerCameraDevice { kRear = 0, kFront = 1 };

// What a picker hands back with a picture (the platform's result dictionary).
struct ImagePickerInfo {
  static constexpr char kMediaTypeImage[] = "public.image";

  std::string mediaType = kMediaTypeImage;
  Image originalImage;
  // Only when the picker allowed editing: the picture as the user framed it.
  Image editedImage;
  // The library address of a chosen picture; empty for the camera.
  std::string referenceURL;
};

class ImagePickerController;

// What a picker tells its delegate. All optional.
class ImagePickerControllerDelegate {
 public:
  virtual void imagePickerDidFinishPicking(ImagePickerController& /*picker*/, const ImagePickerInfo& /*info*/) {}
  virtual void imagePickerDidCancel(ImagePickerController& /*picker*/) {}
  // The picker cannot go on: its source failed (a camera that does not start).
  virtual void imagePickerDidFail(ImagePickerController& /*picker*/, const std::string& /*reason*/) {}
  // Each page of the picker, as it is about to show.
  virtual void imagePickerWillShowViewController(ImagePickerController& /*picker*/, ViewController& /*page*/,
                                                 bool /*animated*/) {}

 protected:
  ~ImagePickerControllerDelegate() = default;
};

// The system's picture picker: a stack of pages that a parent presents. Its
// pages come from the installed ImagePickerService when it loads (set the
// source and the options first). The pages report the outcome through
// finishPicking() or cancel(); the delegate (weak) decides what happens next,
// usually dismissing the picker. Main thread only.
//
//   auto picker = kit::ViewController::create<kit::ImagePickerController>();
//   picker->setSourceType(kit::ImagePickerSourceType::kCamera);
//   picker->delegate = weakFactory_.weakPtr();
//   parent->presentViewController(std::move(picker), true);
class ImagePickerController : public NavigationController {
 public:
  ImagePickerController();
  ~ImagePickerController() override;

  static bool isSourceTypeAvailable(ImagePickerSourceType type);

  ImagePickerSourceType sourceType() const { return sourceType_; }
  void setSourceType(ImagePickerSourceType type) { sourceType_ = type; }
  bool allowsEditing() const { return allowsEditing_; }
  void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
  ImagePickerCameraDevice cameraDevice() const { return cameraDevice_; }
  void setCameraDevice(ImagePickerCameraDevice device) { cameraDevice_ = device; }
  bool showsCameraControls() const { return showsCameraControls_; }
  void setShowsCameraControls(bool shows) { showsCameraControls_ = shows; }
  // The longest side its owner uses a picture at (0: any). A chosen photo is
  // then read reduced where the library can, its shorter side kept at least
  // this long, so a photo of tens of megapixels comes at about that size.
  int pictureSide() const { return pictureSide_; }
  void setPictureSide(int side) { pictureSide_ = side; }

  WeakPtr<ImagePickerControllerDelegate> delegate;

  // The pages' outcomes: a picture (with editing, its centre square becomes
  // the edited picture when the page did not frame one), a cancel, or a
  // source that failed.
  void finishPicking(ImagePickerInfo info);
  void cancel();
  void fail(const std::string& reason);

  WeakPtr<ImagePickerController> weakPtr() { return weakFactory_.weakPtr(); }

  void loadView() override;

 protected:
  void willShowViewController(ViewController& controller, bool animated) override;

 private:
  ImagePickerSourceType sourceType_ = ImagePickerSourceType::kPhotoLibrary;
  bool allowsEditing_ = false;
  ImagePickerCameraDevice cameraDevice_ = ImagePickerCameraDevice::kRear;
  bool showsCameraControls_ = true;
  int pictureSide_ = 0;
  WeakPtrFactory<ImagePickerController> weakFactory_{this};  // Last member.
};

// Where pickers get their pages, one per AppContext: app/ installs the
// platform's (kit/linux), tests a fake; when nothing was installed no source
// is available and pickers stay empty. Main thread only.
class ImagePickerService {
 public:
  virtual ~ImagePickerService();

  static ImagePickerService& current();
  // Makes `service` the current context's service. Install before anything
  // asks for it; an existing service is kept and `service` dropped.
  static ImagePickerService& install(std::unique_ptr<ImagePickerService> service);

  virtual bool isSourceTypeAvailable(ImagePickerSourceType type) const = 0;
  // The first page of `picker`, for its source and options; asked once, as
  // the picker loads. Null leaves the picker empty.
  virtual std::unique_ptr<ViewController> makeRootPage(ImagePickerController& picker) = 0;
};

}  // namespace kit
