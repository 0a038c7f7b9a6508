#pragma once

#include "kit/gui/Geometry.h"
#include "kit/gui/Image.h"

namespace kit::testing {

// How many pixels inside `area` (window points, shrunk by `inset` on every
// side to stay clear of antialiased edges) differ between two screenshots of
// the same size: a card that is opaque shows none when only what lies behind
// it changed.
inline int differingPixels(const Image& a, const Image& b, Rect area, int inset = 3) {
  int differing = 0;
  for (int y = static_cast<int>(area.y) + inset; y < static_cast<int>(area.maxY()) - inset; ++y) {
    for (int x = static_cast<int>(area.x) + inset; x < static_cast<int>(area.maxX()) - inset; ++x) {
      if (a.bitmap()->pixel(x, y) != b.bitmap()->pixel(x, y)) ++differing;
    }
  }
  return differing;
}

}  // namespace kit::testing
