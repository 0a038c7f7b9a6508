#pragma once

#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"

// The one row of a car without violations: two pictures and
// "近期没有任何违章信息\n或交管局未录入". As high as the content area.
class PXVehicleDetailNoDataCell : public kit::TableViewCell {
 public:
  static constexpr char kIdentifier[] = "PXVehicleDetailNoDataCell";
  static constexpr char kNoDataText[] = "近期没有任何违章信息\n或交管局未录入";

  PXVehicleDetailNoDataCell();
  ~PXVehicleDetailNoDataCell() override;

  kit::Label* textLabelView() const { return label_; }

 protected:
  void layoutSubviews() override;

 private:
  kit::ImageView* goodImageView_ = nullptr;
  kit::Label* label_ = nullptr;
  kit::ImageView* noneImageView_ = nullptr;
};
