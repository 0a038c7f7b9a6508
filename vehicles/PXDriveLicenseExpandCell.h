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

  void setDataWithStatus(bool expanded);

  kit::View* expandView() const { return expandView_; }
  kit::View* packupView() const { return packupView_; }
  unsigned type() const { return type_; }

 private:
  unsigned type_;
  kit::View* expandView_ = nullptr;
  kit::View* packupView_ = nullptr;
};
