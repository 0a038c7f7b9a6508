#pragma once

#include <optional>
#include <string>

#include "core/model/PXVehicleItem.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"

class PXVehicleManageViewCell;

// What a row of the older car screen asks of it.
class PXVehicleManagerCellDelegate {
 public:
  virtual void vehicleManagerCellDidClickDelete(PXVehicleManageViewCell& /*cell*/, const std::string& /*carID*/) {}

 protected:
  ~PXVehicleManagerCellDelegate() = default;
};

// A row of the older car screen: a bound car (type 1) with its unbind
// button, or a binding record (type 2) with a dot and text for its review state.
class PXVehicleManageViewCell : public kit::TableViewCell {
 public:
  static constexpr char kReuseIdentifier[] = "vehicleCellIdentifier";
  static constexpr int kCarType = 1;
  static constexpr int kRecordType = 2;
  static constexpr double kHeight = 40;

  PXVehicleManageViewCell();

  kit::WeakPtr<PXVehicleManagerCellDelegate> delegate;
  // Nothing for a missing item.
  void setData(const PXVehicleItem* item, int cellType);
  void deleteButtonClicked();

  kit::View* statusView() const { return statusView_; }
  kit::Label* carNumberLabel() const { return carNumberLabel_; }
  kit::Button* deleteButton() const { return deleteButton_; }

 private:
  std::optional<PXVehicleItem> item_;
  kit::View* statusView_ = nullptr;
  kit::Label* carNumberLabel_ = nullptr;
  kit::Button* deleteButton_ = nullptr;
};

// The empty-state row: a picture and "无记录".
class PXVehicleManageNodataCell : public kit::TableViewCell {
 public:
  PXVehicleManageNodataCell();
  kit::Label* tipLabel() const { return tipLabel_; }

 private:
  kit::Label* tipLabel_ = nullptr;
};
