#pragma once

#include <memory>
#include <string>
#include <utility>

#include "core/kit/PXImageUploadData.h"
#include "core/net/PXGenericRequest.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "ui/camera/PXCameraManager.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/views/PXTipsCardView.h"

// "身份证", the photograph step of the user's own verification: a picture of
// the user holding the front of the identity card, from the camera or the
// album, goes up with the name and the number for a manual review. An example
// card opens by itself the first time the screen shows. Success leaves the
// stack at the identity check (or the root) with the confirmation on top.
// Main thread only.
class PXMyIDUploadFacePicViewController : public PXBaseViewController,
                                          public PXCameraManagerDelegate,
                                          public PXRequestDelegate {
 public:
  static constexpr char kTitle[] = "身份证";
  static constexpr char kHint[] = "*请手持身份证，确保身份证的姓名、身份证号码清晰可辨认";
  static constexpr char kNoPhoto[] = "请先上传正面照";
  // Said when the chosen photo cannot be encoded: nothing is sent.
  static constexpr char kUnusablePhoto[] = "这张照片无法上传，请重新拍摄或选择";
  // Said when the chosen photo comes as no picture (it could not be read):
  // the screen stays as it was.
  static constexpr char kUnreadablePhoto[] = "照片无法读取，请换一张";
  static constexpr char kTakePhoto[] = "拍照";
  static constexpr char kFromAlbum[] = "从相册中选取";
  static constexpr kit::Size kPreviewSize{150, 190};

  // The number may hold blanks; they are removed.
  PXMyIDUploadFacePicViewController(std::string name, const std::string& idNumber);
  ~PXMyIDUploadFacePicViewController() override;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  void uploadImageButtonClicked();
  void tipsButtonClicked();
  void confirmButtonClicked();

  // PXCameraManagerDelegate:
  void returnImage(const kit::Image& image) override;
  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;

  // The picture redrawn at its own size, or with its longer side brought to 960.
  static kit::Size faceImageSize(kit::Size size);

  const std::string& userName() const { return userName_; }
  const std::string& userIDNumber() const { return userIDNumber_; }
  const kit::Image& faceImage() const { return faceImage_; }
  PXCameraManager* cameraManager() const { return cameraManager_.get(); }
  kit::Button* uploadImageButton() const { return uploadImageButton_; }
  kit::Button* tipsButton() const { return tipsButton_; }
  kit::Button* confirmButton() const { return confirmButton_; }
  kit::ImageView* signImageView() const { return signImageView_; }
  PXTipsCardView* tipsShadowView() const { return tipsShadowView_.get(); }
  void setEncoderForTesting(PXImageUploadData::Encoder encoder) { encoder_ = std::move(encoder); }

 private:
  void buildTipsCard();

  std::string userName_;
  std::string userIDNumber_;
  kit::Image faceImage_;
  std::unique_ptr<PXCameraManager> cameraManager_;
  std::unique_ptr<PXGenericRequest> request_;
  PXImageUploadData::Encoder encoder_ = PXImageUploadData::Encoder::standard();
  bool isEverShowAnimation_ = false;

  kit::Button* uploadImageButton_ = nullptr;
  kit::Button* tipsButton_ = nullptr;
  kit::Button* confirmButton_ = nullptr;
  kit::ImageView* signImageView_ = nullptr;
  kit::WeakPtr<PXTipsCardView> tipsShadowView_;
  kit::WeakPtrFactory<PXMyIDUploadFacePicViewController> weakFactory_{this};  // Last member.
};
