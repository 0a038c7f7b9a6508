#include "ui/province/PXSelectProvinceButton.h"

#include <memory>

#include "kit/gui/Screen.h"

namespace {

constexpr uint32_t kSimpleColor = 0xFF5C5C5E;
constexpr uint32_t kProvinceColor = 0xFFA1A1A1;
constexpr uint32_t kSelectedBackground = 0xFF939393;
constexpr uint32_t kSelectedProvinceColor = 0xFFEBEBEB;
constexpr uint32_t kLineColor = 0xFFB5B5B5;

std::unique_ptr<kit::Label> cellLabel(const kit::Rect& frame, double size, uint32_t color) {
  auto label = std::make_unique<kit::Label>(frame);
  label->setFont(kit::Font::named("STHeitiSC-Light", size));
  label->setTextAlignment(kit::TextAlign::kCenter);
  label->setTextColor(kit::Color::fromARGB(color));
  label->setBackgroundColor(kit::Color::clear());
  return label;
}

}  // namespace

PXSelectProvinceButton::PXSelectProvinceButton(const kit::Rect& frame) : kit::Button(frame) {
  const double w = frame.width;
  const double h = frame.height;
  const double scale = kit::Screen::main().scale();
  const double s = scale == 3 ? 19 : 17;
  const double pixel = 1 / scale;
  const double simpleTop = (h - 2 * s - 1) / 2;
  simpleLabel_ = addSubview(cellLabel({0, simpleTop, w, s}, s, kSimpleColor));
  provinceLabel_ = addSubview(cellLabel({0, simpleTop + s + 5, w, s - 4}, s - 4, kProvinceColor));
  const auto line = [this](const kit::Rect& lineFrame) {
    auto view = std::make_unique<kit::View>(lineFrame);
    view->setBackgroundColor(kit::Color::fromARGB(kLineColor));
    view->setUserInteractionEnabled(false);
    return addSubview(std::move(view));
  };
  verticalLineView_ = line({w - pixel, 0, pixel, h});
  horizonLineView_ = line({0, h - pixel, w, pixel});
  topLineView_ = line({0, 0, w, pixel});
}

PXSelectProvinceButton::~PXSelectProvinceButton() = default;

void PXSelectProvinceButton::setData(const PXPlateProvince* entry, int index,
                                     const std::optional<std::string>& selectString) {
  if (!entry) return;
  simpleLabel_->setText(entry->simple);
  provinceLabel_->setText(entry->province);
  // Single inner lines: each cell draws its right border but the last
  // column's, every bottom border, and a top border in the first row only.
  verticalLineView_->setHidden((index + 1) % 4 == 0);
  horizonLineView_->setHidden(false);
  topLineView_->setHidden(index >= 4);
  const bool selected = selectString && *selectString == entry->simple;
  setBackgroundColor(selected ? kit::Color::fromARGB(kSelectedBackground) : kit::Color::white());
  simpleLabel_->setTextColor(selected ? kit::Color::white() : kit::Color::fromARGB(kSimpleColor));
  provinceLabel_->setTextColor(kit::Color::fromARGB(selected ? kSelectedProvinceColor : kProvinceColor));
}
