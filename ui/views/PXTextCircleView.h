#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/gui/Color.h"
#include "kit/gui/Font.h"
#include "kit/gui/View.h"

// A filled circle with a short text drawn inside, its font sized to the
// circle; with autoWrap, texts of three or more characters take two lines
// (the guardian list shows the first characters of a user's name in one).
class PXTextCircleView : public kit::View {
 public:
  // One drawn line: its text, font and label rectangle in the view.
  struct Line {
    std::string text;
    kit::Font font;
    kit::Rect rect;
  };

  // autoWrap on, text colour clear (a caller must set one for the text to show).
  PXTextCircleView();
  // autoWrap off, text colour unset.
  PXTextCircleView(const kit::Rect& frame, std::string text);
  ~PXTextCircleView() override;

  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  const std::optional<kit::Color>& circleColor() const { return circleColor_; }
  void setCircleColor(kit::Color color) { circleColor_ = color; }
  const std::optional<kit::Color>& textColor() const { return textColor_; }
  void setTextColor(kit::Color color) { textColor_ = color; }
  bool autoWrap() const { return autoWrap_; }
  void setAutoWrap(bool autoWrap) { autoWrap_ = autoWrap; }

  // The first background colour becomes the circle colour (unless one is
  // set); the view itself stays clear, so a highlighted cell's colours do not
  // change the circle.
  void setBackgroundColor(kit::Color color) override;

  // Height x (line height / point size of `font`), x 0.8 for one character, else / characters.
  static double optimumFontSizeForFont(const kit::Font& font, const kit::Rect& rect, const std::string& text);
  // The lines draw() draws in `rect`.
  std::vector<Line> linesForRect(const kit::Rect& rect) const;

  void draw(kit::Painter& painter) override;
  void describe(std::vector<std::string>& fields) const override;

 private:
  std::string text_;
  std::optional<kit::Color> circleColor_;
  std::optional<kit::Color> textColor_;
  bool autoWrap_ = false;
};
