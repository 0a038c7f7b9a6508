#include "kit/gui/Font.h"

#include <pango/pango.h>

#include <cstdio>
#include <map>
#include <utility>

#include "kit/gui/TextContext.h"

namespace kit {

namespace {

struct Metrics {
  double ascender;
  double descender;
};

Metrics metricsOf(const Font& font) {
  static std::map<std::pair<double, bool>, Metrics> cache;
  const auto key = std::make_pair(font.pointSize(), font.isBold());
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  PangoFontDescription* description = internal::newFontDescription(font);
  PangoFontMetrics* metrics = pango_context_get_metrics(internal::textContext(), description, nullptr);
  const Metrics m{static_cast<double>(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE,
                  static_cast<double>(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE};
  pango_font_metrics_unref(metrics);
  pango_font_description_free(description);
  cache.emplace(key, m);
  return m;
}

bool isBoldName(const std::string& name) {
  return name.find("Bold") != std::string::npos || name.find("Medium") != std::string::npos ||
         name.find("Heavy") != std::string::npos || name.find("Semibold") != std::string::npos;
}

}  // namespace

Font Font::named(const std::string& name, double size) {
  return Font(name, size, isBoldName(name) ? Weight::kBold : Weight::kRegular);
}

double Font::ascender() const { return metricsOf(*this).ascender; }
double Font::descender() const { return metricsOf(*this).descender; }
double Font::lineHeight() const {
  const Metrics m = metricsOf(*this);
  return m.ascender + m.descender;
}

std::string Font::description() const {
  char size[32];
  std::snprintf(size, sizeof size, "%g", size_);
  return (name_.empty() ? std::string(".SystemFont") : name_) + " " + size;
}

}  // namespace kit
