#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/gui/Text.h"
#include "kit/gui/View.h"

namespace kit {

// One or more lines of text: plain (text, font, colour, alignment) or
// attributed (runs, line spacing, links). Text is centred vertically unless
// the vertical alignment says otherwise (the attributed label's top
// alignment). Takes no touches unless enabled; then a tap on a link calls
// onLinkTapped.
class Label : public View {
 public:
  Label();
  explicit Label(const Rect& frame);
  ~Label() override;

  std::function<void(const std::string& link)> onLinkTapped;

  const std::string& text() const { return text_; }
  void setText(std::string text);
  // Replaces text, font, colour and alignment with the attributed text's.
  void setAttributedText(AttributedString text);
  const std::optional<AttributedString>& attributedText() const { return attributed_; }
  const Font& font() const { return font_; }
  void setFont(Font font);
  Color textColor() const { return textColor_; }
  void setTextColor(Color color);
  TextAlign textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlign alignment);
  int numberOfLines() const { return numberOfLines_; }  // 0: any number
  void setNumberOfLines(int lines);
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode);
  double lineSpacing() const { return lineSpacing_; }
  void setLineSpacing(double spacing);
  VerticalAlignment verticalAlignment() const { return verticalAlignment_; }
  void setVerticalAlignment(VerticalAlignment alignment);

  // The text as laid out by this label (font, colour, alignment, spacing, runs).
  AttributedString layoutText() const;
  // Size of the text within `size` (width 0: unlimited), its line limit applied.
  Size sizeThatFits(Size size) const override;
  void draw(Painter& painter) override;
  void touchesEnded(const Touch& touch) override;
  void describe(std::vector<std::string>& fields) const override;

 private:
  void contentSizeDidChange();

  std::string text_;
  std::optional<AttributedString> attributed_;
  Font font_ = Font::system(17);
  Color textColor_ = Color::black();
  TextAlign alignment_ = TextAlign::kLeft;
  int numberOfLines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::kTruncateTail;
  double lineSpacing_ = 0;
  VerticalAlignment verticalAlignment_ = VerticalAlignment::kCenter;
};

}  // namespace kit
