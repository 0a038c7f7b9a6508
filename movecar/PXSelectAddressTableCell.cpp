#include "movecar/PXSelectAddressTableCell.h"

#include <memory>

#include "core/kit/QKString.h"
#include "kit/gui/Screen.h"

namespace {

std::unique_ptr<kit::Label> rowLabel(const kit::Rect& frame, double size, uint32_t color) {
  auto label = std::make_unique<kit::Label>(frame);
  label->setFont(kit::Font::named("STHeitiSC-Light", size));
  label->setTextColor(kit::Color::fromARGB(color));
  return label;
}

}  // namespace

PXSelectAddressTableCell::PXSelectAddressTableCell()
    : kit::TableViewCell(kit::TableViewCellStyle::kDefault, kIdentifier) {
  setBackgroundColor(kit::Color::clear());
  setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  const double width = kit::Screen::main().bounds().width;
  const double pixel = 1 / kit::Screen::main().scale();
  addressLabel_ = contentView()->addSubview(rowLabel({15, 10, width - 30, 16}, 16, 0xFF5C5C5E));
  addressDetailLable_ = contentView()->addSubview(rowLabel({15, 32, width - 30, 12}, 12, 0xFFA1A1A1));
  auto line = std::make_unique<kit::View>(kit::Rect{0, kHeight - pixel, width, pixel});
  line->setBackgroundColor(kit::Color::fromARGB(0xFFD1D1D1));
  contentView()->addSubview(std::move(line));
}

PXSelectAddressTableCell::~PXSelectAddressTableCell() = default;

void PXSelectAddressTableCell::setData(const PXUserBaiduLocInfo* address) {
  if (!address) return;
  addressLabel_->setText(qk_isBlank(address->loc_name) ? "" : address->loc_name);
  addressDetailLable_->setText(qk_isBlank(address->address) ? "" : address->address);
}
