#pragma once

#include <initializer_list>

#include "kit/gui/Color.h"
#include "kit/gui/Font.h"
#include "kit/gui/Label.h"

// Labels set side by side on one line, each as wide as its text (at most
// 500 x 20) and 5 points after the one before: the fine and points of a
// violation, the counts of a queried car.
struct PXFigureRow {
  static constexpr double kGap = 5;

  // A one-line label for such a row, added to `parent`.
  static kit::Label* addLabel(kit::View* parent, const kit::Font& font, kit::Color color);
  // Sizes the labels to their texts and places them from `x`, centred on a
  // line of `lineHeight` starting at `y`; answers where the last one ends.
  static double layout(std::initializer_list<kit::Label*> labels, double x, double y, double lineHeight);
};
