#pragma once

#include <string>

#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"

// A row of the filter pickers: its text, a check mark when it is the current
// choice, and a bottom line unless it is the last row of its section.
class PXReportFilterCell : public kit::TableViewCell {
 public:
  static constexpr char kIdentifier[] = "filterCellIdentifier";
  static constexpr double kHeight = 44;

  PXReportFilterCell();
  ~PXReportFilterCell() override;

  // Without a text nothing changes.
  void setData(const std::string* text, const std::string& selectText, bool isLast);

  kit::Label* filterLabel() const { return filterLabel_; }
  kit::ImageView* filterImageView() const { return filterImageView_; }
  kit::View* lineView() const { return lineView_; }

 private:
  kit::Label* filterLabel_ = nullptr;
  kit::ImageView* filterImageView_ = nullptr;
  kit::View* lineView_ = nullptr;
};
