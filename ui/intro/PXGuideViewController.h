#pragma once

#include <cstdint>

#include "kit/base/WeakPtr.h"
#include "kit/gui/CollectionView.h"
#include "ui/base/PXBaseViewController.h"

namespace kit {
class Button;
class ImageView;
class PageControl;
}  // namespace kit
class PXGuideViewDelegate;

// A four-page introduction: pictures paged sideways on green, page dots under
// them, and on the last page a start button that slides up from the bottom
// edge with a pulsing double arrow; the button tells the delegate. Shown from
// the settings (isFromSetting), it also has a close button. Main thread only.
class PXGuideViewController : public PXBaseViewController,
                              public kit::CollectionViewDataSource,
                              public kit::CollectionViewDelegate {
 public:
  static constexpr uint64_t kNoPage = 0x7FFFFFFFFFFFFFFF;

  PXGuideViewController();
  ~PXGuideViewController() override;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void scrollViewDidScroll(kit::ScrollView& scrollView) override;
  int numberOfItems(kit::CollectionView& view, int section) override;
  std::unique_ptr<kit::CollectionViewCell> cellForItem(kit::CollectionView& view, kit::IndexPath indexPath) override;

  uint64_t currentPage() const { return currentPage_; }
  void setCurrentPage(uint64_t page);
  void startCellAnimationsAtIndexPath(kit::IndexPath indexPath);
  void reverseCellAnimationsAtIndexPath(kit::IndexPath indexPath);

  void createStartButton();
  void startButtonAppear();
  void hideButtonAppear();
  void arrowAnimationStep1();
  void arrowAnimationStep2();
  void startButtonClicked();
  void cancelButtonClicked();

  kit::CollectionView* gridView() const { return gridView_; }
  kit::PageControl* pageControl() const { return pageControl_; }
  kit::Button* cancelButton() const { return cancelButton_; }
  kit::ImageView* cloudImageView() const { return cloudImageView_; }
  kit::Button* startButton() const { return startButton_; }
  kit::ImageView* arrowOpacity() const { return arrowOpacity_; }
  kit::ImageView* arrowNormal() const { return arrowNormal_; }

  bool isFromSetting = false;
  kit::WeakPtr<PXGuideViewDelegate> delegate;

 private:
  double startButtonHeight() const;
  void arrowStep1b();
  void arrowStep2b();
  // A linear 0.3 s alpha change of `arrow`; `next` runs when it finished.
  void pulse(kit::ImageView* arrow, double from, double to, void (PXGuideViewController::*next)());
  // Slides the start button onto the screen (`in`) or off it; `then` runs when the slide stops.
  void slideStartButton(bool in, double duration, void (PXGuideViewController::*then)());
  void stopArrows();

  uint64_t currentPage_ = kNoPage;
  kit::CollectionView* gridView_ = nullptr;
  std::unique_ptr<kit::View> removedGridView_;
  std::unique_ptr<kit::View> removedPageControl_;
  kit::PageControl* pageControl_ = nullptr;
  kit::Button* cancelButton_ = nullptr;
  kit::ImageView* cloudImageView_ = nullptr;
  kit::Button* startButton_ = nullptr;
  kit::ImageView* arrowOpacity_ = nullptr;
  kit::ImageView* arrowNormal_ = nullptr;
  kit::WeakPtrFactory<PXGuideViewController> weakFactory_{this};
};
