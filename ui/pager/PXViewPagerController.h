#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/base/WeakPtr.h"
#include "kit/gui/PageViewController.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/pager/PXTabViewDelegate.h"
#include "ui/pager/PXViewPagerDataSource.h"
#include "ui/pager/PXViewPagerDelegate.h"

class PXTabView;

// A screen that pages horizontally between the pages of a row of tabs. The
// strip of tabs is the navigation bar's title view (tabLocation 0) or lies
// above the pages. Tapping a tab moves to its page; swiping pages moves the
// chosen tab; the strip scrolls to keep the chosen tab in sight. Tabs and
// pages are made on first use and kept until reloadData. A screen that wants
// tabs derives from this one and sets itself as data source and delegate
// before its view loads. Main thread only.
class PXViewPagerController : public PXBaseViewController,
                              public kit::PageViewControllerDataSource,
                              public kit::PageViewControllerDelegate,
                              public kit::ScrollViewDelegate,
                              public PXTabViewDelegate {
 public:
  static constexpr int kContentViewTag = 34;

  PXViewPagerController();
  ~PXViewPagerController() override;

  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  void reloadData();

  PXTabView* tabViewAtIndex(uint64_t index);
  // tabCount when `tab` is none of the tabs.
  uint64_t indexForTabView(const kit::View* tab) const;
  kit::ViewController* viewControllerAtIndex(uint64_t index);
  // tabCount when `page` is none of the pages.
  uint64_t indexForViewController(const kit::ViewController* page) const;

  uint64_t activeTabIndex() const { return activeTabIndex_; }
  void setActiveTabIndex(uint64_t index);
  void selectViewController(uint64_t index);
  void setNewTitle(const std::string& title, uint64_t index);
  void didRotateFromInterfaceOrientation() { setActiveTabIndex(activeTabIndex_); }

  void tabViewDidClicked(uint64_t index) override;

  kit::ViewController* viewControllerBefore(kit::PageViewController& pager, kit::ViewController& page) override;
  kit::ViewController* viewControllerAfter(kit::PageViewController& pager, kit::ViewController& page) override;
  void didFinishAnimating(kit::PageViewController& pager, bool finished, kit::ViewController* previous,
                          bool completed) override;

  // Every message goes on to the page view controller's own delegate.
  void scrollViewDidScroll(kit::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(kit::ScrollView& scrollView) override;
  void scrollViewWillEndDragging(kit::ScrollView& scrollView, kit::Point velocity, kit::Point* targetOffset) override;
  void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool willDecelerate) override;
  bool scrollViewShouldScrollToTop(kit::ScrollView& scrollView) override;
  void scrollViewDidScrollToTop(kit::ScrollView& scrollView) override;
  void scrollViewWillBeginDecelerating(kit::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(kit::ScrollView& scrollView) override;
  kit::View* viewForZoomingInScrollView(kit::ScrollView& scrollView) override;
  void scrollViewWillBeginZooming(kit::ScrollView& scrollView, kit::View* view) override;
  void scrollViewDidEndZooming(kit::ScrollView& scrollView, kit::View* view, double scale) override;
  void scrollViewDidZoom(kit::ScrollView& scrollView) override;
  void scrollViewDidEndScrollingAnimation(kit::ScrollView& scrollView) override;

  PXViewPagerDataSource* dataSource = nullptr;
  PXViewPagerDelegate* delegate = nullptr;

  double tabHeight = 28;
  double tabOffset = 56;
  double tabWidth = 88;
  double tabLocation = 0;
  double startFromSecondTab = 0;
  double centerCurrentTab = 0;
  uint64_t tabType = 0;
  kit::Color indicatorColor = kDefaultIndicatorColor;
  kit::Color tabsViewBackgroundColor = kit::Color::clear();
  kit::Color contentViewBackgroundColor = kDefaultContentColor;
  bool isNotUseViewPageSwitchAnimation = false;

  kit::PageViewController* pageViewController() const { return pageViewController_.get(); }
  kit::ScrollView* tabsView() const { return tabsView_; }
  kit::View* contentView() const { return contentView_; }
  uint64_t tabCount() const { return tabCount_; }
  bool animatingToTab() const { return animatingToTab_; }

 private:
  static constexpr kit::Color kDefaultIndicatorColor{178 / 255.f, 203 / 255.f, 57 / 255.f, 0.75f};
  static constexpr kit::Color kDefaultContentColor{248 / 255.f, 248 / 255.f, 248 / 255.f, 0.75f};

  void askDelegate();
  void placeStrip(std::unique_ptr<kit::ScrollView> strip);
  void dropStrip();
  // The strip scrolled so that a tab whose left edge is at `x` (of frame F) shows.
  void scrollStripTo(double x, const kit::Rect& tabFrame, bool animated);

  kit::ScrollViewDelegate* origPageScrollViewDelegate_ = nullptr;
  kit::ScrollView* tabsView_ = nullptr;
  std::unique_ptr<kit::ScrollView> unplacedTabsView_;  // a strip shown nowhere
  kit::View* contentView_ = nullptr;
  std::vector<PXTabView*> tabs_;
  std::vector<std::unique_ptr<kit::ViewController>> contents_;
  std::unique_ptr<kit::ViewController> emptyFirstPage_;
  uint64_t tabCount_ = 0;
  uint64_t activeTabIndex_ = 0;
  bool animatingToTab_ = false;
  // After the pages: the page view controller holds plain pointers to them.
  std::unique_ptr<kit::PageViewController> pageViewController_;
  kit::WeakPtrFactory<PXViewPagerController> weakFactory_{this};
};
