#pragma once

#include "kit/gui/Button.h"

// A button of the modal alert; it can show a one-pixel divider on its right edge.
class PXMaskAlertButton : public kit::Button {
 public:
  PXMaskAlertButton();
  explicit PXMaskAlertButton(const kit::Rect& frame);
  ~PXMaskAlertButton() override;

  bool isVerticalLineHidden() const { return verticalLineHidden_; }
  // Not hidden: adds the divider, sized from the button's frame at this moment.
  void setVerticalLineHidden(bool hidden);
  kit::View* verticalLine() const { return verticalLine_; }

 private:
  bool verticalLineHidden_ = true;
  kit::View* verticalLine_ = nullptr;
};
