#include "core/kit/QKImage.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>

#include "core/kit/QKUTF8.h"
#include "kit/base/Log.h"
#include "kit/gui/ImageLibrary.h"
#include "kit/gui/Painter.h"
#include "kit/gui/Renderer.h"
#include "kit/gui/Screen.h"

namespace {

kit::Image resized(const kit::Image& image, kit::Size size, kit::Rect drawRect) {
  kit::ImageContext context(size, 1);
  kit::Image result;
  if (context.isValid() && image) {
    context.painter().drawImage(image, drawRect);
    result = context.takeImage();
  }
  if (!result) KIT_LOG(kError) << "Resize Image Faile";
  return result;
}

// The image scaled with its aspect kept and centred on `target`: covering it
// all when `fill`, else lying wholly inside it.
kit::Image aspectResized(const kit::Image& image, kit::Size target, bool fill) {
  const kit::Size s = image.size();
  if (s == target) return image;
  const double W = target.width, H = target.height, w = s.width, h = s.height;
  if (w <= 0 || h <= 0) return resized(kit::Image(), target, {});
  const double h1 = h * W / w, w1 = w * H / h;
  // An image narrower than the target takes its width to fill it, its height to fit in it.
  const bool fullWidth = (w / h <= W / H) == fill;
  const kit::Rect r = fullWidth ? kit::Rect{0, (H - h1) / 2, W, h1} : kit::Rect{(W - w1) / 2, 0, w1, H};
  return resized(image, target, r);
}

// The image drawn at its size (device scale), then covered with `color` in `mode`.
kit::Image coveredAtDeviceScale(const kit::Image& image, kit::Color color, kit::BlendMode mode) {
  if (!image) return {};
  kit::ImageContext context(image.size(), kit::Screen::main().scale());
  if (!context.isValid()) return {};
  const kit::Rect r{0, 0, image.size().width, image.size().height};
  context.painter().drawImage(image, r);
  context.painter().setBlendMode(mode);
  context.painter().fillRect(r, color);
  return context.takeImage();
}

}  // namespace

kit::Image QKImage::qk_resourceName(const std::string& name) { return qk_resourceName(name, "png"); }

kit::Image QKImage::qk_resourceName(const std::string& name, const std::string& type) {
  if (type == "png") {
    const std::string path = kit::ImageLibrary::shared().pathForName(name);
    return path.empty() ? kit::Image() : kit::Image::fromFile(path);
  }
  return kit::Image::fromFile(kit::ImageLibrary::shared().folder() + "/" + name + "." + type);
}

kit::Image QKImage::qk_captureView(const kit::View& view) {
  return kit::Renderer::renderToImage(view, kit::Screen::main().scale(), view.isOpaque());
}

kit::Image QKImage::qk_captureFrame(kit::Rect frame, const kit::View& view) {
  kit::ImageContext context(frame.size(), kit::Screen::main().scale());
  if (!context.isValid()) return {};
  context.painter().translate(-frame.x, -frame.y);
  kit::Renderer::renderContents(context.painter(), view);
  return context.takeImage();
}

kit::Image QKImage::qk_imageWithSolidColor(kit::Color color, kit::Size size) {
  return kit::Image::filled(size, color, kit::Screen::main().scale());
}

kit::Image QKImage::qk_imageWithScaledSize(const kit::Image& image, kit::Size size) {
  return resized(image, size, {0, 0, size.width, size.height});
}

kit::Image QKImage::qk_imageWithScale(const kit::Image& image, double factor) {
  const kit::Size s = image.size();
  return qk_imageWithScaledSize(image, {s.width * factor, s.height * factor});
}

kit::Image QKImage::qk_imageAspectFillSize(const kit::Image& image, kit::Size target) {
  return aspectResized(image, target, true);
}

kit::Image QKImage::qk_imageAspectFitSize(const kit::Image& image, kit::Size target) {
  return aspectResized(image, target, false);
}

kit::Image QKImage::qk_imageRotatedByDegrees(const kit::Image& image, double degrees) {
  if (!image) return {};
  const double angle = degrees * std::numbers::pi / 180;
  const kit::Size s = image.size();
  const kit::Rect box = kit::AffineTransform::rotation(angle).apply(kit::Rect{0, 0, s.width, s.height});
  const kit::Size boxSize{std::floor(box.width), std::floor(box.height)};
  kit::ImageContext context(boxSize, 1);
  if (!context.isValid()) return {};
  kit::Painter& p = context.painter();
  p.translate(boxSize.width / 2, boxSize.height / 2);
  p.rotate(angle);
  p.drawImage(image, {-s.width / 2, -s.height / 2, s.width, s.height});
  return context.takeImage();
}

kit::Image QKImage::qk_imageMaskedAndTintedWithColor(const kit::Image& image, kit::Color color) {
  if (!image) return {};
  // Only the colour remains, shaped by the picture's alpha.
  return image.tinted(color, kit::BlendMode::kSourceIn).withScale(image.scale());
}

kit::Image QKImage::qk_imageWithTintColor(const kit::Image& image, kit::Color color) {
  return coveredAtDeviceScale(image, color, kit::BlendMode::kSourceAtop);
}

kit::Image QKImage::qk_imageOnlyKeepsAlphaWithTintColor(const kit::Image& image, kit::Color color) {
  return coveredAtDeviceScale(image, color, kit::BlendMode::kSourceIn);
}

kit::Color QKColor::qk_colorWithRGBHex(uint32_t hex, float alpha) {
  return kit::Color::fromRGB(hex & 0xFFFFFF).withAlpha(alpha);
}

kit::Color QKColor::qk_colorWithRGBString(const std::string& text, float alpha) {
  // Seven characters, however many bytes each takes.
  if (QKUTF16FromUTF8(text).size() != 7 || text[0] != '#') return kit::Color::clear();
  uint32_t value = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else break;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return qk_colorWithRGBHex(value, alpha);
}

kit::Color QKColor::qk_randColorWithAlpha(float alpha) {
  static std::mt19937 generator{std::random_device{}()};
  auto component = [] { return static_cast<float>(generator() % 255) / 255.0f; };
  const float r = component(), g = component(), b = component();
  return kit::Color::fromFloats(r, g, b, alpha);
}
