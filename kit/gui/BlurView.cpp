#include "kit/gui/BlurView.h"

#include <algorithm>
#include <cstdio>

#include "kit/gui/Painter.h"

namespace kit {

BlurView::BlurView() : BlurView(Rect{}) {}

BlurView::BlurView(const Rect& frame) : View(frame) {
  // The veil is drawn, not filled in as a background, so what lies beneath shows through.
  setBackgroundColor(Color::clear());
  setOpaque(false);
}

BlurView::~BlurView() = default;

void BlurView::setBlurRadius(double radius) {
  blurRadius_ = std::max(0.0, radius);
  setNeedsDisplay();
}

void BlurView::setTintColor(Color color) {
  tintColor_ = color;
  setNeedsDisplay();
}

void BlurView::draw(Painter& painter) {
  painter.fillRect(bounds(), Color::white().withAlpha(kVeilAlpha));
  if (!tintColor_.isClear()) painter.fillRect(bounds(), tintColor_);
}

void BlurView::describe(std::vector<std::string>& fields) const {
  char text[96];
  std::snprintf(text, sizeof text, "blurRadius=%g tint=%s dynamic=%d", blurRadius_, tintColor_.toString().c_str(),
                dynamic_ ? 1 : 0);
  fields.push_back(text);
}

}  // namespace kit
