#include "kit/gui/ScrollView.h"

#include <gtest/gtest.h>

#include <memory>

#include "kit/gui/Application.h"
#include "kit/gui/Touch.h"
#include "kit/gui/Window.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

// A 200 x 100 scroll view at the window's top left showing a picture of its
// own size that zooms up to 4 times.
class ZoomingScrollViewTest : public ::testing::Test, private ScrollViewDelegate {
 protected:
  ZoomingScrollViewTest() {
    window_.makeKeyAndVisible();
    scroll_ = window_.addSubview(std::make_unique<ScrollView>(Rect{0, 0, 200, 100}));
    picture_ = scroll_->addSubview(std::make_unique<View>(Rect{0, 0, 200, 100}));
    scroll_->setContentSize({200, 100});
    scroll_->setDelegate(this);
    scroll_->setMaximumZoomScale(4);
  }
  ~ZoomingScrollViewTest() override { scroll_->setDelegate(nullptr); }

  View* viewForZoomingInScrollView(ScrollView& /*scrollView*/) override { return picture_; }
  void scrollViewDidEndZooming(ScrollView& /*scrollView*/, View* /*view*/, double scale) override {
    endedAt_.push_back(scale);
  }

  // Where the picture's point `p` (in its own coordinates) shows on the screen.
  Point onScreen(Point p) const { return picture_->convertPointToView(p, nullptr); }

  testing::TestEnvironment env_;
  Window window_;
  ScrollView* scroll_ = nullptr;
  View* picture_ = nullptr;
  std::vector<double> endedAt_;
};

TEST_F(ZoomingScrollViewTest, APinchKeepsThePointBetweenTheFingersWithinTheScales) {
  Application& app = Application::shared();
  ASSERT_TRUE(app.sendZoom({50, 25}, 2));
  EXPECT_DOUBLE_EQ(scroll_->zoomScale(), 2);
  EXPECT_EQ(picture_->frame(), Rect(0, 0, 400, 200));
  EXPECT_EQ(scroll_->contentSize(), (Size{400, 200}));
  EXPECT_EQ(onScreen({50, 25}), (Point{50, 25}));
  EXPECT_EQ(scroll_->contentOffset(), (Point{50, 25}));

  // Past the maximum: the maximum, still around the fingers (where the content allows).
  ASSERT_TRUE(app.sendZoom({100, 50}, 100));
  EXPECT_DOUBLE_EQ(scroll_->zoomScale(), 4);
  const Point middle = scroll_->convertPointFromView({100, 50}, nullptr);
  EXPECT_EQ(picture_->convertPointFromView(middle, scroll_), (Point{75, 37.5}));
  EXPECT_FALSE(app.sendZoom({100, 50}, 1.25));

  // Past the minimum: the whole picture again, its content back at the origin.
  ASSERT_TRUE(app.sendZoom({100, 50}, 0.01));
  EXPECT_DOUBLE_EQ(scroll_->zoomScale(), 1);
  EXPECT_EQ(picture_->frame(), Rect(0, 0, 200, 100));
  EXPECT_EQ(scroll_->contentOffset(), (Point{0, 0}));
  EXPECT_FALSE(app.sendZoom({100, 50}, 0.5));
  EXPECT_EQ(endedAt_, (std::vector<double>{2, 4, 1}));

  // Outside the scroll view, and with no view to zoom, nothing zooms.
  EXPECT_FALSE(app.sendZoom({250, 300}, 2));
  scroll_->setMaximumZoomScale(1);
  EXPECT_FALSE(app.sendZoom({100, 50}, 2));
}

TEST_F(ZoomingScrollViewTest, ADoubleTapZoomsAllTheWayInAroundTheTapThenOut) {
  int passedOn = 0;
  struct Counter : View {
    int* count;
    void touchesEnded(const Touch& /*touch*/) override { ++*count; }
  };
  // The window's other touches end in a view behind: a tap the scroll view
  // does not use goes on to it.
  auto behind = std::make_unique<Counter>();
  behind->count = &passedOn;
  behind->setFrame({0, 0, 320, 568});
  std::unique_ptr<View> scroll = scroll_->removeFromSuperview();
  Counter* holder = window_.addSubview(std::move(behind));
  holder->addSubview(std::move(scroll));

  testing::tapAt({150, 75});
  EXPECT_EQ(passedOn, 1);
  EXPECT_DOUBLE_EQ(scroll_->zoomScale(), 1);

  testing::doubleTapAt({150, 75});
  EXPECT_DOUBLE_EQ(scroll_->zoomScale(), 4);
  // The tapped point comes to the middle.
  EXPECT_EQ(onScreen({150, 75}), (Point{100, 50}));
  EXPECT_EQ(passedOn, 2);  // the first of the two taps

  testing::doubleTapAt({20, 20});
  EXPECT_DOUBLE_EQ(scroll_->zoomScale(), 1);
  EXPECT_EQ(scroll_->contentOffset(), (Point{0, 0}));

  // Nothing to zoom: a double tap is a touch like any other.
  scroll_->setMaximumZoomScale(1);
  testing::doubleTapAt({150, 75});
  EXPECT_EQ(passedOn, 5);
}

TEST_F(ZoomingScrollViewTest, ZoomingOutBringsTheOffsetInsideTheSmallerContent) {
  scroll_->setZoomScale(4);
  scroll_->setContentOffset({600, 300});
  scroll_->setZoomScale(2);
  EXPECT_EQ(scroll_->contentOffset(), (Point{200, 100}));
  scroll_->setZoomScale(0.5);  // below the minimum
  EXPECT_DOUBLE_EQ(scroll_->zoomScale(), 1);
  EXPECT_EQ(scroll_->contentOffset(), (Point{0, 0}));
}


// A pager of three 300 x 100 pages, each a scroll view of its own (as a
// picture viewer's pages are).
class NestedScrollViewTest : public ::testing::Test {
 protected:
  NestedScrollViewTest() {
    window_.makeKeyAndVisible();
    pager_ = window_.addSubview(std::make_unique<ScrollView>(Rect{0, 0, 300, 100}));
    pager_->setPagingEnabled(true);
    pager_->setContentSize({900, 100});
    for (int i = 0; i < 3; ++i) {
      ScrollView* page = pager_->addSubview(std::make_unique<ScrollView>(Rect{300.0 * i, 0, 300, 100}));
      page->setContentSize({300, 100});
      pages_.push_back(page);
    }
  }

  testing::TestEnvironment env_;
  Window window_;
  ScrollView* pager_ = nullptr;
  std::vector<ScrollView*> pages_;
};

TEST_F(NestedScrollViewTest, ADragThePageCannotUseTurnsThePager) {
  // A page that cannot move sideways: the pager follows the finger and settles on the next page.
  testing::drag(pages_[0], {-200, 0});
  EXPECT_EQ(pager_->contentOffset(), (Point{300, 0}));
  env_.fastForwardBy(seconds(ScrollView::kSettleDuration));
  EXPECT_FALSE(pager_->isDecelerating());

  // A page that can (a zoomed picture): the drag moves the page's content first.
  ScrollView* page = pages_[1];
  page->setContentSize({600, 200});
  testing::drag(page, {-200, 0});
  EXPECT_EQ(page->contentOffset(), (Point{200, 0}));
  EXPECT_EQ(pager_->contentOffset(), (Point{300, 0}));
  // Up and down it moves the page too.
  testing::drag(page, {0, -60});
  EXPECT_EQ(page->contentOffset(), (Point{200, 60}));

  // At its right edge, a drag further left is the pager's; back right, the page's again.
  page->setContentOffset({300, 0});
  testing::drag(page, {-200, 0});
  EXPECT_EQ(page->contentOffset(), (Point{300, 0}));
  EXPECT_EQ(pager_->contentOffset(), (Point{600, 0}));
  env_.fastForwardBy(seconds(ScrollView::kSettleDuration));
  pager_->setContentOffset({300, 0});
  testing::drag(page, {100, 0});
  EXPECT_EQ(page->contentOffset(), (Point{200, 0}));
  EXPECT_EQ(pager_->contentOffset(), (Point{300, 0}));

  // A drag nobody can use stays with the innermost (it bounces there).
  pages_[2]->setAlwaysBounceVertical(true);
  pager_->setContentOffset({600, 0});
  testing::drag(pages_[2], {0, 40}, /*release=*/false);
  EXPECT_TRUE(pages_[2]->isDragging());
  EXPECT_FALSE(pager_->isDragging());
  testing::releaseTouch();
}

}  // namespace
}  // namespace kit
