#include "kit/gui/WebPageProgressView.h"

#include <algorithm>
#include <cstdio>

#include "kit/gui/Painter.h"

namespace kit {

WebPageProgressView::WebPageProgressView() {
  setFrame({0, 0, 100, 2});
  setOpaque(false);
  setUserInteractionEnabled(false);
}

void WebPageProgressView::setProgress(float progress, bool animated) {
  const bool complete = progress >= 1;
  progress_ = std::clamp(progress, 0.0f, 1.0f);
  setNeedsDisplay();
  const float alpha = complete ? 0 : 1;
  if (this->alpha() == alpha) return;
  if (!animated) {
    performWithoutAnimation([&] { setAlpha(alpha); });
    return;
  }
  AnimationOptions options;
  options.delay = complete ? kFadeOutDelay : 0;
  options.beginFromCurrentState = true;
  animate(kFadeDuration, [this, alpha] { setAlpha(alpha); }, {}, options);
}

void WebPageProgressView::draw(Painter& painter) {
  const Rect b = bounds();
  painter.fillRect({b.x, b.y, b.width * progress_, b.height}, tint_);
}

void WebPageProgressView::describe(std::vector<std::string>& fields) const {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "progress=%g alpha=%g", progress_, alpha());
  fields.push_back(buffer);
}

}  // namespace kit
