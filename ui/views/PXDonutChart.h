#pragma once

#include <vector>

#include "kit/gui/Color.h"
#include "kit/gui/Image.h"

// A ring chart drawn as an image: each value takes its share of the full
// circle in its colour, clockwise from the top, in the order given. A value
// below 0 counts as 0; with nothing to show the image stays transparent.
struct PXDonutChart {
  struct Value {
    double value = 0;
    kit::Color color;
  };

  static kit::Image image(double ringWidth, const std::vector<Value>& values, kit::Size size, double scale);
};
