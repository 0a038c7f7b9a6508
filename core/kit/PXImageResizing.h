#pragma once

#include <vector>

#include "kit/gui/Color.h"
#include "kit/gui/Geometry.h"
#include "kit/gui/Image.h"

// Image transformations of the screens: upright redraw, solid-colour images,
// scaling, centre cropping and three blurs. Every operation answers a new
// image (null when no bitmap could be made).
struct PXImageResizing {
  // Drawn into a bitmap of width x height pixels; with `rotate` turned upright
  // by its orientation first (down: half a turn; left and right: a quarter
  // turn, drawn into height x width before turning).
  static kit::Image transformWidth(const kit::Image& image, double width, double height, bool rotate);
  // `size` at scale 1, filled with `color`.
  static kit::Image imageWithColor(kit::Color color, kit::Size size);
  // Nine weighted copies horizontally, then vertically, added (plus-lighter).
  static kit::Image imageWithGaussianBlur(const kit::Image& image);
  // A (2r+1) x (2r+1) gaussian with sigma r, normalised to a sum of 1.
  static std::vector<std::vector<double>> makeKernel(int radius);
  // The kernel over the first three bytes of each pixel, the fourth set to 255.
  static kit::Image applyConvolve(const kit::Image& image, const std::vector<std::vector<double>>& kernel);
  // applyConvolve with makeKernel(radius); a radius of 0 is not supported (null).
  static kit::Image gaussianBlur(const kit::Image& image, int radius);
  // The fixed 5 x 5 binomial kernel (divisor 256), edge pixels copied unchanged.
  static kit::Image gaussianBlur(const kit::Image& image);
  // Drawn into `size` at scale 1 (sizes are not rounded before drawing).
  static kit::Image scaleToSize(const kit::Image& image, kit::Size size);
  // The centred band of the target's proportion, drawn at the target size at the screen's scale;
  // the image itself when both ratios agree to two decimals.
  static kit::Image cutToResize(const kit::Image& image, kit::Size target);
};
