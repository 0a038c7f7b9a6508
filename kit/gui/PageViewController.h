#pragma once

#include <functional>

#include "kit/base/Time.h"

#include "kit/gui/ScrollView.h"
#include "kit/gui/ViewController.h"

namespace kit {

class PageViewController;

// Where the pages around a page come from. The owner keeps the pages alive.
class PageViewControllerDataSource {
 public:
  virtual ViewController* viewControllerBefore(PageViewController& pager, ViewController& page) = 0;
  virtual ViewController* viewControllerAfter(PageViewController& pager, ViewController& page) = 0;

 protected:
  ~PageViewControllerDataSource() = default;
};

class PageViewControllerDelegate {
 public:
  virtual void willTransitionToViewController(PageViewController& /*pager*/, ViewController* /*pending*/) {}
  // After a swipe has settled; `previous` was shown before it, `completed` says whether the page changed.
  virtual void didFinishAnimating(PageViewController& /*pager*/, bool /*finished*/, ViewController* /*previous*/,
                                  bool /*completed*/) {}

 protected:
  ~PageViewControllerDelegate() = default;
};

enum class PageDirection { kForward, kReverse };

// Pages side by side with the horizontal scroll transition: one page shows,
// its neighbours are asked of the data source when a swipe starts. The pages
// are not owned: their owner keeps them while they are shown (clear() drops
// every reference). The page scroll view's delegate is this controller at
// first; whoever replaces it must pass every message on, as the swipes are
// handled there. Main thread only.
class PageViewController : public ViewController, public ScrollViewDelegate {
 public:
  PageViewController();
  ~PageViewController() override;

  // Shows `page` (animated: slides in from the side of `direction` over the
  // scroll view's settle time); `completion` hears whether it finished.
  void setViewController(ViewController* page, PageDirection direction, bool animated,
                         std::function<void(bool finished)> completion = {});
  ViewController* currentViewController() const { return current_; }
  // Forgets every page (before their owner drops them).
  void clear();

  ScrollView* scrollView();
  PageViewControllerDataSource* dataSource = nullptr;
  PageViewControllerDelegate* delegate = nullptr;

  void loadView() override;
  void viewDidLayoutSubviews() override;

  void scrollViewDidScroll(ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(ScrollView& scrollView) override;
  void scrollViewWillEndDragging(ScrollView& scrollView, Point velocity, Point* targetOffset) override;
  void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) override;
  void scrollViewDidEndDecelerating(ScrollView& scrollView) override;
  void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) override;

 private:
  void show(ViewController* page, double x);
  void hide(ViewController*& page);
  // The shown page back in the middle, neighbours gone.
  void recentre();
  // Shows `page` in the middle in place of the current page.
  void turnTo(ViewController* page);
  void finishSwipe();
  // How fast the page moved with the finger when it let go, in points per
  // second (positive: towards the next page); 0 when the finger held still.
  double releaseSpeed() const;

  ScrollView* scrollView_ = nullptr;
  ViewController* current_ = nullptr;
  ViewController* before_ = nullptr;
  ViewController* after_ = nullptr;
  ViewController* incoming_ = nullptr;  // an animated switch under way
  std::function<void(bool)> completion_;
  // The drag's last two moves that took time, for the speed at release.
  TimeTicks lastMoveTime_;
  double lastMoveX_ = 0;
  double moveSpeed_ = 0;
};

}  // namespace kit
