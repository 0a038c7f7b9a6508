#pragma once

#include <string>
#include <vector>

#include "kit/base/NotificationCenter.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/TextField.h"
#include "ui/base/PXBaseViewController.h"

// The number entry of the two-screen fraud lookup: the user types a phone
// number and the search button pushes the lookup screen
// (PXAntiFraudStatusController) with it. The box is empty each time the
// screen appears. The layout reads the plain member topMargin, which the
// keyboard notices change inside animations. Nothing in the application
// opens this screen. Main thread only.
class PXAntiFraudSearchController : public PXBaseViewController {
 public:
  static constexpr double kRestTopMargin = 140;

  PXAntiFraudSearchController();
  ~PXAntiFraudSearchController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void touchesBegan(const kit::Touch& touch) override;

  // The actions of the controls.
  void beginSearch();

  double topMargin() const { return topMargin_; }
  kit::ImageView* entryIcon() const { return entryIcon_; }
  kit::TextField* phoneNumberBox() const { return phoneNumberBox_; }
  kit::Button* searchButton() const { return searchButton_; }

 private:
  void layoutEntry();
  void checkSearchButton();
  void keyboardWillShow(const kit::Notification& notification);
  void keyboardWillHide();

  double backgroundImageWidth_ = 0;
  double backgroundImageHeight_ = 0;
  double topMargin_ = kRestTopMargin;
  std::vector<kit::ObserverToken> keyboardObservers_;
  kit::View* entryView_ = nullptr;
  kit::ImageView* backgroundImage_ = nullptr;
  kit::ImageView* entryIcon_ = nullptr;
  kit::TextField* phoneNumberBox_ = nullptr;
  kit::Button* searchButton_ = nullptr;
  kit::WeakPtrFactory<PXAntiFraudSearchController> weakFactory_{this};  // Last member.
};
