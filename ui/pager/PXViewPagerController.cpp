#include "ui/pager/PXViewPagerController.h"

#include <algorithm>

#include "kit/base/MainQueue.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Screen.h"
#include "ui/extras/NCBarButton.h"
#include "ui/pager/PXTabView.h"

namespace {

constexpr uint32_t kStripBorderColor = 0xFFA7A7A7;

std::unique_ptr<kit::ViewController> emptyPage() {
  auto page = std::make_unique<kit::ViewController>();
  page->finishCreation();
  return page;
}

}  // namespace

PXViewPagerController::PXViewPagerController() {
  pageViewController_ = std::make_unique<kit::PageViewController>();
  pageViewController_->finishCreation();
  kit::ScrollView* pages = pageViewController_->scrollView();
  origPageScrollViewDelegate_ = pages->delegate();
  pages->setDelegate(this);
  pageViewController_->dataSource = this;
  pageViewController_->delegate = this;
}

PXViewPagerController::~PXViewPagerController() {
  pageViewController_->clear();
  if (kit::ScrollView* pages = pageViewController_->scrollView()) pages->setDelegate(nullptr);
}

void PXViewPagerController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  reloadData();
}

void PXViewPagerController::askDelegate() {
  if (!delegate) return;
  double* const options[] = {&tabHeight, &tabOffset, &tabWidth, &tabLocation, &startFromSecondTab, &centerCurrentTab};
  const double defaults[] = {28, 56, 88, 0, 0, 0, 0};
  for (int i = 0; i <= static_cast<int>(PXViewPagerOption::kTabType); ++i) {
    const std::optional<double> value = delegate->valueForOption(*this, static_cast<PXViewPagerOption>(i), defaults[i]);
    if (!value) continue;
    if (i < 6) {
      *options[i] = *value;
    } else {
      tabType = *value > 0 ? static_cast<uint64_t>(*value) : 0;
    }
  }
  kit::Color* const colors[] = {&indicatorColor, &tabsViewBackgroundColor, &contentViewBackgroundColor};
  const kit::Color colorDefaults[] = {kDefaultIndicatorColor, kit::Color::clear(), kDefaultContentColor};
  for (int i = 0; i < 3; ++i) {
    if (auto color = delegate->colorForComponent(*this, static_cast<PXViewPagerComponent>(i), colorDefaults[i])) {
      *colors[i] = *color;
    }
  }
}

void PXViewPagerController::dropStrip() {
  if (!tabsView_) return;
  if (navigationItem().titleView() == tabsView_) {
    navigationItem().setTitleView(std::unique_ptr<kit::View>());
  } else if (tabsView_->superview()) {
    tabsView_->removeFromSuperview();
  }
  unplacedTabsView_.reset();
  tabsView_ = nullptr;
}

void PXViewPagerController::placeStrip(std::unique_ptr<kit::ScrollView> strip) {
  tabsView_ = strip.get();
  if (tabLocation != 0 && tabCount_ >= 2) {
    view()->insertSubviewAt(std::move(strip), 0);
  } else if (tabLocation == 0) {
    navigationItem().setTitleView(std::move(strip));
  } else {
    unplacedTabsView_ = std::move(strip);
  }
}

void PXViewPagerController::reloadData() {
  askDelegate();

  pageViewController_->clear();
  tabs_.clear();
  contents_.clear();
  tabCount_ = dataSource ? dataSource->numberOfTabsForViewPager(*this) : 0;
  tabs_.assign(tabCount_, nullptr);
  contents_.resize(tabCount_);

  dropStrip();
  const kit::Rect stripFrame{0, 0, tabWidth * static_cast<double>(tabCount_), tabHeight};
  auto strip = std::make_unique<kit::ScrollView>();
  strip->setFrame(stripFrame);
  strip->setAutoresizingMask(kit::kFlexibleWidth);
  strip->setBackgroundColor(tabsViewBackgroundColor);
  strip->setShowsHorizontalScrollIndicator(false);
  strip->setShowsVerticalScrollIndicator(false);
  if (tabType == 0) {
    auto frame = std::make_unique<kit::ImageView>();
    frame->setFrame(stripFrame);
    frame->setBackgroundColor(kit::Color::clear());
    frame->layer()->setCornerRadius(2);
    frame->layer()->setBorderColor(kit::Color::fromARGB(kStripBorderColor));
    frame->layer()->setBorderWidth(1 / kit::Screen::main().scale());
    strip->insertSubviewAt(std::move(frame), 0);
  }
  kit::ScrollView* rawStrip = strip.get();
  placeStrip(std::move(strip));

  double x = 0;
  for (uint64_t i = 0; i < tabCount_; ++i) {
    PXTabView* tab = tabViewAtIndex(i);
    const kit::Rect f = tab->frame();
    tab->setFrame({x, f.y, tabWidth, f.height});
    x += tab->frame().width;
    tab->setShowVerticalRightLine(i + 1 < tabCount_);
  }
  rawStrip->setContentSize({x == 321 ? 320 : x, tabHeight});

  contentView_ = view()->viewWithTag(kContentViewTag);
  if (!contentView_) {
    pageViewController_->attachView(view(), 0);
    contentView_ = pageViewController_->view();
    contentView_->setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleHeight);
    contentView_->setBackgroundColor(contentViewBackgroundColor);
    contentView_->setFrame(view()->bounds());
    contentView_->setTag(kContentViewTag);
  }

  kit::ViewController* first = viewControllerAtIndex(startFromSecondTab != 0 ? 1 : 0);
  if (!first) {
    emptyFirstPage_ = emptyPage();
    first = emptyFirstPage_.get();
  }
  pageViewController_->setViewController(first, kit::PageDirection::kForward, false);
  setActiveTabIndex(startFromSecondTab > 0 ? static_cast<uint64_t>(startFromSecondTab) : 0);
}

PXTabView* PXViewPagerController::tabViewAtIndex(uint64_t index) {
  if (index >= tabCount_) return nullptr;
  if (!tabs_[index]) {
    // The strip owns its tabs; reloadData makes the strip before any tab.
    auto* tab = tabsView_->addSubview(std::make_unique<PXTabView>(kit::Rect{0, 0, tabWidth, tabHeight}, tabType, index));
    tab->delegate = this;
    tab->button()->setTitle(dataSource->viewForTabAtIndex(*this, index), kit::ControlState::kNormal);
    tabs_[index] = tab;
  }
  return tabs_[index];
}

uint64_t PXViewPagerController::indexForTabView(const kit::View* tab) const {
  const auto it = std::find(tabs_.begin(), tabs_.end(), tab);
  return static_cast<uint64_t>(it - tabs_.begin());
}

kit::ViewController* PXViewPagerController::viewControllerAtIndex(uint64_t index) {
  if (index >= tabCount_) return nullptr;
  if (!contents_[index]) {
    std::unique_ptr<kit::ViewController> page;
    if (dataSource) page = dataSource->contentViewControllerForTabAtIndex(*this, index);
    if (!page && dataSource) {
      if (std::unique_ptr<kit::View> content = dataSource->contentViewForTabAtIndex(*this, index)) {
        content->setFrame(contentView_ ? contentView_->bounds() : view()->bounds());
        page = emptyPage();
        page->setView(std::move(content));
      }
    }
    if (!page) page = emptyPage();
    contents_[index] = std::move(page);
  }
  return contents_[index].get();
}

uint64_t PXViewPagerController::indexForViewController(const kit::ViewController* page) const {
  const auto it = std::find_if(contents_.begin(), contents_.end(), [&](const auto& c) { return c.get() == page; });
  return static_cast<uint64_t>(it - contents_.begin());
}

void PXViewPagerController::viewWillLayoutSubviews() {
  PXBaseViewController::viewWillLayoutSubviews();
  const kit::Rect screen = view()->bounds();
  if (tabsView_) {
    const kit::Rect f = tabsView_->frame();
    const double w = tabLocation == 1 ? screen.width : f.width;
    const double contentWidth = tabsView_->contentSize().width;
    double x = f.x;
    if (contentWidth > w) {
      x = 0;
    } else if (tabLocation == 1) {
      x = (screen.width - contentWidth) / 2;
    }
    tabsView_->setFrame({x, tabType == 0 ? 8.0 : 0.0, w, tabHeight});
  }
  if (contentView_) {
    double top = 0;
    if (tabLocation != 0 && tabCount_ >= 2) top = tabType == 0 ? tabHeight + 16 : tabHeight;
    contentView_->setFrame({0, top, screen.width, screen.height - top});
  }
}

void PXViewPagerController::setActiveTabIndex(uint64_t index) {
  if (PXTabView* old = tabViewAtIndex(activeTabIndex_)) old->setSelected(false);
  PXTabView* chosen = tabViewAtIndex(index);
  if (chosen) chosen->setSelected(true);
  activeTabIndex_ = index;
  if (delegate) delegate->didChangeTabToIndex(*this, index);
  if (chosen) {
    const kit::Rect f = chosen->frame();
    scrollStripTo(f.x, f, /*animated=*/true);
  }
}

void PXViewPagerController::scrollStripTo(double x, const kit::Rect& tabFrame, bool animated) {
  if (!tabsView_) return;
  const double s = tabsView_->frame().width;
  if (centerCurrentTab == 0) {
    x -= tabOffset;
  } else {
    x = x + tabFrame.width / 2 - s / 2;
    x = std::max(x, 0.0);
    const double contentWidth = tabsView_->contentSize().width;
    if (x + s > contentWidth) x = contentWidth - s;
  }
  tabsView_->scrollRectToVisible({x, tabFrame.y, s, tabFrame.height}, animated);
}

void PXViewPagerController::selectViewController(uint64_t index) {
  if (PXTabView* tab = tabViewAtIndex(index)) tab->setSelected(true);
  tabViewDidClicked(index);
}

void PXViewPagerController::setNewTitle(const std::string& title, uint64_t index) {
  if (PXTabView* tab = tabViewAtIndex(index)) tab->button()->setTitle(title, kit::ControlState::kNormal);
}

void PXViewPagerController::tabViewDidClicked(uint64_t index) {
  kit::ViewController* page = viewControllerAtIndex(index);
  if (index != activeTabIndex_ && page) {
    // The flag holds only while the switch started here runs: a touch on the
    // chosen tab starts none, and a flag left set would stop the strip from
    // following swipes.
    animatingToTab_ = true;
    const kit::PageDirection direction =
        index < activeTabIndex_ ? kit::PageDirection::kReverse : kit::PageDirection::kForward;
    kit::WeakPtr<PXViewPagerController> weak = weakFactory_.weakPtr();
    pageViewController_->setViewController(
        page, direction, !isNotUseViewPageSwitchAnimation, [weak, page, direction](bool) {
          if (!weak) return;
          weak->animatingToTab_ = false;
          // Once more without animation, so the neighbours are those of the page.
          kit::MainQueue::post([weak, page, direction] {
            if (weak && weak->indexForViewController(page) < weak->tabCount_) {
              weak->pageViewController_->setViewController(page, direction, false);
            }
          });
        });
  }
  setActiveTabIndex(index);
}

kit::ViewController* PXViewPagerController::viewControllerBefore(kit::PageViewController&, kit::ViewController& page) {
  const uint64_t index = indexForViewController(&page);
  if (index == 0 || index >= tabCount_) return nullptr;
  return viewControllerAtIndex(index - 1);
}

kit::ViewController* PXViewPagerController::viewControllerAfter(kit::PageViewController&, kit::ViewController& page) {
  const uint64_t index = indexForViewController(&page);
  if (index >= tabCount_) return nullptr;
  return viewControllerAtIndex(index + 1);
}

void PXViewPagerController::didFinishAnimating(kit::PageViewController& pager, bool, kit::ViewController*, bool) {
  if (kit::ViewController* shown = pager.currentViewController()) setActiveTabIndex(indexForViewController(shown));
}

void PXViewPagerController::scrollViewDidScroll(kit::ScrollView& scrollView) {
  if (origPageScrollViewDelegate_) origPageScrollViewDelegate_->scrollViewDidScroll(scrollView);
  if (animatingToTab_ || scrollView.bounds().width <= 0) return;
  PXTabView* active = tabViewAtIndex(activeTabIndex_);
  if (!active) return;
  const kit::Rect f = active->frame();
  const double r = scrollView.contentOffset().x / scrollView.bounds().width - 1;
  scrollStripTo(f.x + f.width * r, f, /*animated=*/false);
}

void PXViewPagerController::scrollViewWillBeginDragging(kit::ScrollView& scrollView) {
  if (origPageScrollViewDelegate_) origPageScrollViewDelegate_->scrollViewWillBeginDragging(scrollView);
}

void PXViewPagerController::scrollViewWillEndDragging(kit::ScrollView& scrollView, kit::Point velocity,
                                                      kit::Point* targetOffset) {
  if (origPageScrollViewDelegate_) {
    origPageScrollViewDelegate_->scrollViewWillEndDragging(scrollView, velocity, targetOffset);
  }
}

void PXViewPagerController::scrollViewDidEndDragging(kit::ScrollView& scrollView, bool willDecelerate) {
  if (origPageScrollViewDelegate_) origPageScrollViewDelegate_->scrollViewDidEndDragging(scrollView, willDecelerate);
}

bool PXViewPagerController::scrollViewShouldScrollToTop(kit::ScrollView& scrollView) {
  return origPageScrollViewDelegate_ && origPageScrollViewDelegate_->scrollViewShouldScrollToTop(scrollView);
}

void PXViewPagerController::scrollViewDidScrollToTop(kit::ScrollView& scrollView) {
  if (origPageScrollViewDelegate_) origPageScrollViewDelegate_->scrollViewDidScrollToTop(scrollView);
}

void PXViewPagerController::scrollViewWillBeginDecelerating(kit::ScrollView& scrollView) {
  if (origPageScrollViewDelegate_) origPageScrollViewDelegate_->scrollViewWillBeginDecelerating(scrollView);
}

void PXViewPagerController::scrollViewDidEndDecelerating(kit::ScrollView& scrollView) {
  if (origPageScrollViewDelegate_) origPageScrollViewDelegate_->scrollViewDidEndDecelerating(scrollView);
}

kit::View* PXViewPagerController::viewForZoomingInScrollView(kit::ScrollView& scrollView) {
  return origPageScrollViewDelegate_ ? origPageScrollViewDelegate_->viewForZoomingInScrollView(scrollView) : nullptr;
}

void PXViewPagerController::scrollViewWillBeginZooming(kit::ScrollView& scrollView, kit::View* view) {
  if (origPageScrollViewDelegate_) origPageScrollViewDelegate_->scrollViewWillBeginZooming(scrollView, view);
}

void PXViewPagerController::scrollViewDidEndZooming(kit::ScrollView& scrollView, kit::View* view, double scale) {
  if (origPageScrollViewDelegate_) origPageScrollViewDelegate_->scrollViewDidEndZooming(scrollView, view, scale);
}

void PXViewPagerController::scrollViewDidZoom(kit::ScrollView& scrollView) {
  if (origPageScrollViewDelegate_) origPageScrollViewDelegate_->scrollViewDidZoom(scrollView);
}

void PXViewPagerController::scrollViewDidEndScrollingAnimation(kit::ScrollView& scrollView) {
  if (origPageScrollViewDelegate_) origPageScrollViewDelegate_->scrollViewDidEndScrollingAnimation(scrollView);
}
