#pragma once

#include <array>
#include <functional>
#include <string>

#include "kit/gui/Label.h"
#include "kit/gui/ScrollView.h"
#include "kit/gui/View.h"

namespace kit {

// A pull-to-refresh header of one line of text that says what the pull will
// do. It lives in the scroll view (its superview) just above the content and
// does not watch it: the scroll view's delegate forwards the scroll and
// end-of-drag events. Pulled past its height and let go, it keeps its height
// free above the content and calls onRefreshing once; endRefreshing() closes
// the gap. Main thread only.
//
//   header_ = table->addSubview(std::make_unique<kit::RefreshHeader>(table->bounds().width));
//   header_->setTitle("下拉刷新", kit::RefreshHeader::State::kIdle);
//   header_->onRefreshing = [this] { reload(); };  // Safe: the header is in this screen's table.
class RefreshHeader : public View {
 public:
  enum class State { kIdle, kPulling, kRefreshing };
  static constexpr double kHeight = 54;
  static constexpr double kAnimationDuration = 0.25;

  explicit RefreshHeader(double width);
  ~RefreshHeader() override;

  std::function<void()> onRefreshing;

  // The text shown in `state`.
  void setTitle(std::string title, State state);
  State state() const { return state_; }
  bool isRefreshing() const { return state_ == State::kRefreshing; }
  Label* stateLabel() const { return stateLabel_; }

  void scrollViewDidScroll(ScrollView& scrollView);
  void scrollViewDidEndDragging(ScrollView& scrollView);
  void endRefreshing();

 private:
  void setState(State state);

  State state_ = State::kIdle;
  std::array<std::string, 3> titles_;
  Label* stateLabel_ = nullptr;
};

}  // namespace kit
