#include "kit/gui/Text.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include "kit/gui/TextContext.h"

namespace kit {

namespace internal {

PangoContext* textContext() {
  static PangoContext* context = [] {
    PangoFontMap* map = pango_cairo_font_map_new();
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 72);
    PangoContext* c = pango_font_map_create_context(map);
    g_object_unref(map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(c, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(c, FALSE);
    pango_context_set_base_dir(c, PANGO_DIRECTION_LTR);
    return c;
  }();
  return context;
}

PangoFontDescription* newFontDescription(const Font& font) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family_static(d, Font::familyName());
  pango_font_description_set_weight(d, font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(d, font.pointSize() * PANGO_SCALE);
  return d;
}

}  // namespace internal

std::string upperCased(std::string_view text) {
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  const std::string_view source(valid);
  std::string out;
  out.reserve(source.size());
  // GLib's full mapping follows the locale for two characters only: a Turkish
  // or Azeri locale dots the capital of "i", a Lithuanian one drops a
  // combining dot above after it. Those two are mapped here, the rest by GLib.
  auto flush = [&out](std::string_view run) {
    if (run.empty()) return;
    gchar* upper = g_utf8_strup(run.data(), static_cast<gssize>(run.size()));
    out += upper;
    g_free(upper);
  };
  static constexpr std::string_view kCombiningDotAbove = "\xCC\x87";  // U+0307
  size_t runStart = 0;
  for (size_t i = 0; i < source.size();) {
    if (source[i] == 'i') {
      flush(source.substr(runStart, i - runStart));
      out += 'I';
      runStart = ++i;
    } else if (source.substr(i, kCombiningDotAbove.size()) == kCombiningDotAbove) {
      flush(source.substr(runStart, i - runStart));
      out += kCombiningDotAbove;
      i += kCombiningDotAbove.size();
      runStart = i;
    } else {
      ++i;
    }
  }
  flush(source.substr(runStart));
  g_free(valid);
  return out;
}

namespace {

guint16 channel(float c) { return static_cast<guint16>(std::clamp(c, 0.0f, 1.0f) * 65535.0f + 0.5f); }

void insertAttribute(PangoAttrList* list, PangoAttribute* attribute, size_t start, size_t length) {
  attribute->start_index = static_cast<guint>(start);
  attribute->end_index = static_cast<guint>(start + length);
  pango_attr_list_insert(list, attribute);
}

// Number of lines of the layout that count within the height and line limits.
int countedLines(PangoLayout* layout, double maxHeight, int maxLines, double* height, double* width) {
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  int lines = 0;
  double bottom = 0;
  double widest = 0;
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    const double lineBottom = static_cast<double>(logical.y + logical.height) / PANGO_SCALE;
    if (lines > 0 && ((maxLines > 0 && lines >= maxLines) || (maxHeight > 0 && lineBottom > maxHeight + 1e-6))) break;
    ++lines;
    bottom = lineBottom;
    widest = std::max(widest, static_cast<double>(logical.width) / PANGO_SCALE);
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  *height = bottom;
  *width = widest;
  return lines;
}

PangoLayout* buildLayout(const AttributedString& text, double width) {
  PangoLayout* layout = pango_layout_new(internal::textContext());
  pango_layout_set_text(layout, text.text.data(), static_cast<int>(text.text.size()));
  PangoFontDescription* description = internal::newFontDescription(text.font);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  if (width > 0) pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
  pango_layout_set_wrap(layout, text.lineBreakMode == LineBreakMode::kCharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
  pango_layout_set_spacing(layout, static_cast<int>(text.lineSpacing * PANGO_SCALE));
  switch (text.alignment) {
    case TextAlign::kLeft: pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT); break;
    case TextAlign::kCenter: pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER); break;
    case TextAlign::kRight: pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT); break;
  }
  PangoAttrList* attributes = pango_attr_list_new();
  for (const TextRun& run : text.runs) {
    if (run.start >= text.text.size()) continue;
    const size_t length = std::min(run.length, text.text.size() - run.start);
    if (run.font) {
      // The attribute keeps a copy of the description.
      PangoFontDescription* runFont = internal::newFontDescription(*run.font);
      insertAttribute(attributes, pango_attr_font_desc_new(runFont), run.start, length);
      pango_font_description_free(runFont);
    }
    if (run.color) {
      insertAttribute(attributes,
                      pango_attr_foreground_new(channel(run.color->r), channel(run.color->g),
                                                channel(run.color->b)),
                      run.start, length);
      insertAttribute(attributes, pango_attr_foreground_alpha_new(channel(run.color->a)), run.start, length);
    }
  }
  pango_layout_set_attributes(layout, attributes);
  pango_attr_list_unref(attributes);
  return layout;
}

}  // namespace

namespace TextMeasure {

double singleLineWidth(std::string_view text, const Font& font) {
  if (text.empty()) return 0;
  return boundingSize(AttributedString(std::string(text), font), {0, 0}, 1).width;
}

Size boundingSize(const AttributedString& text, Size constraint, int maxLines) {
  if (text.text.empty()) return {0, 0};
  PangoLayout* layout = buildLayout(text, constraint.width);
  double height = 0;
  double width = 0;
  countedLines(layout, constraint.height, maxLines, &height, &width);
  g_object_unref(layout);
  return {width, height};
}

Size boundingSize(std::string_view text, const Font& font, Size constraint, int maxLines) {
  return boundingSize(AttributedString(std::string(text), font), constraint, maxLines);
}

int lineCount(const AttributedString& text, double width) {
  if (text.text.empty()) return 0;
  PangoLayout* layout = buildLayout(text, width);
  const int count = pango_layout_get_line_count(layout);
  g_object_unref(layout);
  return count;
}

}  // namespace TextMeasure

TextLayout::TextLayout(const AttributedString& text, double width, int maxLines)
    : layout_(buildLayout(text, width)) {
  double height = 0;
  double measuredWidth = 0;
  const int lines = countedLines(layout_, 0, maxLines, &height, &measuredWidth);
  const bool truncates = text.lineBreakMode == LineBreakMode::kTruncateTail ||
                         text.lineBreakMode == LineBreakMode::kTruncateHead ||
                         text.lineBreakMode == LineBreakMode::kTruncateMiddle;
  if (truncates || (maxLines > 0 && lines < pango_layout_get_line_count(layout_))) {
    // A limited number of lines ends with an ellipsis, as the platform's labels do.
    PangoEllipsizeMode mode = PANGO_ELLIPSIZE_END;
    if (text.lineBreakMode == LineBreakMode::kTruncateHead) mode = PANGO_ELLIPSIZE_START;
    if (text.lineBreakMode == LineBreakMode::kTruncateMiddle) mode = PANGO_ELLIPSIZE_MIDDLE;
    if (text.lineBreakMode == LineBreakMode::kClip) mode = PANGO_ELLIPSIZE_NONE;
    if (width > 0) {
      pango_layout_set_ellipsize(layout_, mode);
      pango_layout_set_height(layout_, -std::max(lines, 1));
    }
    countedLines(layout_, 0, maxLines, &height, &measuredWidth);
  }
  size_ = {measuredWidth, height};
  for (const TextRun& run : text.runs) {
    if (!run.link.empty()) links_.push_back(run);
  }
}

TextLayout::~TextLayout() { g_object_unref(layout_); }

int TextLayout::lineCount() const { return pango_layout_get_line_count(layout_); }

std::string TextLayout::linkAt(Point point) const {
  int index = 0;
  int trailing = 0;
  if (!pango_layout_xy_to_index(layout_, static_cast<int>(point.x * PANGO_SCALE),
                                static_cast<int>(point.y * PANGO_SCALE), &index, &trailing)) {
    return "";
  }
  for (const TextRun& run : links_) {
    if (static_cast<size_t>(index) >= run.start && static_cast<size_t>(index) < run.start + run.length) return run.link;
  }
  return "";
}

}  // namespace kit
