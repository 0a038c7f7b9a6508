#pragma once

#include "core/model/PXViolationListItem.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"

// One queried car: its plate, the number of violations with the total fine
// and points, and the time of the last update. 85 high; only the first row
// draws a line along its top. Main thread only.
class PXVehicleListTableViewCell : public kit::TableViewCell {
 public:
  static constexpr char kIdentifier[] = "PXVehicleListTableViewCell";
  static constexpr double kHeight = 85;

  PXVehicleListTableViewCell();
  ~PXVehicleListTableViewCell() override;

  void setData(const PXViolationListItem& car, bool isFirstRow);

  kit::View* topLine() const { return topLine_; }
  kit::Label* plateLabel() const { return plateLabel_; }
  kit::Label* countLabel() const { return countLabel_; }
  kit::Label* moneyLabel() const { return moneyLabel_; }
  kit::Label* pointLabel() const { return pointLabel_; }
  kit::Label* updateLabel() const { return updateLabel_; }
  kit::ImageView* arrowView() const { return arrowView_; }

 protected:
  void layoutSubviews() override;

 private:
  kit::View* topLine_ = nullptr;
  kit::View* bottomLine_ = nullptr;
  kit::ImageView* carView_ = nullptr;
  kit::Label* plateLabel_ = nullptr;
  kit::Label* countTitleLabel_ = nullptr;
  kit::Label* countLabel_ = nullptr;
  kit::Label* moneyTitleLabel_ = nullptr;
  kit::Label* moneyLabel_ = nullptr;
  kit::Label* pointTitleLabel_ = nullptr;
  kit::Label* pointLabel_ = nullptr;
  kit::Label* updateLabel_ = nullptr;
  kit::ImageView* arrowView_ = nullptr;
};
