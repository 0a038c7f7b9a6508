#pragma once

#include <memory>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Controls.h"
#include "kit/gui/GestureRecognizer.h"
#include "kit/gui/ViewController.h"
#include "ui/guide/PXLaunchGuideModelController.h"
#include "ui/guide/PXLaunchGuideViewDelegate.h"

class PXLaunchGuidePageController;

// The launch guide shown at the first launch: a horizontally swiped book of
// four pages with a page control above them. It shows one page at a time;
// a swipe asks the model for the page before or after, and every finished
// swipe, completed or cancelled, sets the page control and the background.
// Main thread only.
class PXLaunchGuideRootController : public kit::ViewController {
 public:
  // How far a swipe must travel before it turns the page.
  static constexpr double kTurnDistance = 50;

  PXLaunchGuideRootController();
  ~PXLaunchGuideRootController() override;

  kit::WeakPtr<PXLaunchGuideViewDelegate> delegate;

  PXLaunchGuideModelController& modelController();
  kit::PageControl* pageControl() const { return pageControl_; }
  PXLaunchGuidePageController* currentPage() const { return currentPage_; }

  void loadView() override;
  void viewDidLoad() override;

  // A finished swipe: forward (to the next page) or back; a translation
  // shorter than kTurnDistance is a cancelled swipe.
  void swipe(double translationX);
  // The page view's report that a page turn ended, completed or not.
  void pageViewControllerDidFinishAnimating(bool completed);

 private:
  void showPage(std::unique_ptr<PXLaunchGuidePageController> page);

  std::unique_ptr<PXLaunchGuideModelController> modelController_;
  kit::View* pageContainer_ = nullptr;
  kit::PageControl* pageControl_ = nullptr;
  PXLaunchGuidePageController* currentPage_ = nullptr;
};
