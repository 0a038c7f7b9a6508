#include "ui/views/PXLoadMoreTableFooterView.h"

namespace {

// The offset at which the end of the content reaches the bottom of the view.
double endOffset(const kit::ScrollView& scrollView) {
  return scrollView.contentSize().height - scrollView.bounds().height;
}

}  // namespace

PXLoadMoreTableFooterView::PXLoadMoreTableFooterView(const kit::Rect& frame) : kit::View(frame) {
  setAutoresizingMask(kit::kFlexibleWidth);
  setBackgroundColor(kit::Color::fromFloats(226 / 255.f, 231 / 255.f, 237 / 255.f));
  setName("loadMoreFooter");
  auto indicator = std::make_unique<kit::ActivityIndicatorView>(kit::ActivityIndicatorView::Style::kGray);
  indicator->setBackgroundColor(kit::Color::clear());
  indicator->setFrame({(frame.width - 20) / 2, 10, 20, 20});
  indicator->setAutoresizingMask(kit::kFlexibleLeftMargin | kit::kFlexibleRightMargin);
  activityView_ = addSubview(std::move(indicator));
  setState(kNormal);
}

PXLoadMoreTableFooterView::~PXLoadMoreTableFooterView() = default;

bool PXLoadMoreTableFooterView::delegateIsLoading() {
  PXLoadMoreTableFooterDelegate* d = delegate.get();
  return d && d->loadMoreTableFooterDataSourceIsLoading(*this);
}

void PXLoadMoreTableFooterView::setState(State state) {
  if (state == kPulling) activityView_->startAnimating();
  if (state == kNormal) activityView_->stopAnimating();
  state_ = state;
}

void PXLoadMoreTableFooterView::loadMoreScrollViewDidScroll(kit::ScrollView& scrollView) {
  if (state_ == kLoading || !scrollView.isDragging()) return;
  const bool loading = delegateIsLoading();
  const double y = scrollView.contentOffset().y;
  const double E = endOffset(scrollView);
  if (state_ == kPulling && y > 0 && y < E + kThreshold && !loading) {
    setState(kNormal);
  } else if (state_ == kNormal && y > E + kThreshold && !loading) {
    setState(kPulling);
  } else if (y > E && !activityView_->isAnimating()) {
    activityView_->startAnimating();
  }
}

void PXLoadMoreTableFooterView::loadMoreScrollViewDidEndDragging(kit::ScrollView& scrollView) {
  const bool loading = delegateIsLoading();
  if (scrollView.contentOffset().y > endOffset(scrollView) + kThreshold && !loading) {
    // A load can end inside the call (offline, the request fails as it is
    // sent); the footer then has nothing to wait for and keeps no gap open.
    finishedDuringTrigger_ = false;
    triggering_ = true;
    if (PXLoadMoreTableFooterDelegate* d = delegate.get()) d->loadMoreTableFooterDidTriggerLoadMore(*this);
    triggering_ = false;
    if (finishedDuringTrigger_) return;
    setState(kLoading);
    kit::View::animate(0.2, [&scrollView] { scrollView.setContentInset({0, 0, kGap, 0}); });
  }
}

void PXLoadMoreTableFooterView::loadMoreScrollViewDataSourceDidFinishedLoading(kit::ScrollView& scrollView) {
  if (triggering_) finishedDuringTrigger_ = true;
  kit::View::animate(0.3, [&scrollView] { scrollView.setContentInset({}); });
  setState(kNormal);
}
