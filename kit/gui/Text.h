#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/gui/Color.h"
#include "kit/gui/Font.h"
#include "kit/gui/Geometry.h"

typedef struct _PangoLayout PangoLayout;

namespace kit {

enum class TextAlign { kLeft, kCenter, kRight };
enum class VerticalAlignment { kTop, kCenter, kBottom };
enum class LineBreakMode { kWordWrap, kCharWrap, kClip, kTruncateHead, kTruncateTail, kTruncateMiddle };

// A run of attributes over a byte range of an AttributedString's UTF-8 text.
struct TextRun {
  size_t start = 0;
  size_t length = 0;
  std::optional<Font> font;
  std::optional<Color> color;
  std::string link;  // empty: not a link
};

// Text with a base font and colour, paragraph settings and runs that override
// font, colour or make a link over parts of it.
struct AttributedString {
  std::string text;
  Font font = Font::system(17);
  Color color = Color::black();
  TextAlign alignment = TextAlign::kLeft;
  LineBreakMode lineBreakMode = LineBreakMode::kWordWrap;
  double lineSpacing = 0;  // extra points between lines
  std::vector<TextRun> runs;

  AttributedString() = default;
  AttributedString(std::string t, Font f, Color c = Color::black()) : text(std::move(t)), font(std::move(f)), color(c) {}
  AttributedString& addRun(TextRun run) {
    runs.push_back(std::move(run));
    return *this;
  }
};

// Text measuring and layout with pango. Every layout uses the same pango
// context with fixed font options (no hinting, metrics not hinted, grey
// antialiasing, 72 dpi so 1 pt = 1 unit), so measuring and drawing agree at
// any scale. Main thread only.
namespace TextMeasure {

// Width of `text` on one line.
double singleLineWidth(std::string_view text, const Font& font);
// Size of `text` laid out within `constraint`: lines wrap at the width (a
// width <= 0 means unlimited), and only whole lines that fit in the height
// count (a height <= 0 means unlimited; the first line always counts).
// `maxLines` 0 means any number.
Size boundingSize(const AttributedString& text, Size constraint, int maxLines = 0);
Size boundingSize(std::string_view text, const Font& font, Size constraint, int maxLines = 0);
// Number of lines of `text` wrapped at `width`.
int lineCount(const AttributedString& text, double width);

}  // namespace TextMeasure

// `text` in upper case by the full, locale-independent case mapping: a
// character may grow ("ß" becomes "SS", "ŉ" becomes "ʼN"), and "i" is always
// "I" whatever the process's locale. Ill-formed bytes become U+FFFD.
// Stateless; any thread.
std::string upperCased(std::string_view text);

// A laid-out paragraph, ready to draw. Owns its pango layout.
class TextLayout {
 public:
  TextLayout(const AttributedString& text, double width, int maxLines);
  ~TextLayout();
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  Size size() const { return size_; }
  int lineCount() const;
  PangoLayout* pangoLayout() const { return layout_; }
  // The link under `point` (layout coordinates), or "".
  std::string linkAt(Point point) const;

 private:
  PangoLayout* layout_;
  Size size_;
  std::vector<TextRun> links_;
};

}  // namespace kit
