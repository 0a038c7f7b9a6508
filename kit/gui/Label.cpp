#include "kit/gui/Label.h"

#include <cmath>

#include "kit/gui/Painter.h"
#include "kit/gui/Touch.h"

namespace kit {

Label::Label() { setUserInteractionEnabled(false); setOpaque(false); }
Label::Label(const Rect& frame) : Label() { setFrame(frame); }
Label::~Label() = default;

void Label::setText(std::string text) {
  text_ = std::move(text);
  attributed_.reset();
  contentSizeDidChange();
}

void Label::setAttributedText(AttributedString text) {
  text_ = text.text;
  font_ = text.font;
  textColor_ = text.color;
  alignment_ = text.alignment;
  lineSpacing_ = text.lineSpacing;
  attributed_ = std::move(text);
  contentSizeDidChange();
}

void Label::setFont(Font font) {
  if (font == font_) return;
  font_ = std::move(font);
  if (attributed_) attributed_->font = font_;
  contentSizeDidChange();
}
void Label::setTextColor(Color color) {
  textColor_ = color;
  if (attributed_) attributed_->color = color;
}
void Label::setTextAlignment(TextAlign alignment) {
  alignment_ = alignment;
  if (attributed_) attributed_->alignment = alignment;
}
void Label::setNumberOfLines(int lines) {
  numberOfLines_ = lines < 0 ? 0 : lines;
  contentSizeDidChange();
}
void Label::setLineBreakMode(LineBreakMode mode) { lineBreakMode_ = mode; }
void Label::setLineSpacing(double spacing) {
  lineSpacing_ = spacing;
  if (attributed_) attributed_->lineSpacing = spacing;
  contentSizeDidChange();
}

void Label::contentSizeDidChange() {
  setNeedsDisplay();
  if (View* parent = superview()) parent->subviewContentSizeDidChange(this);
}
void Label::setVerticalAlignment(VerticalAlignment alignment) { verticalAlignment_ = alignment; }

AttributedString Label::layoutText() const {
  AttributedString a = attributed_ ? *attributed_ : AttributedString(text_, font_, textColor_);
  a.alignment = alignment_;
  a.lineSpacing = lineSpacing_;
  // Line breaking inside the text follows words; the mode only decides the last line's end.
  a.lineBreakMode = lineBreakMode_ == LineBreakMode::kCharWrap ? LineBreakMode::kCharWrap : LineBreakMode::kWordWrap;
  return a;
}

Size Label::sizeThatFits(Size size) const {
  if (text_.empty()) return {0, 0};
  const AttributedString a = layoutText();
  if (numberOfLines_ == 1) {
    const Size s = TextMeasure::boundingSize(a, {0, 0}, 1);
    return {std::ceil(s.width), std::ceil(s.height)};
  }
  const Size s = TextMeasure::boundingSize(a, {size.width > 0 ? size.width : 0, 0}, numberOfLines_);
  return {std::ceil(s.width), std::ceil(s.height)};
}

void Label::draw(Painter& painter) {
  if (text_.empty()) return;
  AttributedString a = layoutText();
  if (numberOfLines_ == 1 || lineBreakMode_ == LineBreakMode::kTruncateTail ||
      lineBreakMode_ == LineBreakMode::kTruncateHead || lineBreakMode_ == LineBreakMode::kTruncateMiddle) {
    a.lineBreakMode = lineBreakMode_;
  }
  painter.drawText(a, bounds(), numberOfLines_, verticalAlignment_);
}

void Label::touchesEnded(const Touch& touch) {
  if (onLinkTapped && attributed_) {
    const AttributedString a = layoutText();
    TextLayout layout(a, bounds().width, numberOfLines_);
    Point p = touch.locationInView(this);
    if (verticalAlignment_ == VerticalAlignment::kCenter) p.y -= (bounds().height - layout.size().height) / 2;
    const std::string link = layout.linkAt(p);
    if (!link.empty()) {
      onLinkTapped(link);
      return;
    }
  }
  View::touchesEnded(touch);
}

void Label::describe(std::vector<std::string>& fields) const {
  fields.push_back("text=\"" + text_ + "\"");
  fields.push_back("font=\"" + font_.description() + "\"");
  fields.push_back("color=" + textColor_.toString());
  if (numberOfLines_ != 1) fields.push_back("lines=" + std::to_string(numberOfLines_));
}

}  // namespace kit
