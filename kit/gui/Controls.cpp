#include "kit/gui/Controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "kit/gui/Painter.h"
#include "kit/gui/Touch.h"

namespace kit {

Switch::Switch() {
  setFrame({0, 0, 51, 31});
  setOpaque(false);
}

void Switch::setOn(bool on, bool /*animated*/) {
  on_ = on;
  setNeedsDisplay();
}

void Switch::endTrackingWithTouch(const Touch& touch) {
  if (!bounds().insetBy(-70, -70).contains(touch.locationInView(this))) return;
  on_ = !on_;
  sendActionsForControlEvents(ControlEvent::kValueChanged);
}

void Switch::draw(Painter& painter) {
  const Rect b = bounds();
  painter.fillRoundedRect(b, b.height / 2, on_ ? onTint_ : Color::fromRGB(0xE5E5E5));
  const double d = b.height - 4;
  const double x = on_ ? b.maxX() - 2 - d : b.x + 2;
  painter.fillEllipse({x, b.y + 2, d, d}, Color::white());
}

void Switch::describe(std::vector<std::string>& fields) const {
  fields.push_back(on_ ? "on" : "off");
  Control::describe(fields);
}

PageControl::PageControl() { setOpaque(false); }

void PageControl::setNumberOfPages(int pages) {
  pages_ = std::max(0, pages);
  current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
}

void PageControl::setCurrentPage(int page) { current_ = std::clamp(page, 0, std::max(0, pages_ - 1)); }

void PageControl::setDotImages(Image normal, Image current) {
  dotImage_ = std::move(normal);
  currentDotImage_ = std::move(current);
}

Size PageControl::sizeForNumberOfPages(int pages) const {
  const double dot = dotImage_ ? dotImage_.size().width : 7;
  return {pages > 0 ? pages * dot + (pages - 1) * 9 : 0, 37};
}

void PageControl::draw(Painter& painter) {
  if (pages_ == 0 || (hidesForSinglePage_ && pages_ == 1)) return;
  const Size needed = sizeForNumberOfPages(pages_);
  const Rect b = bounds();
  double x = b.midX() - needed.width / 2;
  for (int i = 0; i < pages_; ++i) {
    const Image& image = i == current_ ? currentDotImage_ : dotImage_;
    if (image) {
      painter.drawImageCentered(image, {x + image.size().width / 2, b.midY()});
      x += image.size().width + 9;
    } else {
      painter.fillEllipse({x, b.midY() - 3.5, 7, 7}, i == current_ ? currentDotColor_ : dotColor_);
      x += 16;
    }
  }
}

void PageControl::describe(std::vector<std::string>& fields) const {
  fields.push_back("page=" + std::to_string(current_) + "/" + std::to_string(pages_));
}

ProgressView::ProgressView() {
  setFrame({0, 0, 100, 2});
  setOpaque(false);
}

void ProgressView::setProgress(float progress, bool /*animated*/) {
  progress_ = std::clamp(progress, 0.0f, 1.0f);
  setNeedsDisplay();
}

void ProgressView::draw(Painter& painter) {
  const Rect b = bounds();
  painter.fillRect(b, trackTint_);
  painter.fillRect({b.x, b.y, b.width * progress_, b.height}, progressTint_);
}

void ProgressView::describe(std::vector<std::string>& fields) const {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "progress=%g", progress_);
  fields.push_back(buffer);
}

ActivityIndicatorView::ActivityIndicatorView(Style style)
    : style_(style), color_(style == Style::kGray ? Color::gray() : Color::white()) {
  const double side = style == Style::kWhiteLarge ? 37 : 20;
  setFrame({0, 0, side, side});
  setOpaque(false);
  setUserInteractionEnabled(false);
  setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView() = default;

void ActivityIndicatorView::startAnimating() {
  if (isAnimating()) return;
  setHidden(false);
  // Safe: the timer is a member of this view.
  timer_.start(kit::seconds(1.0 / 12), [this] { step_ = (step_ + 1) % 12; });
}

void ActivityIndicatorView::stopAnimating() {
  timer_.stop();
  if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  if (!isAnimating()) setHidden(hides);
}

void ActivityIndicatorView::draw(Painter& painter) {
  const Rect b = bounds();
  const Point c = b.center();
  const double outer = std::min(b.width, b.height) / 2;
  for (int i = 0; i < 12; ++i) {
    const double angle = 2 * std::numbers::pi * i / 12;
    const float fade = 0.25f + 0.75f * static_cast<float>((i - step_ + 12) % 12) / 11.0f;
    painter.drawLine({c.x + std::cos(angle) * outer * 0.5, c.y + std::sin(angle) * outer * 0.5},
                     {c.x + std::cos(angle) * outer, c.y + std::sin(angle) * outer}, color_.withAlpha(fade),
                     outer / 5, LineCap::kRound);
  }
}

void ActivityIndicatorView::describe(std::vector<std::string>& fields) const {
  if (isAnimating()) fields.push_back("animating");
}

}  // namespace kit
