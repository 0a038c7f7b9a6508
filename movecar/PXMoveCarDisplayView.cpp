#include "movecar/PXMoveCarDisplayView.h"

#include "kit/gui/Painter.h"

namespace {

void append(kit::AttributedString& text, const std::string& piece, const kit::Font& font) {
  text.addRun({.start = text.text.size(), .length = piece.size(), .font = font});
  text.text += piece;
}

}  // namespace

PXMoveCarDisplayView::PXMoveCarDisplayView(const kit::Rect& frame) : kit::View(frame) {}

PXMoveCarDisplayView::~PXMoveCarDisplayView() = default;

kit::AttributedString PXMoveCarDisplayView::displayText() const {
  const kit::Font digits = kit::Font::named("Helvetica", 28);
  const kit::Font units = kit::Font::named("STHeitiSC-Light", 19);
  kit::AttributedString text("", digits, kit::Color::black());
  text.alignment = kit::TextAlign::kCenter;
  if (minute_ > 0) {
    append(text, std::to_string(minute_), digits);
    append(text, "分", units);
  }
  append(text, std::to_string(second_), digits);
  append(text, "秒", units);
  return text;
}

void PXMoveCarDisplayView::draw(kit::Painter& painter) {
  painter.drawText(displayText(), bounds(), 0, kit::VerticalAlignment::kTop);
}

void PXMoveCarDisplayView::describe(std::vector<std::string>& fields) const {
  fields.push_back("text=\"" + displayText().text + "\"");
}
