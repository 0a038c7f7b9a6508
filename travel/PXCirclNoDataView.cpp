#include "travel/PXCirclNoDataView.h"

PXCirclNoDataView::PXCirclNoDataView(const kit::Rect& frame) : kit::View(frame) {
  setBackgroundColor(kit::Color::clear());
  const double y = (frame.height - 182 - 74) / 2;
  auto picture = std::make_unique<kit::ImageView>(kit::Image::named("circle_babys_no_data"));
  picture->setFrame(kit::Rect((frame.width - 114) / 2, y, 114, 68));
  noDataImageView_ = addSubview(std::move(picture));
  auto label = std::make_unique<kit::Label>(kit::Rect(0, y + 76 + 20, frame.width, 17));
  label->setText(kText);
  label->setTextColor(kit::Color::fromARGB(0xff5c5c5e));
  label->setFont(kit::Font::named("STHeitiSC-Light", 16));
  label->setTextAlignment(kit::TextAlign::kCenter);
  label->setBackgroundColor(kit::Color::clear());
  noDataTitleLabel_ = addSubview(std::move(label));
}
