#pragma once

#include <pango/pangocairo.h>

// Pango set up as the application's text context is (72 dpi, grey
// antialiasing, no hinting), for the plain side of a benchmark: a context and
// a "Noto Sans CJK SC" font of `size` points, made once and freed at the end.
struct PlainPango {
  explicit PlainPango(double size) {
    map = pango_cairo_font_map_new();
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 72);
    context = pango_font_map_create_context(map);
    options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    font = pango_font_description_new();
    pango_font_description_set_family_static(font, "Noto Sans CJK SC");
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  }
  ~PlainPango() {
    pango_font_description_free(font);
    cairo_font_options_destroy(options);
    g_object_unref(context);
    g_object_unref(map);
  }
  PlainPango(const PlainPango&) = delete;
  PlainPango& operator=(const PlainPango&) = delete;

  PangoFontMap* map = nullptr;
  PangoContext* context = nullptr;
  cairo_font_options_t* options = nullptr;
  PangoFontDescription* font = nullptr;
};
