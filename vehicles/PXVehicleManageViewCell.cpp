#include "vehicles/PXVehicleManageViewCell.h"

#include <memory>

#include "core/kit/PXColor.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Screen.h"

PXVehicleManageViewCell::PXVehicleManageViewCell()
    : kit::TableViewCell(kit::TableViewCellStyle::kDefault, kReuseIdentifier) {
  const double w = kit::Screen::main().bounds().width;
  setFrame({0, 0, w, kHeight});
  setBackgroundColor(PXColor::colorWithHex(0xFFF0F0F0));
  setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  kit::View* content = contentView();

  auto dot = std::make_unique<kit::View>(kit::Rect{10, 14, 12, 12});
  dot->layer()->setCornerRadius(6);
  dot->setHidden(true);
  statusView_ = content->addSubview(std::move(dot));

  auto label = std::make_unique<kit::Label>(kit::Rect{10, 12, w - 60, 15});
  label->setFont(kit::Font::system(15));
  label->setTextColor(PXColor::colorWithHex(0xFFA1A1A1));
  carNumberLabel_ = content->addSubview(std::move(label));

  auto unbind = std::make_unique<kit::Button>(kit::Rect{w - 44, 0, 34, 40});
  unbind->setTitle("解绑", kit::ControlState::kNormal);
  unbind->setTitleColor(PXColor::colorWithHex(0xFF5897D5), kit::ControlState::kNormal);
  unbind->titleLabel()->setFont(kit::Font::named("STHeitiSC-Light", 15));
  unbind->setHidden(true);
  unbind->setName("deleteButton");
  deleteButton_ = content->addSubview(std::move(unbind));
  // Safe: the button belongs to this cell.
  deleteButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { deleteButtonClicked(); });

  auto line = std::make_unique<kit::View>(kit::Rect{0, kHeight, w, 1});
  line->setBackgroundColor(PXColor::colorWithHex(0xFFE2E2E2));
  content->addSubview(std::move(line));
}

void PXVehicleManageViewCell::setData(const PXVehicleItem* item, int cellType) {
  if (!item) return;
  item_ = *item;
  kit::Rect labelFrame = carNumberLabel_->frame();
  if (cellType == kCarType) {
    statusView_->setHidden(true);
    labelFrame.x = 10;
    carNumberLabel_->setText(item->car_no);
    deleteButton_->setHidden(false);
  } else {
    statusView_->setHidden(false);
    labelFrame.x = 31;
    deleteButton_->setHidden(true);
    uint32_t color = 0xFFC4C4C4;
    const char* state = "审核失败 ";
    if (item->status == 0) {
      color = 0xFFEDC570;
      state = "正在审核 ";
    } else if (item->status == 1) {
      color = 0xFF6AD8A8;
      state = "审核通过 ";
    }
    statusView_->setBackgroundColor(PXColor::colorWithHex(color));
    carNumberLabel_->setText(state + item->car_no);
  }
  carNumberLabel_->setFrame(labelFrame);
}

void PXVehicleManageViewCell::deleteButtonClicked() {
  if (!item_) return;
  if (PXVehicleManagerCellDelegate* told = delegate.get()) told->vehicleManagerCellDidClickDelete(*this, item_->car_id);
}

PXVehicleManageNodataCell::PXVehicleManageNodataCell() {
  const double w = kit::Screen::main().bounds().width;
  setBackgroundColor(kit::Color::clear());
  setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  auto picture = std::make_unique<kit::ImageView>(kit::Image::named("movecar_manage_none_add"));
  picture->setFrame({(w - 29) / 2, 40, 29, 37});
  contentView()->addSubview(std::move(picture));
  auto label = std::make_unique<kit::Label>(kit::Rect{0, 90, w, 16});
  label->setText("无记录");
  label->setFont(kit::Font::named("STHeitiSC-Light", 16));
  label->setTextColor(PXColor::colorWithHex(0xFFA1A1A1));
  label->setTextAlignment(kit::TextAlign::kCenter);
  tipLabel_ = contentView()->addSubview(std::move(label));
}
