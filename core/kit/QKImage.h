#pragma once

#include <string>

#include "kit/gui/Color.h"
#include "kit/gui/Image.h"
#include "kit/gui/View.h"

// Image extensions: bundle files, view captures, scaling, cropping, rotation
// and tinting. A context "at device scale" takes the main screen's scale.
struct QKImage {
  // The bundle's "<name>.png" read from its file each time; null when there is none.
  static kit::Image qk_resourceName(const std::string& name);
  static kit::Image qk_resourceName(const std::string& name, const std::string& type);
  static kit::Image qk_captureView(const kit::View& view);
  static kit::Image qk_captureFrame(kit::Rect frame, const kit::View& view);
  static kit::Image qk_imageWithSolidColor(kit::Color color, kit::Size size);
  // At scale 1; logs "Resize Image Faile" when nothing results.
  static kit::Image qk_imageWithScaledSize(const kit::Image& image, kit::Size size);
  static kit::Image qk_imageWithScale(const kit::Image& image, double factor);
  static kit::Image qk_imageAspectFillSize(const kit::Image& image, kit::Size size);
  static kit::Image qk_imageAspectFitSize(const kit::Image& image, kit::Size size);
  static kit::Image qk_imageByScalingAndCroppingForSize(const kit::Image& image, kit::Size size) {
    return qk_imageAspectFillSize(image, size);
  }
  static kit::Image qk_imageWithCropRect(const kit::Image& image, kit::Rect rect) { return image.cropped(rect); }
  // Drawn centred in the turned box, at its own size (undistorted at any angle).
  static kit::Image qk_imageRotatedByDegrees(const kit::Image& image, double degrees);
  static kit::Image qk_imageMaskedAndTintedWithColor(const kit::Image& image, kit::Color color);
  static kit::Image qk_imageWithTintColor(const kit::Image& image, kit::Color color);
  static kit::Image qk_imageOnlyKeepsAlphaWithTintColor(const kit::Image& image, kit::Color color);
};

// Colour extensions.
struct QKColor {
  // Bits 16-23, 8-15 and 0-7 as red, green and blue; higher bits ignored.
  static kit::Color qk_colorWithRGBHex(uint32_t hex, float alpha = 1);
  // "#RRGGBB" (exactly 7 characters; hex digits read up to the first other
  // character); anything else is the clear colour.
  static kit::Color qk_colorWithRGBString(const std::string& text, float alpha = 1);
  // Components (a random 32-bit number mod 255) / 255: never 1.
  static kit::Color qk_randColorWithAlpha(float alpha);
};
