#include "kit/gui/RefreshHeader.h"

namespace kit {

RefreshHeader::RefreshHeader(double width) : View(Rect{0, -kHeight, width, kHeight}) {
  setAutoresizingMask(kFlexibleWidth);
  setBackgroundColor(Color::clear());
  setName("refreshHeader");
  auto label = std::make_unique<Label>(bounds());
  label->setAutoresizingMask(kFlexibleWidth);
  label->setFont(Font::boldSystem(14));
  label->setTextAlignment(TextAlign::kCenter);
  label->setBackgroundColor(Color::clear());
  label->setName("stateLabel");
  stateLabel_ = addSubview(std::move(label));
}

RefreshHeader::~RefreshHeader() = default;

void RefreshHeader::setTitle(std::string title, State state) {
  titles_[static_cast<size_t>(state)] = std::move(title);
  if (state == state_) stateLabel_->setText(titles_[static_cast<size_t>(state)]);
}

void RefreshHeader::setState(State state) {
  state_ = state;
  stateLabel_->setText(titles_[static_cast<size_t>(state)]);
}

void RefreshHeader::scrollViewDidScroll(ScrollView& scrollView) {
  if (state_ == State::kRefreshing) return;
  // Let go short of the height, the content settles back without a refresh.
  const bool pulledFarEnough = scrollView.isDragging() && scrollView.contentOffset().y < -kHeight;
  const State state = pulledFarEnough ? State::kPulling : State::kIdle;
  if (state != state_) setState(state);
}

void RefreshHeader::scrollViewDidEndDragging(ScrollView& scrollView) {
  if (state_ != State::kPulling) return;
  setState(State::kRefreshing);
  animate(kAnimationDuration, [&scrollView] { scrollView.setContentInset({kHeight, 0, 0, 0}); });
  if (onRefreshing) onRefreshing();
}

void RefreshHeader::endRefreshing() {
  if (state_ != State::kRefreshing) return;
  setState(State::kIdle);
  if (auto* scrollView = dynamic_cast<ScrollView*>(superview())) {
    animate(kAnimationDuration, [scrollView] { scrollView->setContentInset({}); });
  }
}

}  // namespace kit
