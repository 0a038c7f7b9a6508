#pragma once

#include <string>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/ViewController.h"
#include "ui/guide/PXLaunchGuideViewDelegate.h"

// One page of the launch guide: a picture, a title and a subtitle chosen by
// the page key ("0" to "3"); the last page carries the end button, which
// rises and fades in each time the page appears. Main thread only.
class PXLaunchGuidePageController : public kit::ViewController {
 public:
  static constexpr double kButtonRise = 50;

  PXLaunchGuidePageController();
  ~PXLaunchGuidePageController() override;

  std::string dataObject;
  kit::WeakPtr<PXLaunchGuideViewDelegate> delegate;

  kit::Label* titleLabel() const { return titleLabel_; }
  kit::Label* subTitleLabel() const { return subTitleLabel_; }
  kit::ImageView* backgroundImage() const { return backgroundImage_; }
  kit::Button* bottomButton() const { return bottomButton_; }
  // Distances from the page's bottom edge (the layout's constraints).
  double bottomButtonBottomMargin() const { return bottomButtonBottomMargin_; }
  double bgImageBottomMargin() const { return bgImageBottomMargin_; }
  double restingBottomMargin() const { return BottomMargin_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void initUI();
  void startFadeInAnimation();
  void hideButton();
  void bottomButtonClicked();

 private:
  kit::ImageView* backgroundImage_ = nullptr;
  kit::Label* titleLabel_ = nullptr;
  kit::Label* subTitleLabel_ = nullptr;
  kit::Button* bottomButton_ = nullptr;
  double bottomButtonBottomMargin_ = 0;
  // The picture reaches 20 points below the page, so that its circle lies
  // clear below the risen end button and the page dots beneath it.
  double bgImageBottomMargin_ = -20;
  double BottomMargin_ = 0;
};
