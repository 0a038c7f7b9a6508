#include "ui/messages/PXMessageBoxNoDataCell.h"

#include <memory>

PXMessageBoxNoDataCell::PXMessageBoxNoDataCell()
    : kit::TableViewCell(kit::TableViewCellStyle::kDefault, kIdentifier) {
  setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  noDataImageView_ =
      contentView()->addSubview(std::make_unique<kit::ImageView>(kit::Image::named("message_box_no_data")));
  titleLabel_ = contentView()->addSubview(std::make_unique<kit::Label>());
  titleLabel_->setText(kNoDataText);
  titleLabel_->setTextAlignment(kit::TextAlign::kCenter);
  titleLabel_->setFont(kit::Font::system(17));
  titleLabel_->setTextColor(kit::Color::fromARGB(0xFF5C5C5E));
}

PXMessageBoxNoDataCell::~PXMessageBoxNoDataCell() = default;

void PXMessageBoxNoDataCell::layoutSubviews() {
  kit::TableViewCell::layoutSubviews();
  const double w = bounds().width;
  const double h = bounds().height;
  noDataImageView_->setFrame({(w - 79) / 2, (h - 91) / 3, 79, 53});
  titleLabel_->setFrame({0, noDataImageView_->frame().maxY() + 20, w, 17});
}
