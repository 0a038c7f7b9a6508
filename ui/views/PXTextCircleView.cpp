#include "ui/views/PXTextCircleView.h"

#include <cmath>

#include "kit/gui/Painter.h"

namespace {

// UTF-8 characters of `text`, each as its own string.
std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> out;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80 || out.empty()) out.emplace_back();
    out.back().push_back(static_cast<char>(c));
  }
  return out;
}

std::string join(const std::vector<std::string>& parts, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to; ++i) s += parts[i];
  return s;
}

const kit::Font& baseFont() {
  static const kit::Font font = kit::Font::boldSystem(100);
  return font;
}

}  // namespace

PXTextCircleView::PXTextCircleView() : textColor_(kit::Color::clear()), autoWrap_(true) {
  kit::View::setBackgroundColor(kit::Color::clear());
  setOpaque(false);
}

PXTextCircleView::PXTextCircleView(const kit::Rect& frame, std::string text) : kit::View(frame), text_(std::move(text)) {
  kit::View::setBackgroundColor(kit::Color::clear());
  setOpaque(false);
}

PXTextCircleView::~PXTextCircleView() = default;

void PXTextCircleView::setBackgroundColor(kit::Color color) {
  if (!circleColor_) circleColor_ = color;
  kit::View::setBackgroundColor(kit::Color::clear());
}

double PXTextCircleView::optimumFontSizeForFont(const kit::Font& font, const kit::Rect& rect,
                                                const std::string& text) {
  const double size = rect.height * (font.lineHeight() / font.pointSize());
  const size_t n = characters(text).size();
  if (n == 1) return size * 0.8;
  return n == 0 ? size : size / static_cast<double>(n);
}

std::vector<PXTextCircleView::Line> PXTextCircleView::linesForRect(const kit::Rect& rect) const {
  const std::vector<std::string> chars = characters(text_);
  const size_t n = chars.size();
  const double midY = rect.height / 2;
  const double W = rect.width;
  std::vector<Line> lines;
  if (!autoWrap_ || n < 3) {
    const double D = optimumFontSizeForFont(baseFont(), rect, text_);
    const kit::Font font = kit::Font::system(0.6 * D);
    const double lh = font.lineHeight();
    lines.push_back({text_, font, {rect.x, rect.y + midY - lh / 2, W, lh}});
    return lines;
  }
  const size_t firstCount = (n + 1) / 2;
  const std::string first = join(chars, 0, firstCount);
  const std::string second = join(chars, firstCount, n);
  const kit::Font f1 = kit::Font::system(0.5 * optimumFontSizeForFont(baseFont(), rect, first));
  const double lh1 = f1.lineHeight();
  // Both lines in the first line's font, one glyph height apart, as a block centred in the
  // circle. (Offsets taken from the line height put the second line below the circle with
  // fonts whose line height is tall for their size, as the CJK faces' is.)
  const double pitch = 1.05 * f1.pointSize();
  const double firstCentre = midY - pitch / 2;
  lines.push_back({first, f1, {rect.x, rect.y + firstCentre - lh1 / 2, W, lh1}});
  lines.push_back({second, f1, {rect.x, rect.y + firstCentre + pitch - lh1 / 2, W, lh1}});
  return lines;
}

void PXTextCircleView::draw(kit::Painter& painter) {
  const kit::Rect b = bounds();
  const double r = b.width / 2;
  const kit::Point c{b.x + b.width / 2, b.y + b.height / 2};
  painter.fillEllipse({c.x - r, c.y - r, 2 * r, 2 * r}, circleColor_.value_or(kit::Color::clear()));
  const kit::Color color = textColor_.value_or(kit::Color::black());
  for (const Line& line : linesForRect(b)) {
    painter.drawText(line.text, line.rect, line.font, color, kit::TextAlign::kCenter, 1,
                     kit::VerticalAlignment::kCenter);
  }
}

void PXTextCircleView::describe(std::vector<std::string>& fields) const {
  fields.push_back("text=\"" + text_ + "\"");
  if (autoWrap_) fields.push_back("autoWrap");
}
