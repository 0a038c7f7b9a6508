#pragma once

#include <memory>

#include "kit/gui/View.h"
#include "ui/base/PXNavigationBarButton.h"

// Any view placed in the bar like a bar button (laid out the same way), with
// no action of its own.
class PXNavigationBarView : public kit::View {
 public:
  using Side = PXNavigationBarButton::Side;

  // Null when `view` is null.
  static std::unique_ptr<PXNavigationBarView> create(Side side, std::unique_ptr<kit::View> view);
  PXNavigationBarView(Side side, std::unique_ptr<kit::View> view);
  ~PXNavigationBarView() override;

  kit::View* innerView() const { return inner_; }

 private:
  kit::View* inner_ = nullptr;
};
