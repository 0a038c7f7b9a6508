#include "ui/intro/PXGuideTextView.h"

#include "core/kit/QKUTF8.h"
#include "kit/gui/Font.h"
#include "kit/gui/Painter.h"

namespace {

constexpr uint32_t kTextColor = 0xFF6A6A6A;

// The first `count` characters of `text`.
std::string prefix(const std::string& text, size_t count) {
  size_t i = 0;
  for (size_t n = 0; n < count && i < text.size(); ++n) QKNextCodePoint(text, i);
  return text.substr(0, i);
}

size_t characterCount(const std::string& text) {
  size_t i = 0;
  size_t n = 0;
  while (i < text.size()) {
    QKNextCodePoint(text, i);
    ++n;
  }
  return n;
}

}  // namespace

PXGuideTextView::PXGuideTextView(const kit::Rect& frame) {
  setFrame(frame);
  setBackgroundColor(kit::Color::clear());
  setOpaque(false);
}

PXGuideTextView::~PXGuideTextView() = default;

void PXGuideTextView::showTitlesAnimation() {
  if (titleIndex == static_cast<int>(titles.size())) {
    if (callBack) callBack();
    return;
  }
  const auto i = static_cast<size_t>(titleIndex);
  textCurrentPoint_ = i < titlePoints.size() ? titlePoints[i] : kit::Point{0, 0};
  currentString_ = titles[i];
  currentLength_ = characterCount(currentString_);
  // Safe: the timer is a member of this view.
  timer_.start(kit::seconds(0.1), [this] { updateCurrentString(); });
  count_ = 1;
  ++titleIndex;
}

void PXGuideTextView::updateCurrentString() {
  if (static_cast<size_t>(count_) == currentLength_ + 1) {
    timer_.stop();
    count_ = 1;
    ++chargeIndex;
    showTitlesAnimation();
    return;
  }
  needDrawString_ = prefix(currentString_, static_cast<size_t>(count_));
  ++count_;
  setNeedsDisplay();
}

void PXGuideTextView::stopAnimation() { timer_.stop(); }

void PXGuideTextView::draw(kit::Painter& painter) {
  drawString(painter, needDrawString_, textCurrentPoint_);
  for (int i = 0; i < chargeIndex && i < static_cast<int>(titles.size()); ++i) {
    const auto k = static_cast<size_t>(i);
    drawString(painter, titles[k], k < titlePoints.size() ? titlePoints[k] : kit::Point{0, 0});
  }
}

void PXGuideTextView::drawString(kit::Painter& painter, const std::string& text, kit::Point point) {
  painter.drawText(text, point, kit::Font::system(12), kit::Color::fromARGB(kTextColor));
}
