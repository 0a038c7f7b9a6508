#include "ui/views/PXDonutChart.h"

#include <algorithm>
#include <numbers>

#include "kit/gui/Painter.h"
#include "kit/gui/Path.h"

kit::Image PXDonutChart::image(double ringWidth, const std::vector<Value>& values, kit::Size size, double scale) {
  kit::ImageContext context(size, scale);
  double total = 0;
  for (const Value& v : values) total += std::max(0.0, v.value);
  if (!context.isValid() || total <= 0) return context.image();
  const kit::Point center{size.width / 2, size.height / 2};
  const double radius = std::min(size.width, size.height) / 2 - ringWidth / 2;
  if (radius <= 0) return context.image();
  double angle = -std::numbers::pi / 2;
  for (const Value& v : values) {
    const double share = std::max(0.0, v.value) / total;
    if (share <= 0) continue;
    const double end = angle + share * 2 * std::numbers::pi;
    context.painter().strokePath(kit::Path::arc(center, radius, angle, end), v.color, ringWidth);
    angle = end;
  }
  return context.image();
}
