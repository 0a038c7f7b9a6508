#pragma once

#include <memory>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Controls.h"
#include "kit/gui/PageViewController.h"
#include "kit/gui/ViewController.h"
#include "ui/guide/PXLaunchGuideModelController.h"
#include "ui/guide/PXLaunchGuideViewDelegate.h"

class PXLaunchGuidePageController;

// The launch guide shown at the first launch: a horizontally scrolling book
// of four pages with a page control above them. The pages follow the finger;
// letting go past a fifth of the page, or with a quick flick, slides on to
// the next page, otherwise the page slides back. Pages come from the model,
// made anew for each drag, and belong to this controller while they are
// shown. Every finished drag, turned or not, sets the page control and the
// background. Main thread only.
class PXLaunchGuideRootController : public kit::ViewController,
                                    public kit::PageViewControllerDataSource,
                                    public kit::PageViewControllerDelegate {
 public:
  PXLaunchGuideRootController();
  ~PXLaunchGuideRootController() override;

  kit::WeakPtr<PXLaunchGuideViewDelegate> delegate;

  PXLaunchGuideModelController& modelController();
  kit::PageViewController* pageViewController() const { return pageViewController_; }
  kit::PageControl* pageControl() const { return pageControl_; }
  PXLaunchGuidePageController* currentPage() const;

  void loadView() override;
  void viewDidLoad() override;

  // kit::PageViewControllerDataSource:
  kit::ViewController* viewControllerBefore(kit::PageViewController& pager, kit::ViewController& page) override;
  kit::ViewController* viewControllerAfter(kit::PageViewController& pager, kit::ViewController& page) override;
  // kit::PageViewControllerDelegate: a drag has settled, with the page turned or not.
  void didFinishAnimating(kit::PageViewController& pager, bool finished, kit::ViewController* previous,
                          bool completed) override;

 protected:
  // Only the page on show follows this screen's appearance, not the
  // neighbours made for a drag.
  std::vector<kit::ViewController*> appearanceChildren() const override;

 private:
  // Adopts a page the model made; the book places its view.
  kit::ViewController* keep(std::unique_ptr<PXLaunchGuidePageController> page);
  // Lets go of every page but the one shown.
  void dropHiddenPages();
  void updatePageControl();

  kit::PageViewController* pageViewController_ = nullptr;
  kit::PageControl* pageControl_ = nullptr;
  std::unique_ptr<PXLaunchGuideModelController> modelController_;
};
