#include "ui/news/PXNewsListCell.h"

#include <memory>

PXNewsListCell::PXNewsListCell() : kit::TableViewCell(kit::TableViewCellStyle::kDefault, "PXNewsListCell") {
  setBackgroundColor(kit::Color::white());
  newsImageView_ = contentView()->addSubview(std::make_unique<kit::ImageView>());
  // Pictures come in any shape: they fill the frame, cut to it, never stretched.
  newsImageView_->setContentMode(kit::ContentMode::kScaleAspectFill);
  newsImageView_->setClipsToBounds(true);
  titleLabel_ = contentView()->addSubview(std::make_unique<kit::Label>());
  titleLabel_->setFont(kit::Font::system(15));
  titleLabel_->setTextColor(kit::Color::fromARGB(0xFF333333));
  titleLabel_->setNumberOfLines(2);
  titleLabel_->setVerticalAlignment(kit::VerticalAlignment::kTop);
  digestLabel_ = contentView()->addSubview(std::make_unique<kit::Label>());
  digestLabel_->setFont(kit::Font::system(12));
  digestLabel_->setTextColor(kit::Color::fromARGB(0xFFA1A1A1));
}

PXNewsListCell::~PXNewsListCell() = default;

void PXNewsListCell::layoutSubviews() {
  kit::TableViewCell::layoutSubviews();
  const double w = bounds().width;
  newsImageView_->setFrame({10, 15, 80, 60});
  titleLabel_->setFrame({100, 15, w - 110, 40});
  digestLabel_->setFrame({100, 59, w - 110, 16});
}
