#pragma once

#include <memory>
#include <string>

#include "core/messages/PXMessageScreen.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Layer.h"
#include "kit/services/MessageComposeViewController.h"
#include "reports/PXAlarmEvidence.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/alerts/PXMaskAlertViewDelegate.h"
#include "ui/base/PXBaseViewController.h"

// "快速报警": one tap composes a text message to the police alarm number from
// the stored template; once it is sent (or sending failed) the alarm request
// goes to the server and the surroundings are recorded as voice evidence, up
// to six 10-second segments, each uploaded as it ends; a segment whose
// microphone another recording holds starts once it is free. Opened from home it
// also leads to the wanted-persons list. The alarm request (from the press of
// "发送") and the uploads belong to PXAlarmEvidence, so the screen going,
// even while the composer is up, loses none of them. While
// a segment records, message routing holds incoming messages back
// (isRecording). Main thread only.
class PXAlarmViewController : public PXBaseViewController,
                              public PXMessageScreen,
                              public PXMaskAlertViewDelegate,
                              public PXAlarmEvidenceDelegate,
                              public kit::MessageComposeViewControllerDelegate {
 public:
  static constexpr char kTitle[] = "快速报警";
  static constexpr char kRecordTitle[] = "快速报警录音";
  static constexpr char kFirstHintKey[] = "FirstAlarmHint";
  static constexpr char kFirstHintMessage[] =
      "报警内容将以短信形式第一时间发送到警务中心，请确保内容的真实性。本短信的费用由运营商收取";
  static constexpr char kGiveUpTitle[] = "放弃";
  static constexpr char kContinueTitle[] = "继续";
  static constexpr char kNoticeText[] =
      "您的报警内容将第一时间通知警务中心\n虚假报警将承担法律责任";
  static constexpr char kHintText[] = "点击快速报警";
  static constexpr char kBannerTitle[] = "帮忙寻找线索，早日抓住坏人";
  static constexpr char kCannotSendText[] = "无法发送短信";
  static constexpr char kSendFailedText[] = "短信发送失败，开始录音取证";
  static constexpr char kSuccessText[] = "报警成功";
  static constexpr char kStartRecordText[] = "开始录音取证";
  static constexpr char kRecordingText[] = "正在录音...";
  static constexpr char kFinishRecordTitle[] = "完成录音";
  static constexpr char kUploadDoneText[] = "录音上传完成";
  static constexpr char kUploadFailedText[] = "录音上传失败";
  // Refused for the raiser's lost sign-in: the recording is kept and goes at
  // their next sign-in.
  static constexpr char kUploadKeptForSignInText[] = "录音已保存，重新登录后自动上传";
  // When nothing can record (no microphone) the page comes back at once; these
  // say why, and after a sent message that the alarm went out. A microphone
  // another recording holds is waited for while the cycle's time lasts; held
  // all along, the page comes back at the cycle's end with kNoRecordingText.
  static constexpr char kSentButNoRecordingText[] = "报警短信已发送，但无法录音取证";
  static constexpr char kNoRecordingText[] = "无法录音取证";
  // A message the phone has not sent out yet does not hold the alarm back:
  // the alarm goes on as after a failed message, and the message's fate is
  // told when it is known.
  static constexpr char kStillSendingText[] = "短信正在发送，开始录音取证";
  static constexpr char kLateSentText[] = "报警短信已发送";
  static constexpr char kLateFailedText[] = "报警短信发送失败";
  static constexpr int kSegmentCount = 6;

  PXAlarmViewController();
  ~PXAlarmViewController() override;

  bool isFromHomePage() const { return isFromHomePage_; }
  // Before the view loads: true adds the banner to the wanted-persons list.
  void setIsFromHomePage(bool fromHome) { isFromHomePage_ = fromHome; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void didReceiveMemoryWarning() override;
  void registerNotifications() override;
  void backBarButtonItemPressed(kit::Control& sender) override;

  void alarmButtonClicked();
  void sendAlarmMessage();
  void reportButtonClicked();
  void recordFinishButtonClicked();

  // PXMessageScreen: true while a segment of evidence really records.
  bool isRecording() const override { return isRecording_; }

  // PXMaskAlertViewDelegate:
  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) override;
  // kit::MessageComposeViewControllerDelegate:
  void messageComposeViewControllerDidFinish(kit::MessageComposeViewController& controller,
                                             kit::MessageComposeResult result) override;
  // PXAlarmEvidenceDelegate:
  void alarmEvidenceMeterUpdate(double level) override;
  UploadReport alarmEvidenceSegmentFinished() override;
  void alarmEvidenceUploadFinished(UploadReport report, UploadOutcome outcome) override;

  // The page with the alarm button; null while it is off the screen.
  kit::View* alarmView() const {
    return alarmView_ && alarmView_->superview() ? alarmView_ : nullptr;
  }
  kit::Point alarmCenter() const { return center_; }
  double originY() const { return originY_; }
  kit::Button* alarmButton() const { return alarmButton_; }
  kit::View* indicatorView() const { return indicatorView_; }
  kit::Button* reportButton() const { return reportButton_; }
  kit::View* alarmSuccessView() const { return alarmSuccessView_; }
  kit::View* recordView() const { return recordView_; }
  kit::Label* recordLabel() const { return recordLabel_; }
  kit::ShapeLayer* recordExpandLayer() const { return recordExpandLayer_; }
  kit::Button* recordFinishButton() const { return recordFinishButton_; }
  kit::MessageComposeViewController* messageController() const { return messageController_; }
  PXProgressOverlay* progressHud() const { return progressHud_; }
  const std::string& alarmMessage() const { return alarmMessage_; }
  int recordTime() const { return recordTime_; }
  bool finishRecord() const { return finishRecord_; }
  kit::WeakPtr<PXAlarmViewController> weakPtrForTesting() { return weakFactory_.weakPtr(); }

 private:
  void addExpandCircle();
  void addIndicatorViews();
  void createFirstHintView();
  void createAlarmSuccessView();
  // The alarm without a sent message: `toast`, and the recording 1.5 s later.
  void raiseWithoutSentMessage(const char* toast);
  void createRecordView();
  void updateRecordTimeLeft(int secondsLeft);
  void startRecord();
  void stopRecord();
  void applicationWillResignActive();
  // Ends the recording cycle as "完成录音" does: no segment starts after the running one.
  void finishRecording();
  void showLoading();
  void hideLoading();
  // Takes the page off the screen / puts it back with the title "快速报警",
  // dropping the success and recording views.
  void takeAlarmViewOff();
  void restoreAlarmView();
  void setScreenTitle(const std::string& title);
  // While the screen or its message sheet is open the location runs, so
  // that the alarm names a fresh fix.
  void keepLocating();
  // Whether this screen is the top of its navigation stack (or in none).
  bool isOnTop() const;
  // No longer what the person sees: the location and the alarm's hold go.
  void leaveHeld();
  // Stops what the screen recorded or ordered for its recording; the segment
  // that runs is still uploaded, telling this screen nothing.
  void abandonRecording();

  bool isFromHomePage_ = false;
  bool isRecording_ = false;
  kit::View* alarmView_ = nullptr;
  // The page while it is off the screen.
  std::unique_ptr<kit::View> keptAlarmView_;
  kit::Point center_;
  double originY_ = 0;
  kit::Button* alarmButton_ = nullptr;
  kit::View* indicatorView_ = nullptr;
  kit::Button* reportButton_ = nullptr;
  kit::WeakPtr<PXMaskAlertView> firstHintAlertView_;
  PXProgressOverlay* progressHud_ = nullptr;
  kit::View* alarmSuccessView_ = nullptr;
  kit::View* recordView_ = nullptr;
  kit::Label* recordLabel_ = nullptr;
  kit::ShapeLayer* recordExpandLayer_ = nullptr;
  kit::Button* recordFinishButton_ = nullptr;
  kit::MessageComposeViewController* messageController_ = nullptr;
  std::string alarmMessage_;
  int recordTime_ = 0;
  bool finishRecord_ = false;
  // Until then a segment whose microphone is busy tries again.
  kit::TimeTicks cycleEnd_;
  // The steps back and "完成录音" cancel: the second ripple, the way to the
  // recording view, the 10-second stop and the countdown.
  kit::DelayedPerforms delayedPerforms_;
  // The end of the test recording; not cancelled by back, so that it never
  // runs on.
  kit::OneShotTimer testRecordingStop_;
  std::shared_ptr<void> locating_;
  // Held while this screen or its sheet is what the person sees (PXAlarmGate):
  // from its appearance until it is covered by another screen or gone, or
  // its sheet goes while another screen covers it.
  std::shared_ptr<void> alarmOpen_;
  kit::WeakPtrFactory<PXAlarmViewController> weakFactory_{this};  // Last member.
};
