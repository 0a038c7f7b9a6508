#include "ui/views/PXRefreshTableHeaderView.h"

#include <algorithm>
#include <cmath>

#include "kit/gui/Animation.h"
#include "kit/gui/Screen.h"
#include "ui/views/PXTurningAnimation.h"

namespace {

constexpr double kRadius = 8.5;
constexpr double kCircleStart = 20;  // pull at which the circle starts to draw

}  // namespace

PXRefreshTableHeaderView::PXRefreshTableHeaderView(const kit::Rect& frame) : PXRefreshTableHeaderView(frame, "refresh.png") {}

PXRefreshTableHeaderView::PXRefreshTableHeaderView(const kit::Rect& frame, const std::string& arrowImageName)
    : kit::View(frame) {
  const double W = kit::Screen::main().bounds().width;
  const double h = frame.height;
  const double scale = kit::Screen::main().scale();
  setAutoresizingMask(kit::kFlexibleWidth);
  setBackgroundColor(kit::Color::fromFloats(226 / 255.f, 231 / 255.f, 237 / 255.f));
  setOpaque(true);
  setName("refreshHeader");

  auto circle = std::make_unique<kit::ShapeLayer>();
  circle->setPath(kit::Path::roundedRect({-kRadius, -kRadius, 2 * kRadius, 2 * kRadius}, kRadius));
  circle->setPosition({W / 2, h - 10 - kRadius});
  circle->setShouldRasterize(true);
  circle->setRasterizationScale(2 * scale);
  circle->setFillColor(kit::Color::clear());
  circle->setStrokeColor(kit::Color::fromFloats(0.345f, 0.592f, 0.835f));
  circle->setLineWidth(2);
  circle->setHidden(true);
  circleLayer_ = layer()->addSublayer(std::move(circle));

  auto spinner = std::make_unique<kit::Layer>();
  spinner->setFrame({(W - 19) / 2, h - 29, 19, 19});
  spinner->setContentsGravity(kit::ContentsGravity::kResizeAspect);
  spinner->setContents(kit::Image::named(arrowImageName));
  spinner->setContentsScale(scale);
  spinner->setHidden(true);
  arrowImage_ = layer()->addSublayer(std::move(spinner));

  setState(kNormal);
}

PXRefreshTableHeaderView::~PXRefreshTableHeaderView() = default;

bool PXRefreshTableHeaderView::delegateIsLoading() {
  PXRefreshTableHeaderDelegate* d = delegate.get();
  return d && d->pxRefreshTableHeaderDataSourceIsLoading(*this);
}

void PXRefreshTableHeaderView::setState(State state) {
  if (state == kLoading) showCircleAnimation();
  state_ = state;
}

void PXRefreshTableHeaderView::showCircleAnimation() {
  // A refresh started while the last one's gap still closes keeps its spinner.
  closeTimer_.stop();
  circleLayer_->setHidden(true);
  arrowImage_->setHidden(false);
  arrowImage_->addAnimation(PXTurningAnimation(0.5), kRotationKey);
}

void PXRefreshTableHeaderView::pxRefreshScrollViewDidScroll(kit::ScrollView& scrollView) {
  const double y = scrollView.contentOffset().y;
  if (state_ == kLoading) {
    scrollView.setContentInset({std::min(std::max(-y, 0.0), kThreshold), 0, 0, 0});
    return;
  }
  if (!scrollView.isDragging()) return;
  const bool loading = delegateIsLoading();
  if (state_ == kPulling && y > -kThreshold && y < 0 && !loading) {
    setState(kNormal);
  } else if (state_ == kNormal && y < -kThreshold && !loading) {
    setState(kPulling);
  }
  if (scrollView.contentInset().top != 0) scrollView.setContentInset({});
  circleLayer_->setHidden(false);
  const double pull = std::min(std::fabs(y), kThreshold);
  circleLayer_->setStrokeEnd(pull < kCircleStart ? 0 : (pull - kCircleStart) / (kThreshold - kCircleStart));
}

void PXRefreshTableHeaderView::pxRefreshScrollViewDidEndDragging(kit::ScrollView& scrollView) {
  const bool loading = delegateIsLoading();
  if (scrollView.contentOffset().y <= -kThreshold && !loading) {
    setState(kLoading);
    kit::View::animate(0.2, [&scrollView] { scrollView.setContentInset({kGap, 0, 0, 0}); });
    if (PXRefreshTableHeaderDelegate* d = delegate.get()) d->pxRefreshTableHeaderDidTriggerRefresh(*this);
  }
}

void PXRefreshTableHeaderView::pxRefreshScrollViewDataSourceDidFinishedLoading(kit::ScrollView& scrollView) {
  kit::View::animate(kCloseDuration, [&scrollView] { scrollView.setContentInset({}); });
  // When the gap has closed. Safe: the timer is a member of this header.
  closeTimer_.start(kit::milliseconds(500), [this] {
    arrowImage_->removeAnimation(kRotationKey);
    arrowImage_->setHidden(true);
    circleLayer_->setHidden(false);
  });
  setState(kNormal);
}

void PXRefreshTableHeaderView::showLoadingView(kit::ScrollView& scrollView) {
  const kit::Size size = scrollView.contentSize();
  if (size.width != 0 || size.height != 0) {
    scrollView.setContentOffset({0, -kGap});
  } else {
    scrollView.setContentInset({kGap, 0, 0, 0});
  }
  setState(kLoading);
}

void PXRefreshTableHeaderView::hideLoadingView(kit::ScrollView& scrollView) {
  kit::View::animate(0.5, [&scrollView] {
    scrollView.setContentOffset({0, 0});
    scrollView.setContentInset({});
  });
  pxRefreshScrollViewDataSourceDidFinishedLoading(scrollView);
}
