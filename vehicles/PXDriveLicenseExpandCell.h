#pragma once

#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"

// The row that folds and unfolds the deductions: folded, a pill "查看记分明细"
// with two chevrons below; unfolded, "收起" with an up arrow. Type 2 is the
// light look of the result page; any other type the dark one.
class PXDriveLicenseExpandCell : public kit::TableViewCell {
 public:
  static constexpr double kFoldedHeight = 84;
  static constexpr double kUnfoldedHeight = 50;

  PXDriveLicenseExpandCell(std::string reuseIdentifier, unsigned licenseType);

  // Unfolded: the unfolded look, the chevrons' animations removed (which ends
  // their loop). Folded: the folded look and the chevron loop started.
  void setDataWithStatus(bool expanded);
  // The chevrons fade in turn, lower then upper, 0.3 s each, for as long as
  // each step finishes.
  void downArrowImageAnimation();

  kit::View* expandView() const { return expandView_; }
  kit::View* packupView() const { return packupView_; }
  unsigned type() const { return type_; }
  kit::View* downImage1View() const { return downImage1View_; }
  kit::View* downImage2View() const { return downImage2View_; }

 private:
  static constexpr char kArrowAnimation[] = "arrowAnimation";
  void animateArrow(kit::View* arrow, bool lowerNext);

  unsigned type_;
  kit::View* downImage1View_ = nullptr;
  kit::View* downImage2View_ = nullptr;
  kit::View* expandView_ = nullptr;
  kit::View* packupView_ = nullptr;
};
