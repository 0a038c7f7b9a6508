#pragma once

#include <memory>
#include <string>

#include "identity/PXAntiFraudLookup.h"
#include "identity/PXAntiFraudStyle.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/TextField.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/share/PXVehicleShare.h"

// "电话防诈骗": the user types a phone number and the server says whether it is
// known for fraud. One view changes its look between number entry, searching
// (a flipping icon while the lookup polls) and one of three verdicts; on a
// verdict the user reports the number or withdraws the own report. The base
// content view is hidden and only carries the network error page. The layout
// reads a few plain members (the margins below), which the steps change
// inside animations. Main thread only.
class PXAntiFraudController : public PXBaseViewController {
 public:
  static constexpr char kTitle[] = "电话防诈骗";
  static constexpr char kAllowedCharacters[] = "0123456789+*#";
  static constexpr size_t kMaxLength = 20;
  static constexpr char kPlaceholder[] = "请输入要查询的电话号码";
  static constexpr char kSearchTitle[] = "查询";
  // Said when the box refuses what was typed.
  static constexpr char kOnlyDigitsText[] = "号码只能由数字和+*#组成";
  static constexpr char kTooLongText[] = "号码最多20位";
  static constexpr char kSearchingText[] = "正在查询，请稍候…";
  static constexpr char kSearchAgainTitle[] = "再查一个";
  static constexpr char kReportTitle[] = "举报该号码";
  static constexpr char kWithdrawTitle[] = "取消举报";
  static constexpr double kRestMainIconMargin = 140;
  static constexpr double kRestAnimationIconY = -50;
  // Room above the keyboard the entry needs before it moves up.
  static constexpr double kEntryRoom = 421;

  PXAntiFraudController();
  ~PXAntiFraudController() override;

  static PXVehicleShare::Texts shareTexts();
  // Keeps only the characters a phone number may hold.
  static std::string clearNumberString(const std::string& text);

  void registerNotifications() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void touchesBegan(const kit::Touch& touch) override;
  void retryBtnClicked(void* sender) override;
  void rightBarButtonItemPressed(kit::Control& sender) override;

  // The actions of the controls.
  void beginSearch();
  void markPhoneNumber();
  void searchAgain();
  void checkSearchButton();

  // Every set redraws the views by the state table, then the report button.
  void setStatus(const std::string& status);
  const std::string& status() const { return status_; }

  double mainIconMargin() const { return mainIconMargin_; }
  double animationIconY() const { return animationIconY_; }
  double tagLabelWidth() const { return tagLabelWidth_; }
  double topButtonMargin() const { return topButtonMargin_; }
  const std::string& statusIconName() const { return statusIconName_; }
  const std::string& animationIconName() const { return animationIconName_; }
  const std::string& liveIconName() const { return liveIconName_; }
  // Half-turns of the flip started so far (each 0.5 s).
  int halfTurnsForTesting() const { return halfTurns_; }
  bool isFlipping() const { return halfTurnRunning_; }

  PXAntiFraudLookup& lookup() { return lookup_; }
  kit::WeakPtr<PXAntiFraudController> weakPtrForTesting() { return weakFactory_.weakPtr(); }
  PXVehicleShare& share() { return share_; }
  kit::View* fraudView() const { return fraudView_; }
  kit::ImageView* mainIcon() const { return mainIcon_; }
  kit::TextField* searchBox() const { return searchBox_; }
  kit::Button* searchButton() const { return searchButton_; }
  kit::ImageView* animationIcon() const { return animationIcon_; }
  kit::Label* searchingStatusLabel() const { return searchingStatusLabel_; }
  kit::ImageView* statusIcon() const { return verdict_.statusIcon; }
  kit::ImageView* liveIcon() const { return verdict_.liveIcon; }
  kit::Label* phoneNumberLabel() const { return verdict_.phoneNumberLabel; }
  kit::Label* phoneTypeLabel() const { return verdict_.phoneTypeLabel; }
  kit::Label* tagLabel() const { return verdict_.tagLabel; }
  kit::Button* topButton() const { return topButton_; }
  kit::Button* bottomButton() const { return bottomButton_; }
  kit::Label* tipLabel() const { return tipLabel_; }

 private:
  void buildViews();
  void layoutFraudViews();

  void fadeoutSearchBox();
  void fadeoutSearchBoxStopped();
  void fadeinSearchBox();
  void startRotationAnimation();
  void continueRotationAnimation();
  void rotationAnimationStopped();
  void stopRotationAnimation();
  void fadeoutRotation();
  void fadeoutRotationStopped();
  void fadeinResult();
  void fadeoutResult();
  void fadeoutResultStopped();
  void checkBottomButton();
  void requestFraudQuery();

  void verdictArrived(const PXAntiFraudLookup::Verdict& verdict);
  void lookupFailed(int code, const std::string& message);
  void markDone(bool reported, const std::string& tip);
  void showTip(const std::string& text);
  void showServerError(const std::string& message);
  void showNetworkError();
  void keyboardWillShow(const kit::Notification& notification);
  void keyboardWillHide();

  // Runs `step` of this screen at the end of an animation, unless the screen is gone by then.
  void animate(double duration, const std::function<void()>& changes, void (PXAntiFraudController::*step)());

  PXAntiFraudLookup lookup_;
  PXVehicleShare share_;
  std::string status_;
  std::string statusCache_;  // empty until a first verdict
  int animationStateCode_ = 0;
  double angle_ = 0.000001;
  bool animationContinue_ = false;
  bool halfTurnRunning_ = false;
  int halfTurns_ = 0;
  bool searchFlag_ = false;
  bool goBackFlag_ = false;

  double backgroundImageWidth_ = 0;
  double backgroundImageHeight_ = 0;
  double mainIconMargin_ = kRestMainIconMargin;
  double animationIconY_ = kRestAnimationIconY;
  double tagLabelWidth_ = 0;
  double topButtonMargin_ = 10;

  std::string statusIconName_;
  std::string animationIconName_;
  std::string liveIconName_;
  kit::View* fraudView_ = nullptr;
  kit::ImageView* backgroundImage_ = nullptr;
  kit::ImageView* mainIcon_ = nullptr;
  kit::TextField* searchBox_ = nullptr;
  kit::Button* searchButton_ = nullptr;
  kit::ImageView* animationIcon_ = nullptr;
  kit::Label* searchingStatusLabel_ = nullptr;
  PXAntiFraudStyle::VerdictViews verdict_{};
  kit::Button* topButton_ = nullptr;
  kit::Button* bottomButton_ = nullptr;
  kit::Label* tipLabel_ = nullptr;
  kit::WeakPtrFactory<PXAntiFraudController> weakFactory_{this};  // Last member.
};
