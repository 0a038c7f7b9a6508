#pragma once

#include <memory>
#include <string>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"
#include "kit/gui/Window.h"

class PXVehicleAddMaskAlertView;

// Told when "确定绑定" is pressed.
class PXVehicleAddMaskAlertViewDelegate {
 public:
  virtual void popAlertViewTrack(PXVehicleAddMaskAlertView& /*alert*/) {}

 protected:
  ~PXVehicleAddMaskAlertViewDelegate() = default;
};

// A plate row of the adoption alert: a select mark and the plate; a tap
// anywhere on the row toggles the mark and the row's grey.
class PXVehicleAddMaskTableViewCell : public kit::TableViewCell {
 public:
  static constexpr char kReuseIdentifier[] = "maskAlertCellIdentifier";
  static constexpr char kSamplePlate[] = "京A12345";

  PXVehicleAddMaskTableViewCell();

  void setData();
  // Places the mark and the plate centred across the row.
  void layoutRow();
  void buttonClicked();
  bool isRowSelected() const { return isSelected_; }

  kit::ImageView* statusImageView() const { return statusImageView_; }
  kit::Label* carNumberLabel() const { return carNumberLabel_; }
  kit::Button* transButton() const { return transButton_; }

 private:
  kit::ImageView* statusImageView_ = nullptr;
  kit::Label* carNumberLabel_ = nullptr;
  kit::Button* transButton_ = nullptr;
  bool isSelected_ = false;
};

// "是否将以下绑定为我的爱车": a dimmed window of its own with a card of plate
// rows and the button "确定绑定". A press on the button tells the delegate,
// then hides the alert; a tap on the dimmed area only hides it. Hiding drops
// the delegate. The selection stays in the rows. Main thread only.
class PXVehicleAddMaskAlertView : public kit::View, public kit::TableViewDataSource, public kit::TableViewDelegate {
 public:
  static constexpr int kRows = 3;
  static constexpr double kRowHeight = 43;

  PXVehicleAddMaskAlertView();
  ~PXVehicleAddMaskAlertView() override;

  kit::WeakPtr<PXVehicleAddMaskAlertViewDelegate> delegate;

  void updateViews();
  void show();
  void hide();
  void confirmButtonClicked();
  void contentControlPressed();

  // kit::TableViewDataSource / kit::TableViewDelegate:
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

  kit::Window* window() const { return window_.get(); }
  kit::View* backgroundView() const { return backgroundView_; }
  kit::Label* tipsLabel() const { return tipsLabel_; }
  kit::TableView* tableView() const { return tableView_; }
  kit::Button* confirmButton() const { return confirmButton_; }

 private:
  void initViews();

  std::unique_ptr<kit::Window> window_;
  kit::View* backgroundView_ = nullptr;
  kit::Label* tipsLabel_ = nullptr;
  kit::TableView* tableView_ = nullptr;
  kit::Button* confirmButton_ = nullptr;
};
