#include "vehicles/PXFigureRow.h"

#include <algorithm>
#include <memory>

kit::Label* PXFigureRow::addLabel(kit::View* parent, const kit::Font& font, kit::Color color) {
  auto label = std::make_unique<kit::Label>();
  label->setFont(font);
  label->setTextColor(color);
  return parent->addSubview(std::move(label));
}

double PXFigureRow::layout(std::initializer_list<kit::Label*> labels, double x, double y, double lineHeight) {
  double end = x;
  bool first = true;
  for (kit::Label* label : labels) {
    const kit::Size fits = label->sizeThatFits({500, 20});
    const kit::Size size{std::min(500.0, fits.width), std::min(20.0, fits.height)};
    if (!first) end += kGap;
    label->setFrame({end, y + (lineHeight - size.height) / 2, size.width, size.height});
    end += size.width;
    first = false;
  }
  return end;
}
