#include "ui/views/PXRefreshTableHeaderView.h"

#include <gtest/gtest.h>

#include "kit/gui/Window.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/TestEnvironment.h"
#include "ui/views/PXLoadMoreTableFooterView.h"

namespace {

using namespace std::chrono_literals;

// A list screen's part: forwards the scroll view's events to the header and
// footer and answers whether it is loading.
class ListDriver : public kit::ScrollViewDelegate,
                   public PXRefreshTableHeaderDelegate,
                   public PXLoadMoreTableFooterDelegate {
 public:
  void scrollViewDidScroll(kit::ScrollView& scrollView) override {
    if (header) header->pxRefreshScrollViewDidScroll(scrollView);
    if (footer) footer->loadMoreScrollViewDidScroll(scrollView);
  }
  void scrollViewDidEndDragging(kit::ScrollView& scrollView, bool /*willDecelerate*/) override {
    if (header) header->pxRefreshScrollViewDidEndDragging(scrollView);
    if (footer) footer->loadMoreScrollViewDidEndDragging(scrollView);
  }
  void pxRefreshTableHeaderDidTriggerRefresh(PXRefreshTableHeaderView& h) override {
    ++refreshes;
    stateAtTrigger = h.state();
  }
  bool pxRefreshTableHeaderDataSourceIsLoading(PXRefreshTableHeaderView&) override { return loading; }
  void loadMoreTableFooterDidTriggerLoadMore(PXLoadMoreTableFooterView& f) override {
    ++loadMores;
    stateAtTrigger = f.state();
    // A list offline: its request fails as it is sent, and it says so at once.
    if (finishesAtOnce) f.loadMoreScrollViewDataSourceDidFinishedLoading(*scroll);
  }
  bool loadMoreTableFooterDataSourceIsLoading(PXLoadMoreTableFooterView&) override { return loading; }

  PXRefreshTableHeaderView* header = nullptr;
  PXLoadMoreTableFooterView* footer = nullptr;
  kit::ScrollView* scroll = nullptr;
  bool loading = false;
  bool finishesAtOnce = false;
  int refreshes = 0;
  int loadMores = 0;
  int stateAtTrigger = -1;
  kit::WeakPtrFactory<ListDriver> weakFactory{this};
};

class PXRefreshViewsTest : public ::testing::Test {
 protected:
  PXRefreshViewsTest() {
    window_.makeKeyAndVisible();
    scroll_ = window_.addSubview(std::make_unique<kit::ScrollView>(kit::Rect{0, 0, 320, 500}));
    scroll_->setContentSize({320, 1000});
    scroll_->setAlwaysBounceVertical(true);
    scroll_->setDelegate(&driver_);
    driver_.scroll = scroll_;
    auto header = std::make_unique<PXRefreshTableHeaderView>(kit::Rect{0, -65, 320, 65});
    header->delegate = driver_.weakFactory.weakPtr();
    driver_.header = scroll_->addSubview(std::move(header));
    auto footer = std::make_unique<PXLoadMoreTableFooterView>(kit::Rect{0, 1000, 320, 65});
    footer->delegate = driver_.weakFactory.weakPtr();
    driver_.footer = scroll_->addSubview(std::move(footer));
  }
  PXRefreshTableHeaderView& header() { return *driver_.header; }
  PXLoadMoreTableFooterView& footer() { return *driver_.footer; }
  // Puts the content at offset y and lets go (the end of a drag there).
  void releaseAt(double y) {
    scroll_->setContentOffset({0, y});
    driver_.scrollViewDidEndDragging(*scroll_, false);
  }

  kit::testing::TestEnvironment env_;
  kit::Window window_{kit::Rect{0, 0, 320, 568}};
  kit::ScrollView* scroll_ = nullptr;
  ListDriver driver_;
};

TEST_F(PXRefreshViewsTest, HeaderGoesFromPullingToLoadingThroughARealPull) {
  kit::testing::drag(scroll_, {0, 120}, /*release=*/false, 12);
  env_.runUntilIdle();
  ASSERT_TRUE(scroll_->isDragging());
  ASSERT_LT(scroll_->contentOffset().y, -65);
  EXPECT_EQ(header().state(), PXRefreshTableHeaderView::kPulling);
  EXPECT_FALSE(header().circleLayer()->isHidden());
  EXPECT_DOUBLE_EQ(header().circleLayer()->strokeEnd(), 1);

  kit::testing::releaseTouch();
  env_.runUntilIdle();
  EXPECT_EQ(driver_.refreshes, 1);
  EXPECT_EQ(driver_.stateAtTrigger, PXRefreshTableHeaderView::kLoading);  // state first, then the delegate
  EXPECT_EQ(scroll_->contentInset().top, 60);
  EXPECT_TRUE(header().circleLayer()->isHidden());
  EXPECT_NE(header().arrowImage()->animation(PXRefreshTableHeaderView::kRotationKey), nullptr);

  header().pxRefreshScrollViewDataSourceDidFinishedLoading(*scroll_);
  EXPECT_EQ(header().state(), PXRefreshTableHeaderView::kNormal);  // at once
  EXPECT_NE(header().arrowImage()->animation(PXRefreshTableHeaderView::kRotationKey), nullptr);
  env_.fastForwardBy(500ms);
  EXPECT_EQ(header().arrowImage()->animation(PXRefreshTableHeaderView::kRotationKey), nullptr);
  EXPECT_TRUE(header().arrowImage()->isHidden());
  EXPECT_FALSE(header().circleLayer()->isHidden());
  EXPECT_EQ(scroll_->contentInset().top, 0);
}

TEST_F(PXRefreshViewsTest, HeaderStartsAtSixtyFivePointsAndNeverWhileLoading) {
  struct Case {
    const char* name;
    double y;
    bool loading;
    int refreshes;
  };
  const Case kCases[] = {
      {"short of the threshold", -64, false, 0},
      {"at the threshold", -65, false, 1},
      {"delegate already loading", -100, true, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    driver_.refreshes = 0;
    driver_.loading = c.loading;
    header().setState(PXRefreshTableHeaderView::kNormal);
    releaseAt(c.y);
    EXPECT_EQ(driver_.refreshes, c.refreshes);
    EXPECT_EQ(header().state(), c.refreshes ? PXRefreshTableHeaderView::kLoading : PXRefreshTableHeaderView::kNormal);
  }
}

TEST_F(PXRefreshViewsTest, HeaderCircleGrowsFromTwentyToSixtyFivePoints) {
  struct Case {
    double y;
    double strokeEnd;
  };
  const Case kCases[] = {{-20, 0}, {-42.5, 0.5}, {-65, 1}, {-90, 1}};
  kit::testing::drag(scroll_, {0, 30}, /*release=*/false);
  env_.runUntilIdle();
  ASSERT_TRUE(scroll_->isDragging());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.y);
    scroll_->setContentOffset({0, c.y});
    EXPECT_DOUBLE_EQ(header().circleLayer()->strokeEnd(), c.strokeEnd);
  }
  kit::testing::releaseTouch();
}

TEST_F(PXRefreshViewsTest, PullDuringLoadingOnlyMovesTheGap) {
  releaseAt(-80);
  ASSERT_EQ(driver_.refreshes, 1);
  driver_.loading = true;
  scroll_->setContentOffset({0, -200});
  EXPECT_EQ(scroll_->contentInset().top, 65);
  scroll_->setContentOffset({0, -30});
  EXPECT_EQ(scroll_->contentInset().top, 30);
  releaseAt(-200);
  EXPECT_EQ(driver_.refreshes, 1);
  EXPECT_EQ(header().state(), PXRefreshTableHeaderView::kLoading);
}

TEST_F(PXRefreshViewsTest, ShowLoadingViewOpensTheGapWithoutTellingTheDelegate) {
  scroll_->setContentSize({0, 0});
  header().showLoadingView(*scroll_);
  EXPECT_EQ(scroll_->contentInset().top, 60);
  EXPECT_EQ(scroll_->contentOffset().y, 0);
  EXPECT_EQ(header().state(), PXRefreshTableHeaderView::kLoading);
  EXPECT_EQ(driver_.refreshes, 0);
  header().hideLoadingView(*scroll_);
  EXPECT_EQ(header().state(), PXRefreshTableHeaderView::kNormal);
  EXPECT_EQ(scroll_->contentInset().top, 0);
}

TEST_F(PXRefreshViewsTest, FooterLoadsMoreOnlyBeyondSixtyFivePointsPastTheEnd) {
  // 1000 points of content in a 500-point view: the end is at 500.
  releaseAt(565);
  EXPECT_EQ(driver_.loadMores, 0);
  releaseAt(566);
  EXPECT_EQ(driver_.loadMores, 1);
  EXPECT_EQ(driver_.stateAtTrigger, PXLoadMoreTableFooterView::kNormal);  // the delegate first, then the state
  EXPECT_EQ(footer().state(), PXLoadMoreTableFooterView::kLoading);
  EXPECT_EQ(scroll_->contentInset().bottom, 60);

  driver_.loading = true;
  releaseAt(700);
  EXPECT_EQ(driver_.loadMores, 1);

  footer().loadMoreScrollViewDataSourceDidFinishedLoading(*scroll_);
  EXPECT_EQ(footer().state(), PXLoadMoreTableFooterView::kNormal);
  EXPECT_FALSE(footer().activityView()->isAnimating());
  EXPECT_EQ(scroll_->contentInset().bottom, 0);
}

// Offline, the next page fails while the footer tells its list: the load is
// over before the footer would mark itself loading, so no gap stays open and
// the next pull loads again.
TEST_F(PXRefreshViewsTest, FooterWhoseLoadEndsAtOnceKeepsNoGap) {
  driver_.finishesAtOnce = true;
  kit::testing::drag(scroll_, {0, -30}, /*release=*/false);
  env_.runUntilIdle();
  scroll_->setContentOffset({0, 600});
  kit::testing::releaseTouch();
  env_.fastForwardBy(1s);
  EXPECT_EQ(driver_.loadMores, 1);
  EXPECT_EQ(footer().state(), PXLoadMoreTableFooterView::kNormal);
  EXPECT_EQ(scroll_->contentInset().bottom, 0);
  EXPECT_FALSE(footer().activityView()->isAnimating());
  releaseAt(600);
  EXPECT_EQ(driver_.loadMores, 2);
  EXPECT_EQ(scroll_->contentInset().bottom, 0);
}

// A refresh started while the last one's gap closes keeps its spinner.
TEST_F(PXRefreshViewsTest, ARefreshSoonAfterTheLastKeepsItsSpinner) {
  releaseAt(-70);
  ASSERT_EQ(driver_.refreshes, 1);
  header().pxRefreshScrollViewDataSourceDidFinishedLoading(*scroll_);
  env_.fastForwardBy(200ms);
  releaseAt(-70);
  ASSERT_EQ(driver_.refreshes, 2);
  env_.fastForwardBy(1s);
  EXPECT_EQ(header().state(), PXRefreshTableHeaderView::kLoading);
  EXPECT_FALSE(header().arrowImage()->isHidden());
  EXPECT_NE(header().arrowImage()->animation(PXRefreshTableHeaderView::kRotationKey), nullptr);
  EXPECT_TRUE(header().circleLayer()->isHidden());
}

TEST_F(PXRefreshViewsTest, FooterIndicatorTurnsOncePastTheEndWhileDragging) {
  kit::testing::drag(scroll_, {0, -30}, /*release=*/false);
  env_.runUntilIdle();
  ASSERT_TRUE(scroll_->isDragging());
  scroll_->setContentOffset({0, 520});
  EXPECT_TRUE(footer().activityView()->isAnimating());
  EXPECT_EQ(footer().state(), PXLoadMoreTableFooterView::kNormal);
  scroll_->setContentOffset({0, 570});
  EXPECT_EQ(footer().state(), PXLoadMoreTableFooterView::kPulling);
  scroll_->setContentOffset({0, 550});
  EXPECT_EQ(footer().state(), PXLoadMoreTableFooterView::kNormal);
  kit::testing::releaseTouch();
}

}  // namespace
