#pragma once

#include "kit/base/WeakPtr.h"
#include "kit/gui/Controls.h"
#include "kit/gui/ScrollView.h"
#include "kit/gui/View.h"

class PXLoadMoreTableFooterView;

class PXLoadMoreTableFooterDelegate {
 public:
  // Load the next page.
  virtual void loadMoreTableFooterDidTriggerLoadMore(PXLoadMoreTableFooterView& /*footer*/) {}
  // True while a load runs (a delegate that does not say counts as not loading).
  virtual bool loadMoreTableFooterDataSourceIsLoading(PXLoadMoreTableFooterView& /*footer*/) { return false; }

 protected:
  ~PXLoadMoreTableFooterDelegate() = default;
};

// The load-more footer placed below a list's content. The list forwards its
// scroll and end-of-drag events; pulled 65 points past the end of the content
// and let go, the footer asks for the next page, turns an activity indicator
// and keeps a 60-point gap below the content. Main thread only.
class PXLoadMoreTableFooterView : public kit::View {
 public:
  enum State { kPulling = 0, kNormal = 1, kLoading = 2 };
  static constexpr double kThreshold = 65;
  static constexpr double kGap = 60;

  explicit PXLoadMoreTableFooterView(const kit::Rect& frame);
  ~PXLoadMoreTableFooterView() override;

  kit::WeakPtr<PXLoadMoreTableFooterDelegate> delegate;

  State state() const { return state_; }
  void setState(State state);

  void loadMoreScrollViewDidScroll(kit::ScrollView& scrollView);
  void loadMoreScrollViewDidEndDragging(kit::ScrollView& scrollView);
  void loadMoreScrollViewDataSourceDidFinishedLoading(kit::ScrollView& scrollView);

  kit::ActivityIndicatorView* activityView() const { return activityView_; }

 private:
  bool delegateIsLoading();

  State state_ = kNormal;
  bool triggering_ = false;  // inside the delegate's loadMoreTableFooterDidTriggerLoadMore
  bool finishedDuringTrigger_ = false;
  kit::ActivityIndicatorView* activityView_ = nullptr;
};
