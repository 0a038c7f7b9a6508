#pragma once

#include <string>

#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Layer.h"
#include "kit/gui/ScrollView.h"
#include "kit/gui/View.h"

class PXRefreshTableHeaderView;

class PXRefreshTableHeaderDelegate {
 public:
  // Start reloading.
  virtual void pxRefreshTableHeaderDidTriggerRefresh(PXRefreshTableHeaderView& /*header*/) {}
  // True while a load runs (a delegate that does not say counts as not loading).
  virtual bool pxRefreshTableHeaderDataSourceIsLoading(PXRefreshTableHeaderView& /*header*/) { return false; }

 protected:
  ~PXRefreshTableHeaderDelegate() = default;
};

// The pull-to-refresh header placed just above a list's content. It does not
// watch the scroll view: the list forwards its scroll and end-of-drag events
// and says when loading has finished. Pulled 65 points and let go, it turns
// a spinner, keeps a 60-point gap above the content and asks its delegate to
// reload; a progress circle grows with the pull. Main thread only.
class PXRefreshTableHeaderView : public kit::View {
 public:
  enum State { kPulling = 0, kNormal = 1, kLoading = 2 };
  static constexpr double kThreshold = 65;
  static constexpr double kGap = 60;
  static constexpr char kRotationKey[] = "rotation";
  static constexpr double kCloseDuration = 0.5;

  PXRefreshTableHeaderView(const kit::Rect& frame, const std::string& arrowImageName);
  explicit PXRefreshTableHeaderView(const kit::Rect& frame);
  ~PXRefreshTableHeaderView() override;

  kit::WeakPtr<PXRefreshTableHeaderDelegate> delegate;

  State state() const { return state_; }
  void setState(State state);
  void showCircleAnimation();

  void pxRefreshScrollViewDidScroll(kit::ScrollView& scrollView);
  void pxRefreshScrollViewDidEndDragging(kit::ScrollView& scrollView);
  void pxRefreshScrollViewDataSourceDidFinishedLoading(kit::ScrollView& scrollView);
  void showLoadingView(kit::ScrollView& scrollView);
  void hideLoadingView(kit::ScrollView& scrollView);

  kit::ShapeLayer* circleLayer() const { return circleLayer_; }
  kit::Layer* arrowImage() const { return arrowImage_; }

 private:
  bool delegateIsLoading();

  State state_ = kNormal;
  kit::ShapeLayer* circleLayer_ = nullptr;
  kit::Layer* arrowImage_ = nullptr;
  kit::OneShotTimer closeTimer_;
};
