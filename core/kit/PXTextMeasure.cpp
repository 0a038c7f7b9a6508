#include "core/kit/PXTextMeasure.h"

#include <pango/pango.h>

#include "core/kit/QKUTF8.h"

kit::Size sizeWithFontAlt(std::string_view text, const std::optional<kit::Font>& font, kit::Size constraint) {
  if (!font) return {0, 0};
  return kit::TextMeasure::boundingSize(text, *font, constraint);
}

kit::Size sizeWithConstrainedToSize(const kit::AttributedString& text, kit::Size constraint, PXTextRange* fitRange) {
  const kit::Size size = kit::TextMeasure::boundingSize(text, constraint);
  if (!fitRange) return size;
  *fitRange = {};
  if (text.text.empty()) return size;
  // Ends of the lines that fit, found on a layout of the same text and width.
  kit::TextLayout layout(text, constraint.width, 0);
  PangoLayoutIter* iter = pango_layout_get_iter(layout.pangoLayout());
  size_t fitEnd = 0;
  bool first = true;
  bool allFit = true;
  do {
    int top = 0;
    int bottom = 0;
    pango_layout_iter_get_line_yrange(iter, &top, &bottom);
    if (!first && constraint.height > 0 && bottom > constraint.height * PANGO_SCALE) {
      allFit = false;
      break;
    }
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    fitEnd = static_cast<size_t>(line->start_index + line->length);
    first = false;
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  // When every line fits, so does all of the text (a closing line break too).
  if (allFit) fitEnd = text.text.size();
  fitRange->length = QKUTF16FromUTF8(std::string_view(text.text).substr(0, std::min(fitEnd, text.text.size()))).size();
  return size;
}
