#pragma once

#include <string>

#include "core/model/PXDriveLicenseListItem.h"
#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"

// One point deduction: plate, when recorded, when it happened, the reason
// (wrapped over as many lines as it needs) and the points. Type 2 is the
// light look of the result page; any other type the dark one.
class PXDriveLicenseSearchCell : public kit::TableViewCell {
 public:
  static constexpr unsigned kLightType = 2;

  PXDriveLicenseSearchCell(std::string reuseIdentifier, unsigned licenseType);

  // Nothing changes without a record.
  void setData(const PXDriveLicenseListItem* item, bool isFirstCell);
  // The row height for a deduction: its reason's wrapped height plus 102; 0 for none.
  static double getCellHeight(const PXDriveLicenseListItem* item);

  kit::Label* carNumberLabel() const { return carNumberLabel_; }
  kit::Label* timeLabel() const { return timeLabel_; }
  kit::Label* violateTimeLabel() const { return violateTimeLabel_; }
  kit::Label* reasonLabel() const { return reasonLabel_; }
  kit::Label* minusPointLabel() const { return minusPointLabel_; }
  kit::View* topLineView() const { return topLineView_; }

 protected:
  void layoutSubviews() override;

 private:
  kit::Label* carNumberLabel_ = nullptr;
  kit::Label* timeLabel_ = nullptr;
  kit::Label* violateTimeLabel_ = nullptr;
  kit::Label* reasonLabel_ = nullptr;
  kit::Label* minusPointLabel_ = nullptr;
  kit::View* lineView_ = nullptr;
  kit::View* topLineView_ = nullptr;
  double valueX_ = 0;
};
