#pragma once

#include <memory>

#include "kit/base/Value.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"

class PXCarBindingListCell;

// What a bound-cars card asks of its list.
class PXCarBindingListCellDelegate {
 public:
  virtual void carBindingCellModifyCar(PXCarBindingListCell& cell,
                                       const std::shared_ptr<kit::Value>& car) = 0;
  virtual void carBindingCellUnbindCar(PXCarBindingListCell& cell,
                                       const std::shared_ptr<kit::Value>& car) = 0;

 protected:
  ~PXCarBindingListCellDelegate() = default;
};

// One bound car as a framed card: the plate, the owner badge, and the
// buttons "修改" and "解绑", which tell the delegate.
class PXCarBindingListCell : public kit::TableViewCell {
 public:
  static constexpr double kHeight = 110;

  PXCarBindingListCell();

  void setCarInfo(std::weak_ptr<kit::Value> car) { carInfo_ = std::move(car); }
  kit::WeakPtr<PXCarBindingListCellDelegate> delegate;

  void modifyButtonClicked();
  void unbindButtonClicked();

  kit::Label* carNumberLabel() const { return carNumberLabel_; }
  kit::Label* ownerImageView() const { return ownerImageView_; }
  kit::View* rectView() const { return rectView_; }
  kit::Button* modifyButton() const { return modifyButton_; }
  kit::Button* unbindButton() const { return unbindButton_; }

 private:
  std::weak_ptr<kit::Value> carInfo_;
  kit::Label* carNumberLabel_ = nullptr;
  kit::Label* ownerImageView_ = nullptr;
  kit::View* rectView_ = nullptr;
  kit::Button* modifyButton_ = nullptr;
  kit::Button* unbindButton_ = nullptr;
};
