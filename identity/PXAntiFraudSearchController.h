#pragma once

#include <string>

#include "kit/base/NotificationCenter.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/TextField.h"
#include "ui/base/PXBaseViewController.h"

// "电话防诈骗" in two screens, first the number entry: the same input rules as
// the one-screen lookup; "查询" pushes the lookup screen with the number, and
// coming back shows an empty box. The layout reads its plain member
// topMargin. Main thread only.
class PXAntiFraudSearchController : public PXBaseViewController {
 public:
  static constexpr double kRestTopMargin = 140;

  ~PXAntiFraudSearchController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void touchesBegan(const kit::Touch& touch) override;

  void beginSearch();
  void inputChanged();
  void checkSearchButton();

  double topMargin() const { return topMargin_; }
  kit::TextField* phoneNumberBox() const { return phoneNumberBox_; }
  kit::Button* searchButton() const { return searchButton_; }

 private:
  void keyboardWillShow(const kit::Notification& notification);
  void keyboardWillHide();
  void layoutEntry();

  double topMargin_ = kRestTopMargin;
  double backgroundImageWidth_ = 0;
  double backgroundImageHeight_ = 0;
  kit::View* entryView_ = nullptr;
  kit::ImageView* backgroundImage_ = nullptr;
  kit::ImageView* mainIcon_ = nullptr;
  kit::TextField* phoneNumberBox_ = nullptr;
  kit::Button* searchButton_ = nullptr;
  kit::ObserverToken keyboardShow_;
  kit::ObserverToken keyboardFrame_;
  kit::ObserverToken keyboardHide_;
};
