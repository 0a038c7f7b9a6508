#include "reports/PXFilterButton.h"

#include <memory>

#include "core/kit/PXTextMeasure.h"

PXFilterButton::PXFilterButton(const kit::Rect& frame) : kit::Button(frame) {
  auto label = std::make_unique<kit::Label>(bounds());
  label->setBackgroundColor(kit::Color::clear());
  label->setTextColor(kit::Color::fromARGB(0xFFA1A1A1));
  label->setFont(kit::Font::named("STHeitiSC-Light", 14));
  label->setLineBreakMode(kit::LineBreakMode::kTruncateTail);
  label->setName("filterLabel");
  filterLabel_ = addSubview(std::move(label));
  auto arrow = std::make_unique<kit::ImageView>(kit::Image::named("report_filter_arrow_down"));
  arrow->setFrame({0, (frame.height - kArrowHeight) / 2, kArrowWidth, kArrowHeight});
  arrow->setName("filterImageView");
  filterImageView_ = addSubview(std::move(arrow));
}

PXFilterButton::~PXFilterButton() = default;

void PXFilterButton::setFilterText(const std::string& text) {
  if (text == filterText_) return;
  filterText_ = text;
  filterLabel_->setText(text);
  const double buttonWidth = bounds().width;
  double w = sizeWithFontAlt(text, filterLabel_->font(), {0, 0}).width;
  if (buttonWidth <= w + 14) w = buttonWidth - 14;
  kit::Rect label = filterLabel_->frame();
  label.x = (buttonWidth - w - 10) / 2;
  label.width = w;
  filterLabel_->setFrame(label);
  kit::Rect arrow = filterImageView_->frame();
  arrow.x = label.x + w + 4;
  filterImageView_->setFrame(arrow);
}
