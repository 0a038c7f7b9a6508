#pragma once

#include <string>

#include "identity/PXAntiFraudLookup.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "ui/base/PXBaseViewController.h"

// "电话防诈骗" in two screens, second the lookup of one number: it queries on
// appearing, flips its icon while the server polls, then shows the verdict
// with the report button (and the way back to the entry). The layout reads
// plain members (animationIconY, searchStatusLabelY, buttonMargin,
// bottomButtonMargin), which the steps change inside animations. Main
// thread only.
class PXAntiFraudStatusController : public PXBaseViewController {
 public:
  static constexpr double kRestAnimationIconY = -50;
  static constexpr double kRestSearchStatusLabelY = 12;
  static constexpr char kContinueTitle[] = "继续查询";
  static constexpr char kBackTitle[] = "再查一个";

  explicit PXAntiFraudStatusController(std::string phoneNumber);
  ~PXAntiFraudStatusController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void retryBtnClicked(void* sender) override;

  void markPhoneNumber();
  void searchAgain();
  void requestFraudQuery();
  // Every set redraws the views by the state table; other values change nothing.
  void setStatus(const std::string& status);

  const std::string& phoneNumber() const { return phoneNumber_; }
  const std::string& status() const { return status_; }
  double animationIconY() const { return animationIconY_; }
  double searchStatusLabelY() const { return searchStatusLabelY_; }
  double buttonMargin() const { return buttonMargin_; }
  double bottomButtonMargin() const { return bottomButtonMargin_; }
  bool isFlipping() const { return animationContinue_; }
  bool goBackFlag() const { return goBackFlag_; }
  PXAntiFraudLookup& lookup() { return lookup_; }
  kit::ImageView* animationIcon() const { return animationIcon_; }
  kit::Label* searchingStatusLabel() const { return searchingStatusLabel_; }
  kit::ImageView* statusIcon() const { return statusIcon_; }
  kit::Label* phoneNumberLabel() const { return phoneNumberLabel_; }
  kit::Label* phoneTypeLabel() const { return phoneTypeLabel_; }
  kit::Label* tagLabel() const { return tagLabel_; }
  kit::Button* topButton() const { return topButton_; }
  kit::Button* bottomButton() const { return bottomButton_; }
  kit::Label* tipLabel() const { return tipLabel_; }

 private:
  void buildViews();
  void layoutViews();
  void startRotationAnimation();
  void rotationAnimationStopped();
  void verdictArrived(const PXAntiFraudLookup::Verdict& verdict);
  void startFadeoutAnimation();
  void fadeoutAnimationStopped();
  void startFadeinAnimation();
  void checkReportButton();
  void markDone(bool reported, const std::string& tip);
  void lookupFailed(int code, const std::string& message);
  void showErrorPage(const char* picture, const std::string& text);
  void setTagText(const std::string& text);

  std::string phoneNumber_;
  PXAntiFraudLookup lookup_;
  std::string status_;
  std::string statusCache_;
  int animationStateCode_ = 0;
  double angle_ = 0.000001;
  bool animationContinue_ = false;
  bool goBackFlag_ = false;
  double animationIconY_ = kRestAnimationIconY;
  double searchStatusLabelY_ = kRestSearchStatusLabelY;
  double buttonMargin_ = 41;
  double bottomButtonMargin_ = 10;
  double tagLabelWidth_ = 0;

  kit::View* fraudView_ = nullptr;
  kit::ImageView* backgroundImage_ = nullptr;
  kit::ImageView* animationIcon_ = nullptr;
  kit::Label* searchingStatusLabel_ = nullptr;
  kit::ImageView* statusIcon_ = nullptr;
  kit::ImageView* liveIcon_ = nullptr;
  kit::Label* phoneNumberLabel_ = nullptr;
  kit::Label* phoneTypeLabel_ = nullptr;
  kit::Label* tagLabel_ = nullptr;
  kit::Button* topButton_ = nullptr;
  kit::Button* bottomButton_ = nullptr;
  kit::Label* tipLabel_ = nullptr;
  kit::OneShotTimer fadeDelay_;
  kit::OneShotTimer tipTimer_;
  kit::WeakPtrFactory<PXAntiFraudStatusController> weakFactory_{this};  // Last member.
};
