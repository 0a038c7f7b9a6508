#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/model/PXCriminalItem.h"
#include "core/net/PXGenericRequest.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/AlertView.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/ScrollView.h"
#include "kit/gui/TextField.h"
#include "reports/PXPhotoItem.h"
#include "reports/PXReportMyPhotoViewDelegate.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/base/PXBaseViewController.h"

// "提供线索": the signed-in user's clue about one wanted person: name, phone,
// a description with the places the user was at, and up to four photographs
// from the album picker. "提交" sends it as one POST (multipart with photos);
// an accepted clue is announced with "SUBMIT_CLUES_SUCCESS" and the form
// closes once its "提交成功" overlay has gone. Main thread only.
class PXReportSupportClueViewController : public PXBaseViewController,
                                          public PXReportMyPhotoViewDelegate,
                                          public PXMaskAlertViewDelegate,
                                          public PXRequestDelegate {
 public:
  static constexpr char kTitle[] = "提供线索";
  static constexpr char kPresetText[] = "我发现该嫌疑人行踪";
  static constexpr char kPlacePrompt[] = "在哪发现？";
  static constexpr char kNameEmpty[] = "真实姓名不能为空";
  static constexpr char kPhoneInvalid[] = "电话号码不正确";
  static constexpr size_t kPhoneLength = 11;
  static constexpr char kPhoneDigitsOnly[] = "手机号只能输入数字";
  static constexpr char kPhoneTooLong[] = "手机号为11位数字";
  static constexpr char kNoPlaceText[] = "暂时不知道您所在的位置";
  static constexpr char kIncomplete[] = "您的证据还不全，确定要提交吗？";
  static constexpr char kLeaveQuestion[] = "确定放弃提供线索吗？";
  static constexpr char kSending[] = "提交中";
  static constexpr char kSent[] = "提交成功";
  // A chosen photo that cannot be read or encoded.
  static constexpr char kPhotoUnusable[] = "有照片无法使用，已移除";
  static constexpr int kBackAlertTag = 101;
  static constexpr int kSubmitAlertTag = 102;
  static constexpr int kPictureTagBase = 100;
  static constexpr double kHudSeconds = 1.5;

  explicit PXReportSupportClueViewController(PXCriminalItem dataModel);
  ~PXReportSupportClueViewController() override;

  void registerNotifications() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void handleMemoryWarning() override;
  void backBarButtonItemPressed(kit::Control& sender) override;
  // "提交".
  void rightBarButtonItemPressed(kit::Control& sender) override;

  void photoButtonClicked();
  void pictureButtonClicked(int tag);
  void locationButtonClicked();
  void submitCluesToServer();

  // PXReportMyPhotoViewDelegate:
  void didSelectAssets(const std::vector<std::shared_ptr<PXPhotoItem>>& items) override;
  // PXMaskAlertViewDelegate:
  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) override;
  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;

  // The request path of a wanted person's clue, its id one escaped path segment.
  static std::string reportPath(const std::string& itemId);

  const PXCriminalItem& dataModel() const { return dataModel_; }
  const std::vector<std::shared_ptr<PXPhotoItem>>& selectPhotosArray() const { return selectPhotosArray_; }
  double rowHeight() const { return rowHeight_; }
  double keyBoardOriginY() const { return keyBoardOriginY_; }
  bool modifySuccess() const { return modifySuccess_; }
  kit::Button* rightButton() const { return rightButton_; }
  kit::ScrollView* scrollView() const { return scrollView_; }
  kit::TextField* userNameTextField() const { return userNameTextField_; }
  kit::TextField* phoneTextField() const { return phoneTextField_; }
  kit::TextView* descTextView() const { return descTextView_; }
  kit::Label* descPlaceHolderLabel() const { return descPlaceHolderLabel_; }
  kit::View* pictureView() const { return pictureView_; }
  kit::Button* pictureButton(int index) const { return pictureButtons_[index]; }
  kit::View* locationView() const { return locationView_; }
  kit::Button* locationButton() const { return locationButton_; }
  kit::ImageView* locationImageView() const { return locationImageView_; }
  kit::Label* locationLabel() const { return locationLabel_; }
  kit::Button* photoButton() const { return photoButton_; }
  PXMaskAlertView* viewBackAlertView() const { return viewBackAlertView_.get(); }
  PXMaskAlertView* confirmSubmitAlertView() const { return confirmSubmitAlertView_.get(); }

 private:
  void buildForm();
  void textFieldDidChange();
  void setSubmitEnabled(bool enabled);
  // The name and phone checks of a press, each fault told by an alert; false on the first.
  bool checkNameAndPhone();
  void greySubmitTapped();
  void refreshPictureButtons();
  bool isTouched() const;
  void keyboardWillShow(const kit::Notification& notification);
  void keyboardWillHide(const kit::Notification& notification);
  void changeScrollViewContentOffset();
  // Scrolls so that the picture row's bottom rests 10 points above the place bar when the keyboard hides it.
  void scrollPicturesAboveKeyboard();
  void moveLocationView(double top, const kit::Notification& notification);
  double pictureRowBottom() const;
  void showAnswer(const std::string& text);
  void hudWasHidden();

  PXCriminalItem dataModel_;
  std::vector<std::shared_ptr<PXPhotoItem>> selectPhotosArray_;
  long long selectPictureButtonIndex_ = 0;
  double keyBoardOriginY_ = 0;
  double rowHeight_ = 40;
  bool isEverShowTopView_ = false;
  bool modifySuccess_ = false;
  bool checkingNameAndPhone_ = false;
  std::unique_ptr<PXGenericRequest> request_;
  kit::WeakPtr<PXMaskAlertView> viewBackAlertView_;
  kit::WeakPtr<PXMaskAlertView> confirmSubmitAlertView_;
  kit::ObserverToken textChangeObservation_;

  kit::Button* rightButton_ = nullptr;
  kit::Control* rightItemControl_ = nullptr;
  kit::ScrollView* scrollView_ = nullptr;
  kit::TextField* userNameTextField_ = nullptr;
  kit::TextField* phoneTextField_ = nullptr;
  kit::TextView* descTextView_ = nullptr;
  kit::Label* descPlaceHolderLabel_ = nullptr;
  kit::View* pictureView_ = nullptr;
  kit::Button* pictureButtons_[4] = {};
  kit::View* locationView_ = nullptr;
  kit::Button* locationButton_ = nullptr;
  kit::ImageView* locationImageView_ = nullptr;
  kit::Label* locationLabel_ = nullptr;
  kit::Button* photoButton_ = nullptr;
  kit::WeakPtrFactory<PXReportSupportClueViewController> weakFactory_{this};  // Last member.
};
