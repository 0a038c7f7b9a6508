#pragma once

#include <cstdint>

#include "kit/gui/View.h"

class NCBarButton;
class PXTabViewDelegate;

// One tab of the pager's strip: a bar button filling it and a thin divider on
// its right. Tab type 0 is a segment with framed pictures; any other type is a
// plain button. The view's tag is its tab index; a touch down on the button
// tells the delegate (the pager, which owns the strip). Main thread only.
class PXTabView : public kit::View {
 public:
  PXTabView(const kit::Rect& frame, uint64_t tabType, uint64_t index);
  ~PXTabView() override;

  NCBarButton* button() const { return button_; }
  bool selected() const { return selected_; }
  void setSelected(bool selected);
  bool showVerticalRightLine() const { return showVerticalRightLine_; }
  void setShowVerticalRightLine(bool show);
  kit::View* verticalRightLineView() const { return verticalRightLineView_; }
  void selectButton();

  PXTabViewDelegate* delegate = nullptr;

 private:
  NCBarButton* button_ = nullptr;
  kit::View* verticalRightLineView_ = nullptr;
  bool selected_ = false;
  bool showVerticalRightLine_ = false;
};
