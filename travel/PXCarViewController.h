#pragma once

#include <memory>

#include "core/move/PXUploadManager.h"
#include "kit/base/NotificationCenter.h"
#include "travel/PXMoveBaseViewController.h"
#include "travel/PXRecordingView.h"

// The screen of a protected night car ride (trip type 2): the trip screen
// with the ride's texts, expecting the driving route's time × 1.2 plus two
// minutes, and, while the ride runs, a note panel above the footer where the
// user leaves the plate number or the driver's details for the guardians as
// a typed text or a held-down voice recording. The panel and the buttons
// rise with the keyboard.
class PXCarViewController : public PXMoveBaseViewController {
 public:
  static constexpr char kTitle[] = "搭夜车";
  static constexpr char kStartTitle[] = "开启搭夜车保护模式";
  static constexpr char kQuitTitle[] = "退出模式";
  static constexpr char kChangeText[] = "您将开启搭夜车模式, 是否确认退出走夜路?";
  static constexpr char kPressTitle[] = "按住录音";
  static constexpr char kPressHint[] = "(车牌号/司机信息等)";
  static constexpr char kReleaseTitle[] = "松开结束录音";
  static constexpr char kPlaceholder[] = "记下车牌号/司机信息等";
  static constexpr char kTextUploadedText[] = "文本上传完成";
  static constexpr char kTextFailedText[] = "文本上传失败";
  static constexpr char kRecorderBusyText[] = "正在为守护人录音，请稍后再按";
  static constexpr int kCarType = 2;
  static constexpr double kDrivingFactor = 1.2;
  static constexpr double kNotePanelHeight = 74;
  // A press shorter than this is no recording.
  static constexpr double kMinimumPress = 1;

  PXCarViewController();
  ~PXCarViewController() override;

  kit::View* imContainer() const { return imContainer_; }
  kit::View* imGroupView() const { return imGroupView_; }
  kit::Button* press4RecordBtn() const { return press4RecordBtn_; }
  kit::TextField* textField() const { return textField_; }
  kit::Button* alt2KeyboardBtn() const { return alt2KeyboardBtn_; }
  kit::Button* alt2VoiceBtn() const { return alt2VoiceBtn_; }
  kit::Button* sendTextBtn() const { return sendTextBtn_; }
  PXRecordingView* recordingView() const { return recordingView_; }
  PXUploadManager* uploadManager() const { return uploadManager_.get(); }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void layoutMovingViews(bool animated) override;
  void chooseDidComplete(const PXUserBaiduLocInfo& destination, const PXUserBaiduLocInfo& startPosition) override;
  // kit::MapRouteSearchDelegate:
  void onGetDrivingRouteResult(kit::MapRouteSearch& searcher, const kit::MapRouteResult& result,
                               int errorCode) override;
  void applicationWillResignActive() override;
  void viewWillDisappear(bool animated) override;
  void handleMemoryWarning() override;

  void imTextChange();
  void uploadText();
  void dismissKeyboard();
  void altInputMode(kit::Control* sender);
  void pressDownInside();
  void pressDragOutside();
  void pressUpInside();
  // Ends the held note without upload; the requests it was to answer go to
  // the guardian's own prompt.
  void cancelHeldNote();
  void keyboardDidShow(const kit::Notification& notification);
  void keyboardDidHide(const kit::Notification& notification);

 protected:
  void registerNotifications() override;
  void buildOwnViews() override;

 private:
  void placeRestingViews();
  // The three buttons `rise` points above their resting places.
  void placeButtons(double rise);

  kit::View* imContainer_ = nullptr;
  kit::View* imGroupView_ = nullptr;
  kit::Button* press4RecordBtn_ = nullptr;
  kit::TextField* textField_ = nullptr;
  kit::Button* alt2KeyboardBtn_ = nullptr;
  kit::Button* alt2VoiceBtn_ = nullptr;
  kit::Button* sendTextBtn_ = nullptr;
  PXRecordingView* recordingView_ = nullptr;
  double startRecordingTime_ = 0;
  std::unique_ptr<PXUploadManager> uploadManager_;
  // Kept here while not attached to the content view.
  std::unique_ptr<kit::GestureRecognizer> dismissKeyBoardRecognizer_;
  kit::GestureRecognizer* attachedRecognizer_ = nullptr;
  bool raisedByKeyboard_ = false;
};
