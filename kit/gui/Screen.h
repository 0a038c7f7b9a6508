#pragma once

#include "kit/gui/Geometry.h"

namespace kit {

// The main screen: its size in points and its scale (pixels per point), and
// whether the device is a pad. One per AppContext, 320 x 568 at scale 2
// unless configured (tests try 320x480@2, 375x667@2, 414x736@3).
class Screen {
 public:
  static Screen& main();

  Rect bounds() const { return {0, 0, size_.width, size_.height}; }
  double scale() const { return scale_; }
  bool isPad() const { return pad_; }
  void configure(Size size, double scale, bool pad = false);

 private:
  Size size_{320, 568};
  double scale_ = 2;
  bool pad_ = false;
};

}  // namespace kit
