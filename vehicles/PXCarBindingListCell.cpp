#include "vehicles/PXCarBindingListCell.h"

#include "core/kit/PXColor.h"
#include "kit/gui/Screen.h"

PXCarBindingListCell::PXCarBindingListCell() {
  setBackgroundColor(kit::Color::clear());
  const double w = kit::Screen::main().bounds().width;
  auto rect = std::make_unique<kit::View>(kit::Rect{15, 0, w - 30, kHeight});
  rect->setBackgroundColor(kit::Color::white());
  rect->layer()->setBorderWidth(0.5);
  rect->layer()->setBorderColor(PXColor::colorWithHex(0xFFD4D4D4));
  rectView_ = contentView()->addSubview(std::move(rect));

  auto plate = std::make_unique<kit::Label>(kit::Rect{15, 15, w - 150, 30});
  plate->setFont(kit::Font::system(22));
  plate->setTextColor(PXColor::colorWithHex(0xFF222222));
  carNumberLabel_ = rectView_->addSubview(std::move(plate));

  auto owner = std::make_unique<kit::Label>(kit::Rect{w - 110, 18, 50, 22});
  owner->setText("车主");
  owner->setFont(kit::Font::system(12));
  owner->setTextColor(kit::Color::white());
  owner->setBackgroundColor(PXColor::colorWithHex(0xFF5B98D3));
  owner->setTextAlignment(kit::TextAlign::kCenter);
  ownerImageView_ = rectView_->addSubview(std::move(owner));

  auto line = std::make_unique<kit::View>(kit::Rect{0, 60, w - 30, 0.5});
  line->setBackgroundColor(PXColor::colorWithHex(0xFFD4D4D4));
  rectView_->addSubview(std::move(line));

  auto button = [&](double x, const char* title, const char* name) {
    auto b = std::make_unique<kit::Button>(kit::Rect{x, 60, (w - 30) / 2, 50});
    b->setTitle(title, kit::ControlState::kNormal);
    b->setTitleColor(PXColor::colorWithHex(0xFF5B98D3), kit::ControlState::kNormal);
    b->setName(name);
    return rectView_->addSubview(std::move(b));
  };
  modifyButton_ = button(0, "修改", "modifyButton");
  unbindButton_ = button((w - 30) / 2, "解绑", "unbindButton");
  // Safe: the buttons belong to this cell.
  modifyButton_->addAction(kit::ControlEvent::kTouchUpInside,
                           [this](kit::Control&) { modifyButtonClicked(); });
  unbindButton_->addAction(kit::ControlEvent::kTouchUpInside,
                           [this](kit::Control&) { unbindButtonClicked(); });
}

void PXCarBindingListCell::modifyButtonClicked() {
  std::shared_ptr<kit::Value> car = carInfo_.lock();
  if (PXCarBindingListCellDelegate* d = delegate.get(); d && car)
    d->carBindingCellModifyCar(*this, car);
}

void PXCarBindingListCell::unbindButtonClicked() {
  std::shared_ptr<kit::Value> car = carInfo_.lock();
  if (PXCarBindingListCellDelegate* d = delegate.get(); d && car)
    d->carBindingCellUnbindCar(*this, car);
}
