#include "ui/alerts/PXMaskAlertButton.h"

#include "kit/gui/Screen.h"

PXMaskAlertButton::PXMaskAlertButton() = default;
PXMaskAlertButton::PXMaskAlertButton(const kit::Rect& frame) : kit::Button(frame) {}
PXMaskAlertButton::~PXMaskAlertButton() = default;

void PXMaskAlertButton::setVerticalLineHidden(bool hidden) {
  verticalLineHidden_ = hidden;
  if (hidden) return;
  const double pixel = 1 / kit::Screen::main().scale();
  const kit::Rect f = frame();
  auto line = std::make_unique<kit::View>(kit::Rect{f.width - pixel, 0, pixel, f.height});
  line->setBackgroundColor(kit::Color::fromARGB(0xFFD4D4D4));
  line->setUserInteractionEnabled(false);  // a touch on the divider is the button's
  verticalLine_ = addSubview(std::move(line));
}
