#pragma once

#include <string>

#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"

// A filter of the wanted-persons list: its text with a small arrow right of
// it, both centred together in the button. The text is the filter's whole
// state; the button's own title and image stay unused. Main thread only.
class PXFilterButton : public kit::Button {
 public:
  static constexpr double kArrowWidth = 7;
  static constexpr double kArrowHeight = 4;

  explicit PXFilterButton(const kit::Rect& frame);
  ~PXFilterButton() override;

  const std::string& filterText() const { return filterText_; }
  // Shows `text`, cut to the button's width less 14 points when longer; the
  // same text again changes nothing.
  void setFilterText(const std::string& text);

  kit::Label* filterLabel() const { return filterLabel_; }
  kit::ImageView* filterImageView() const { return filterImageView_; }

 private:
  std::string filterText_;
  kit::Label* filterLabel_ = nullptr;
  kit::ImageView* filterImageView_ = nullptr;
};
