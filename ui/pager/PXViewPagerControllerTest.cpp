#include "ui/pager/PXViewPagerController.h"

#include <gtest/gtest.h>

#include <map>

#include "kit/testing/EventInjector.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/extras/NCBarButton.h"
#include "ui/pager/PXTabView.h"

namespace {

// A screen with tabs, as an application screen would derive one.
class TabsScreen : public PXViewPagerController, public PXViewPagerDataSource, public PXViewPagerDelegate {
 public:
  TabsScreen(uint64_t tabs, std::map<PXViewPagerOption, double> options) : tabs_(tabs), options_(std::move(options)) {
    dataSource = this;
    delegate = this;
  }
  void viewDidLoad() override {
    PXViewPagerController::viewDidLoad();
    baseView()->setHidden(true);  // this screen shows only its pages
  }
  uint64_t numberOfTabsForViewPager(PXViewPagerController&) override { return tabs_; }
  std::string viewForTabAtIndex(PXViewPagerController&, uint64_t index) override {
    return "tab" + std::to_string(index);
  }
  std::unique_ptr<kit::ViewController> contentViewControllerForTabAtIndex(PXViewPagerController&,
                                                                          uint64_t index) override {
    if (viewsOnly) return nullptr;
    auto page = std::make_unique<kit::ViewController>();
    page->view()->setName("page" + std::to_string(index));
    return page;
  }
  std::unique_ptr<kit::View> contentViewForTabAtIndex(PXViewPagerController&, uint64_t index) override {
    auto content = std::make_unique<kit::View>();
    content->setName("view" + std::to_string(index));
    return content;
  }
  std::optional<double> valueForOption(PXViewPagerController&, PXViewPagerOption option, double def) override {
    asked.push_back(def);
    const auto it = options_.find(option);
    if (it != options_.end()) return it->second;
    return answerDefaults ? std::optional<double>(def) : std::nullopt;
  }
  void didChangeTabToIndex(PXViewPagerController&, uint64_t index) override { changes.push_back(index); }

  std::string shownPage() {
    kit::ViewController* page = pageViewController()->currentViewController();
    return page ? page->view()->name() : "none";
  }

  std::vector<uint64_t> changes;
  std::vector<double> asked;
  bool viewsOnly = false;
  bool answerDefaults = false;

 private:
  uint64_t tabs_;
  std::map<PXViewPagerOption, double> options_;
};

class PXViewPagerControllerTest : public PXScreenTest {
 protected:
  TabsScreen* open(uint64_t tabs, std::map<PXViewPagerOption, double> options) {
    return push(std::make_unique<TabsScreen>(tabs, std::move(options)));
  }
  kit::ScrollView* pages(TabsScreen* s) { return s->pageViewController()->scrollView(); }
  // A strip above the pages lies under the navigation bar.
  void hideBar() { navigation().setNavigationBarHidden(true); }
};

TEST_F(PXViewPagerControllerTest, StripAboveThePagesLaysOutItsTabs) {
  TabsScreen* screen = open(3, {{PXViewPagerOption::kTabWidth, 107},
                                {PXViewPagerOption::kTabLocation, 1},
                                {PXViewPagerOption::kTabType, 1}});
  EXPECT_EQ(screen->asked, (std::vector<double>{28, 56, 88, 0, 0, 0, 0}));
  kit::ScrollView* strip = screen->tabsView();
  ASSERT_EQ(strip->superview(), screen->view());
  EXPECT_EQ(strip->contentSize().width, 320);  // 321 is taken as a full screen
  EXPECT_EQ(strip->frame(), kit::Rect(0, 0, 320, 28));
  EXPECT_EQ(screen->contentView()->frame(), kit::Rect(0, 28, 320, 568 - 28));
  EXPECT_EQ(screen->contentView()->tag(), PXViewPagerController::kContentViewTag);
  for (uint64_t i = 0; i < 3; ++i) {
    PXTabView* tab = screen->tabViewAtIndex(i);
    EXPECT_EQ(tab->frame().x, 107.0 * static_cast<double>(i));
    EXPECT_EQ(tab->button()->titleForState(kit::ControlState::kNormal), "tab" + std::to_string(i));
    EXPECT_EQ(tab->verticalRightLineView()->isHidden(), i == 2);
    EXPECT_EQ(screen->indexForTabView(tab), i);
  }
  EXPECT_EQ(screen->tabViewAtIndex(3), nullptr);
  EXPECT_EQ(screen->viewControllerAtIndex(3), nullptr);
  EXPECT_TRUE(screen->tabViewAtIndex(0)->selected());
  EXPECT_EQ(screen->shownPage(), "page0");
}

TEST_F(PXViewPagerControllerTest, WhereTheStripGoes) {
  TabsScreen* single = open(1, {{PXViewPagerOption::kTabLocation, 1}});
  EXPECT_EQ(single->tabsView()->superview(), nullptr);
  EXPECT_NE(single->navigationItem().titleView(), single->tabsView());
  EXPECT_EQ(single->contentView()->frame().y, 0);

  TabsScreen* inBar = open(2, {});
  EXPECT_EQ(inBar->navigationItem().titleView(), inBar->tabsView());
  EXPECT_EQ(inBar->contentView()->frame(), kit::Rect(0, 0, 320, 568));

  // Segmented tabs: the strip sits 8 points down and the pages 16 below it.
  TabsScreen* segmented = open(2, {{PXViewPagerOption::kTabLocation, 1}});
  EXPECT_EQ(segmented->tabsView()->frame().y, 8);
  EXPECT_EQ(segmented->contentView()->frame().y, 28 + 16);
}

TEST_F(PXViewPagerControllerTest, TabsAndPagesStayInStepThroughTapsAndSwipes) {
  TabsScreen* screen = open(4, {{PXViewPagerOption::kTabLocation, 1}, {PXViewPagerOption::kTabWidth, 70}});
  hideBar();
  ASSERT_TRUE(tap(screen->tabViewAtIndex(2)->button()));
  EXPECT_TRUE(screen->animatingToTab());
  EXPECT_EQ(screen->activeTabIndex(), 2u);  // at once, before the pages have moved
  EXPECT_TRUE(screen->tabViewAtIndex(2)->selected());
  EXPECT_FALSE(screen->tabViewAtIndex(0)->selected());
  env().fastForwardBy(kit::seconds(0.3));
  EXPECT_FALSE(screen->animatingToTab());
  EXPECT_EQ(screen->shownPage(), "page2");

  // The chosen tab again: no switch, the delegate still hears it, and the strip keeps following swipes.
  ASSERT_TRUE(tap(screen->tabViewAtIndex(2)->button()));
  EXPECT_FALSE(screen->animatingToTab());
  EXPECT_EQ(screen->changes, (std::vector<uint64_t>{0, 2, 2}));

  kit::testing::swipe(pages(screen), kit::testing::SwipeDirection::kRight);
  env().fastForwardBy(kit::seconds(0.3));
  EXPECT_EQ(screen->shownPage(), "page1");
  EXPECT_EQ(screen->activeTabIndex(), 1u);
  EXPECT_TRUE(screen->tabViewAtIndex(1)->selected());

  // A swipe that does not get far enough leaves page and tab.
  kit::testing::drag(pages(screen), kit::Point{-30, 0});
  env().fastForwardBy(kit::seconds(0.3));
  EXPECT_EQ(screen->shownPage(), "page1");
  EXPECT_EQ(screen->activeTabIndex(), 1u);

  // Back past the first page there is nothing.
  kit::testing::swipe(pages(screen), kit::testing::SwipeDirection::kRight);
  env().fastForwardBy(kit::seconds(0.3));
  kit::testing::swipe(pages(screen), kit::testing::SwipeDirection::kRight);
  env().fastForwardBy(kit::seconds(0.3));
  EXPECT_EQ(screen->shownPage(), "page0");
  EXPECT_EQ(screen->activeTabIndex(), 0u);
}

// A tab tapped while a let-go swipe still settles: the swipe ends where it
// came to rest, then the tapped tab's page comes, and strip and page agree.
TEST_F(PXViewPagerControllerTest, ATabTappedWhileASwipeSettlesWins) {
  TabsScreen* screen = open(4, {{PXViewPagerOption::kTabLocation, 1}, {PXViewPagerOption::kTabWidth, 70}});
  hideBar();
  for (uint64_t tapped : {3u, 0u, 1u}) {
    SCOPED_TRACE(tapped);
    const std::string before = screen->shownPage();
    kit::testing::swipe(pages(screen), before == "page3" ? kit::testing::SwipeDirection::kRight
                                                         : kit::testing::SwipeDirection::kLeft);
    env().fastForwardBy(kit::seconds(0.1));
    ASSERT_TRUE(pages(screen)->isDecelerating());
    ASSERT_TRUE(tap(screen->tabViewAtIndex(tapped)->button()));
    env().fastForwardBy(kit::seconds(1));
    EXPECT_EQ(screen->shownPage(), "page" + std::to_string(tapped));
    EXPECT_EQ(screen->activeTabIndex(), tapped);
    for (uint64_t i = 0; i < 4; ++i) EXPECT_EQ(screen->tabViewAtIndex(i)->selected(), i == tapped) << i;
  }
}

TEST_F(PXViewPagerControllerTest, StripFollowsAPageDraggedPartWay) {
  // Four tabs of 88 make a strip wider than the screen.
  TabsScreen* screen = open(5, {{PXViewPagerOption::kTabLocation, 1}, {PXViewPagerOption::kTabOffset, 0}});
  const double before = screen->tabsView()->contentOffset().x;
  kit::testing::drag(pages(screen), kit::Point{-160, 0}, /*release=*/false);
  // Half a page to the next: the strip has moved half a tab.
  EXPECT_EQ(screen->tabsView()->contentOffset().x, before + 44);
  kit::testing::releaseTouch();
  env().fastForwardBy(kit::seconds(0.3));
  EXPECT_EQ(screen->activeTabIndex(), 1u);
}

TEST_F(PXViewPagerControllerTest, TapWithoutAnimationShowsThePageAtOnce) {
  TabsScreen* screen = open(4, {{PXViewPagerOption::kTabLocation, 1}, {PXViewPagerOption::kTabWidth, 70}});
  hideBar();
  screen->isNotUseViewPageSwitchAnimation = true;
  ASSERT_TRUE(tap(screen->tabViewAtIndex(3)->button()));
  EXPECT_EQ(screen->shownPage(), "page3");
  EXPECT_FALSE(screen->animatingToTab());
  env().runUntilIdle();
  EXPECT_EQ(screen->shownPage(), "page3");

  // Choosing by code acts as a touch; a new title goes to the tab's normal state.
  screen->selectViewController(1);
  EXPECT_EQ(screen->shownPage(), "page1");
  EXPECT_TRUE(screen->tabViewAtIndex(1)->selected());
  EXPECT_FALSE(screen->tabViewAtIndex(3)->selected());
  screen->setNewTitle("新", 1);
  EXPECT_EQ(screen->tabViewAtIndex(1)->button()->titleForState(kit::ControlState::kNormal), "新");
}

TEST_F(PXViewPagerControllerTest, SecondTabStartWithOneTabShowsAnEmptyPage) {
  TabsScreen* screen = open(1, {{PXViewPagerOption::kStartFromSecondTab, 1}});
  EXPECT_EQ(screen->activeTabIndex(), 1u);
  EXPECT_FALSE(screen->tabViewAtIndex(0)->selected());
  EXPECT_EQ(screen->indexForViewController(screen->pageViewController()->currentViewController()), 1u);
}

TEST_F(PXViewPagerControllerTest, PagesFromViewsAndDefaultAnswers) {
  auto made = std::make_unique<TabsScreen>(2, std::map<PXViewPagerOption, double>{});
  made->viewsOnly = true;
  made->tabLocation = 1;
  made->answerDefaults = true;  // answering with the defaults resets what the screen set
  TabsScreen* screen = push(std::move(made));
  EXPECT_EQ(screen->tabLocation, 0);
  EXPECT_EQ(screen->shownPage(), "view0");
  EXPECT_EQ(screen->viewControllerAtIndex(1)->view()->frame().size(), screen->contentView()->bounds().size());
}

}  // namespace
