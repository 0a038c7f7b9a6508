#pragma once

#include <functional>
#include <string>

#include "identity/PXAntiFraudLookup.h"
#include "identity/PXAntiFraudStyle.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "ui/base/PXBaseViewController.h"

// The lookup and verdict of the two-screen fraud lookup, pushed by the
// number entry with the number. On appearing it sends one query and flips
// its icon until it disappears; the verdict fades in over the flip, and on
// it the user reports the number or withdraws the own report. Failures show
// the error page over the screen: its reload button looks the number up
// again, or, after an answer the lookup cannot use, goes back to the entry.
// The layout reads plain members (the margins below), which the steps change
// inside animations. Main thread only.
class PXAntiFraudStatusController : public PXBaseViewController {
 public:
  static constexpr int kDataFormatError = 6064;
  static constexpr char kContinueTitle[] = "继续查询";
  static constexpr double kRestAnimationIconY = -50;
  static constexpr double kRestSearchStatusLabelY = 12;

  PXAntiFraudStatusController();
  ~PXAntiFraudStatusController() override;

  const std::string& phoneNumber() const { return phoneNumber_; }
  void setPhoneNumber(std::string number) { phoneNumber_ = std::move(number); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void retryBtnClicked(void* sender) override;

  // The actions of the buttons.
  void markPhoneNumber();
  void searchAgain();

  // Every set of a known state redraws the views by the state table.
  void setStatus(const std::string& status);
  const std::string& status() const { return status_; }

  double animationIconY() const { return animationIconY_; }
  double searchStatusLabelY() const { return searchStatusLabelY_; }
  double buttonMargin() const { return buttonMargin_; }
  double bottomButtonMargin() const { return bottomButtonMargin_; }
  bool isFlipping() const { return animationContinue_; }
  // Half-turns of the flip started so far (each 0.5 s).
  int halfTurnsForTesting() const { return halfTurns_; }
  const std::string& statusIconName() const { return statusIconName_; }
  PXAntiFraudLookup& lookup() { return lookup_; }

  kit::ImageView* animationIcon() const { return animationIcon_; }
  kit::Label* searchingStatusLabel() const { return searchingStatusLabel_; }
  kit::ImageView* statusIcon() const { return verdict_.statusIcon; }
  kit::ImageView* liveIcon() const { return verdict_.liveIcon; }
  kit::Label* phoneNumberLabel() const { return verdict_.phoneNumberLabel; }
  kit::Label* phoneTypeLabel() const { return verdict_.phoneTypeLabel; }
  kit::Label* tagLabel() const { return verdict_.tagLabel; }
  kit::Label* tipLabel() const { return tipLabel_; }
  kit::Button* topButton() const { return topButton_; }
  kit::Button* bottomButton() const { return bottomButton_; }

 private:
  void buildViews();
  void layoutViews();
  void setReportLook(bool withdraw);

  void startRotationAnimation();
  void rotationAnimationStopped();
  void startFadeoutAnimation();
  void fadeoutAnimationStopped();
  void startFadeinAnimation();
  void requestFraudQuery();

  void verdictArrived(const PXAntiFraudLookup::Verdict& verdict);
  void lookupFailed(int code, const std::string& message);
  void markDone(bool reported, const std::string& tip);
  void showTip(const std::string& text);
  void showDataError();
  void showServerError();
  void showDataFormaterError();
  // The error page over the screen with `picture` and `text`, its background shown.
  void showErrorPage(const char* picture, const std::string& text);

  // Runs `step` at the end of an animation, unless the screen is gone by then.
  void animate(double duration, const std::function<void()>& changes, void (PXAntiFraudStatusController::*step)());

  std::string phoneNumber_;
  PXAntiFraudLookup lookup_;
  std::string status_;
  std::string statusCache_;  // empty until a first verdict
  int animationStateCode_ = 0;
  double angle_ = 0.000001;
  bool animationContinue_ = false;
  int halfTurns_ = 0;
  bool goBackFlag_ = false;

  double backgroundImageWidth_ = 0;
  double backgroundImageHeight_ = 0;
  double animationIconY_ = kRestAnimationIconY;
  double searchStatusLabelY_ = kRestSearchStatusLabelY;
  double tagLabelWidth_ = 0;
  double buttonMargin_ = 41;
  double bottomButtonMargin_ = 10;

  std::string animationIconName_;
  std::string statusIconName_;
  std::string liveIconName_;
  kit::View* resultView_ = nullptr;
  kit::ImageView* backgroundImage_ = nullptr;
  kit::ImageView* animationIcon_ = nullptr;
  kit::Label* searchingStatusLabel_ = nullptr;
  PXAntiFraudStyle::VerdictViews verdict_{};
  kit::Button* topButton_ = nullptr;
  kit::Button* bottomButton_ = nullptr;
  kit::Label* tipLabel_ = nullptr;
  kit::WeakPtrFactory<PXAntiFraudStatusController> weakFactory_{this};  // Last member.
};
