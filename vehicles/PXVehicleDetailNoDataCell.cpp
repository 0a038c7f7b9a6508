#include "vehicles/PXVehicleDetailNoDataCell.h"

#include <memory>

#include "core/kit/PXColor.h"

PXVehicleDetailNoDataCell::PXVehicleDetailNoDataCell()
    : kit::TableViewCell(kit::TableViewCellStyle::kDefault, kIdentifier) {
  setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  setBackgroundColor(kit::Color::white());
  goodImageView_ =
      contentView()->addSubview(std::make_unique<kit::ImageView>(kit::Image::named("vehicle_detail_good")));
  auto label = std::make_unique<kit::Label>();
  label->setText(kNoDataText);
  label->setNumberOfLines(2);
  label->setFont(kit::Font::named("STHeitiSC-Light", 15));
  label->setTextColor(PXColor::colorWithHex(0xFF5C5C5E));
  label->setTextAlignment(kit::TextAlign::kCenter);
  label->setVerticalAlignment(kit::VerticalAlignment::kTop);
  label_ = contentView()->addSubview(std::move(label));
  noneImageView_ =
      contentView()->addSubview(std::make_unique<kit::ImageView>(kit::Image::named("vehicle_detail_none")));
}

PXVehicleDetailNoDataCell::~PXVehicleDetailNoDataCell() = default;

void PXVehicleDetailNoDataCell::layoutSubviews() {
  kit::TableViewCell::layoutSubviews();
  const double w = bounds().width;
  goodImageView_->setFrame({(w - 120) / 2, 113, 120, 112});
  label_->setFrame({0, 240, w, 40});
  noneImageView_->setFrame({(w - 55) / 2, 292, 55, 50});
}
