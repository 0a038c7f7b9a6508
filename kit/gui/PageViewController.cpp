#include "kit/gui/PageViewController.h"

#include <cmath>

#include "kit/gui/Screen.h"

namespace kit {

namespace {
// A swipe past this part of a page turns it.
constexpr double kTurnFraction = 0.2;
// So does a shorter one let go while moving this fast (points per second).
constexpr double kFlickSpeed = 300;
// A finger that held still this long before letting go flicks nothing.
constexpr double kStillSeconds = 0.1;
}  // namespace

PageViewController::PageViewController() = default;

PageViewController::~PageViewController() { clear(); }

void PageViewController::loadView() {
  auto root = std::make_unique<View>(Screen::main().bounds());
  auto scroll = std::make_unique<ScrollView>();
  scroll->setFrame(root->bounds());
  scroll->setAutoresizingMask(kFlexibleWidth | kFlexibleHeight);
  scroll->setPagingEnabled(true);
  scroll->setShowsHorizontalScrollIndicator(false);
  scroll->setShowsVerticalScrollIndicator(false);
  scroll->setDelegate(this);
  scrollView_ = root->addSubview(std::move(scroll));
  setView(std::move(root));
}

ScrollView* PageViewController::scrollView() {
  view();
  return scrollView_;
}

void PageViewController::clear() {
  hide(before_);
  hide(after_);
  hide(incoming_);
  if (current_) current_->detachView();
  current_ = nullptr;
  completion_ = nullptr;
}

void PageViewController::show(ViewController* page, double x) {
  if (!page) return;
  page->attachView(scrollView(), scrollView_->subviews().size());
  const Rect b = scrollView_->bounds();
  page->view()->setFrame({x, 0, b.width, b.height});
}

void PageViewController::hide(ViewController*& page) {
  if (page && page != current_) page->detachView();
  page = nullptr;
}

void PageViewController::recentre() {
  hide(before_);
  hide(after_);
  const double w = scrollView()->bounds().width;
  scrollView_->setContentSize({3 * w, scrollView_->bounds().height});
  show(current_, w);
  scrollView_->setContentOffset({w, 0});
}

void PageViewController::turnTo(ViewController* page) {
  ViewController* old = current_;
  current_ = page;
  if (old && old != page) old->detachView();
  recentre();
}

void PageViewController::viewDidLayoutSubviews() {
  if (!scrollView_->isDragging() && !scrollView_->isDecelerating() && !incoming_) recentre();
}

void PageViewController::setViewController(ViewController* page, PageDirection direction, bool animated,
                                           std::function<void(bool)> completion) {
  if (incoming_) scrollViewDidEndScrollingAnimation(*scrollView());  // the earlier switch ends first
  // So does a let-go swipe still settling: the delegate hears of the page it
  // came to rest on before this switch begins, never after it.
  scrollView()->endDecelerating();
  if (!animated || !page || !current_ || page == current_) {
    turnTo(page);
    if (completion) completion(true);
    return;
  }
  const double w = scrollView()->bounds().width;
  incoming_ = page;
  completion_ = std::move(completion);
  const double x = direction == PageDirection::kForward ? 2 * w : 0;
  show(page, x);
  scrollView_->setContentOffset({x, 0}, /*animated=*/true);
}

void PageViewController::scrollViewDidEndScrollingAnimation(ScrollView& /*scrollView*/) {
  if (!incoming_) return;
  ViewController* page = incoming_;
  incoming_ = nullptr;
  turnTo(page);
  if (auto completion = std::move(completion_)) {
    completion_ = nullptr;
    completion(true);
  }
}

void PageViewController::scrollViewDidScroll(ScrollView& /*scrollView*/) {
  if (!scrollView_ || !scrollView_->isDragging()) return;
  const TimeTicks now = TimeTicks::now();
  const double x = scrollView_->contentOffset().x;
  const double elapsed = std::chrono::duration<double>(now - lastMoveTime_).count();
  // Moves reported at the same instant say nothing of speed: the last
  // measured speed stands until time passes.
  if (elapsed > 0) {
    moveSpeed_ = (x - lastMoveX_) / elapsed;
    lastMoveTime_ = now;
  }
  lastMoveX_ = x;
}

double PageViewController::releaseSpeed() const {
  const double still = std::chrono::duration<double>(TimeTicks::now() - lastMoveTime_).count();
  return still > kStillSeconds ? 0 : moveSpeed_;
}

void PageViewController::scrollViewWillBeginDragging(ScrollView& /*scrollView*/) {
  lastMoveTime_ = TimeTicks::now();
  lastMoveX_ = scrollView_->contentOffset().x;
  moveSpeed_ = 0;
  if (!current_ || !dataSource) return;
  const double w = scrollView_->bounds().width;
  before_ = dataSource->viewControllerBefore(*this, *current_);
  after_ = dataSource->viewControllerAfter(*this, *current_);
  show(before_, 0);
  show(after_, 2 * w);
}

void PageViewController::scrollViewWillEndDragging(ScrollView& /*scrollView*/, Point /*velocity*/,
                                                   Point* targetOffset) {
  const double w = scrollView_->bounds().width;
  const double moved = scrollView_->contentOffset().x - w;
  // A flick counts only in the way the page has moved: a finger that turns
  // back at the end leaves the page where it was.
  const double speed = releaseSpeed();
  const bool flickBack = moved < 0 && speed <= -kFlickSpeed;
  const bool flickForward = moved > 0 && speed >= kFlickSpeed;
  ViewController* pending = nullptr;
  double x = w;
  if ((moved < -w * kTurnFraction || flickBack) && before_) {
    x = 0;
    pending = before_;
  } else if ((moved > w * kTurnFraction || flickForward) && after_) {
    x = 2 * w;
    pending = after_;
  }
  *targetOffset = {x, 0};
  if (pending && delegate) delegate->willTransitionToViewController(*this, pending);
}

void PageViewController::scrollViewDidEndDragging(ScrollView& /*scrollView*/, bool willDecelerate) {
  if (!willDecelerate) finishSwipe();
}

void PageViewController::scrollViewDidEndDecelerating(ScrollView& /*scrollView*/) { finishSwipe(); }

void PageViewController::finishSwipe() {
  if (!current_) return;
  const double w = scrollView_->bounds().width;
  const double x = scrollView_->contentOffset().x;
  ViewController* previous = current_;
  ViewController* next = previous;
  if (x <= 0.5 && before_) {
    next = before_;
  } else if (x >= 2 * w - 0.5 && after_) {
    next = after_;
  }
  turnTo(next);
  const bool completed = next != previous;
  if (delegate) delegate->didFinishAnimating(*this, true, previous, completed);
}

}  // namespace kit
