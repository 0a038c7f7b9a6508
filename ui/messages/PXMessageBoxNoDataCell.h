#pragma once

#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"

// The one row of an empty message box: a picture and "暂无消息".
class PXMessageBoxNoDataCell : public kit::TableViewCell {
 public:
  static constexpr char kIdentifier[] = "PXMessageBoxCellNoDataIdentifier";
  static constexpr char kNoDataText[] = "暂无消息";

  PXMessageBoxNoDataCell();
  ~PXMessageBoxNoDataCell() override;

  kit::Label* titleLabel() const { return titleLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  kit::ImageView* noDataImageView_ = nullptr;
  kit::Label* titleLabel_ = nullptr;
};
