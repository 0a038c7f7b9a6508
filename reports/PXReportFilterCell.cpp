#include "reports/PXReportFilterCell.h"

#include "kit/gui/Screen.h"

PXReportFilterCell::PXReportFilterCell() : kit::TableViewCell(kit::TableViewCellStyle::kDefault, kIdentifier) {
  setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  const double W = kit::Screen::main().bounds().width;
  setFrame({0, 0, W, kHeight});
  auto label = std::make_unique<kit::Label>(kit::Rect{15, 0, 250, kHeight});
  label->setFont(kit::Font::system(14));
  label->setTextColor(kit::Color::fromARGB(0xFF5C5C5E));
  label->setBackgroundColor(kit::Color::clear());
  label->setName("filterLabel");
  filterLabel_ = contentView()->addSubview(std::move(label));
  auto mark = std::make_unique<kit::ImageView>(kit::Image::named("report_filter_choosed"));
  mark->setFrame({W - 35, 11, 20, 20});
  mark->setHidden(true);
  mark->setName("filterImageView");
  filterImageView_ = contentView()->addSubview(std::move(mark));
  const double px = 1 / kit::Screen::main().scale();
  auto line = std::make_unique<kit::View>(kit::Rect{15, kHeight - px, W - 30, px});
  line->setBackgroundColor(kit::Color::fromARGB(0xFFD8D8D8));
  lineView_ = contentView()->addSubview(std::move(line));
}

PXReportFilterCell::~PXReportFilterCell() = default;

void PXReportFilterCell::setData(const std::string* text, const std::string& selectText, bool isLast) {
  if (!text) return;
  filterLabel_->setText(*text);
  filterImageView_->setHidden(selectText.empty() || selectText != *text);
  lineView_->setHidden(isLast);
}
