#include "core/kit/PXImageResizing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/gui/Painter.h"
#include "kit/gui/Screen.h"

namespace {

// Straight RGBA bytes of a bitmap, 4 per pixel, rows of width x 4.
std::vector<uint8_t> rgbaBytes(const kit::Bitmap& b) {
  std::vector<uint8_t> bytes(static_cast<size_t>(b.width) * b.height * 4);
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      const uint32_t p = b.straightPixel(x, y);
      uint8_t* q = bytes.data() + (static_cast<size_t>(y) * b.width + x) * 4;
      q[0] = static_cast<uint8_t>(p >> 16);
      q[1] = static_cast<uint8_t>(p >> 8);
      q[2] = static_cast<uint8_t>(p);
      q[3] = static_cast<uint8_t>(p >> 24);
    }
  }
  return bytes;
}

kit::Image fromRgbaBytes(const std::vector<uint8_t>& bytes, int width, int height, double scale) {
  auto bitmap = std::make_shared<kit::Bitmap>(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* q = bytes.data() + (static_cast<size_t>(y) * width + x) * 4;
      const uint32_t a = q[3];
      auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
      bitmap->setPixel(x, y, a << 24 | mul(q[0]) << 16 | mul(q[1]) << 8 | mul(q[2]));
    }
  }
  return kit::Image(std::move(bitmap), scale);
}

}  // namespace

kit::Image PXImageResizing::transformWidth(const kit::Image& image, double width, double height, bool rotate) {
  if (!image) return {};
  kit::ImageContext context({width, height}, 1);
  if (!context.isValid()) return {};
  kit::Painter& p = context.painter();
  // The bitmap as stored; the turn below makes it upright.
  const kit::Image stored = image.withOrientation(kit::ImageOrientation::kUp).withScale(1);
  if (!rotate) {
    p.drawImage(stored, {0, 0, width, height});
    return context.takeImage();
  }
  constexpr double kPi = std::numbers::pi;
  kit::Rect rect{0, 0, width, height};
  // The painter's origin is at the top left, y downwards: a quarter turn that
  // is clockwise in a bitmap with its origin at the lower left is
  // anticlockwise here, so left and right turn the other way round.
  switch (image.orientation()) {
    case kit::ImageOrientation::kDown:
      p.translate(width, height);
      p.rotate(kPi);
      break;
    case kit::ImageOrientation::kLeft:
      p.translate(0, height);
      p.rotate(-kPi / 2);
      rect = {0, 0, height, width};
      break;
    case kit::ImageOrientation::kRight:
      p.translate(width, 0);
      p.rotate(kPi / 2);
      rect = {0, 0, height, width};
      break;
    default: break;
  }
  p.drawImage(stored, rect);
  return context.takeImage();
}

kit::Image PXImageResizing::imageWithColor(kit::Color color, kit::Size size) {
  return kit::Image::filled(size, color, 1);
}

kit::Image PXImageResizing::imageWithGaussianBlur(const kit::Image& image) {
  if (!image) return {};
  const float weights[5] = {0.2270270270f, 0.1945945946f, 0.1216216216f, 0.0540540541f, 0.0162162162f};
  const kit::Size size = image.size();
  auto pass = [&](const kit::Image& source, bool horizontal) {
    kit::ImageContext context(size, image.scale());
    kit::Painter& p = context.painter();
    p.drawImage(source, {0, 0, size.width, size.height}, weights[0], kit::BlendMode::kPlusLighter);
    for (int x = 1; x <= 4; ++x) {
      for (int sign : {1, -1}) {
        const double d = sign * x;
        p.drawImage(source, {horizontal ? d : 0, horizontal ? 0 : d, size.width, size.height}, weights[x],
                    kit::BlendMode::kPlusLighter);
      }
    }
    return context.takeImage();
  };
  return pass(pass(image, true), false);
}

std::vector<std::vector<double>> PXImageResizing::makeKernel(int radius) {
  // A zero sigma would make every weight 0/0: the kernel that changes nothing instead.
  if (radius <= 0) return {{1.0}};
  const int n = 2 * radius + 1;
  const double sigma = radius;
  std::vector<std::vector<double>> kernel(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n)));
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    for (int j = -radius; j <= radius; ++j) {
      const double g = std::exp(-(i * i + j * j) / (2 * sigma * sigma)) / (2 * std::numbers::pi * sigma * sigma);
      kernel[static_cast<size_t>(i + radius)][static_cast<size_t>(j + radius)] = g;
      sum += g;
    }
  }
  for (auto& row : kernel) {
    for (double& v : row) v /= sum;
  }
  return kernel;
}

kit::Image PXImageResizing::applyConvolve(const kit::Image& image, const std::vector<std::vector<double>>& kernel) {
  if (!image || kernel.empty()) return {};
  const kit::Bitmap& b = *image.bitmap();
  const std::vector<uint8_t> in = rgbaBytes(b);
  std::vector<uint8_t> out = in;
  const int n = static_cast<int>(kernel.size());
  const int r = n / 2;
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      double sum[3] = {0, 0, 0};
      for (int i = -r; i <= r; ++i) {
        for (int j = -r; j <= r; ++j) {
          const int yy = y + i, xx = x + j;
          const double w = kernel[static_cast<size_t>(i + r)][static_cast<size_t>(j + r)];
          if (yy < 0 || yy >= b.height || xx < 0 || xx >= b.width || w == 0) continue;
          const uint8_t* q = in.data() + (static_cast<size_t>(yy) * b.width + xx) * 4;
          for (int c = 0; c < 3; ++c) sum[c] += w * q[c];
        }
      }
      uint8_t* o = out.data() + (static_cast<size_t>(y) * b.width + x) * 4;
      for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>(std::clamp(static_cast<int>(sum[c]), 0, 255));
      o[3] = 255;
    }
  }
  return fromRgbaBytes(out, b.width, b.height, image.scale());
}

kit::Image PXImageResizing::gaussianBlur(const kit::Image& image, int radius) {
  // A zero radius would divide by a zero sigma.
  if (radius <= 0) return {};
  return applyConvolve(image, makeKernel(radius));
}

kit::Image PXImageResizing::gaussianBlur(const kit::Image& image) {
  if (!image) return {};
  static const int kKernel[5][5] = {{1, 4, 6, 4, 1},
                                    {4, 16, 24, 16, 4},
                                    {6, 24, 36, 24, 6},
                                    {4, 16, 24, 16, 4},
                                    {1, 4, 6, 4, 1}};
  const kit::Bitmap& in = *image.bitmap();
  auto out = std::make_shared<kit::Bitmap>(in);
  for (int y = 2; y < in.height - 2; ++y) {
    for (int x = 2; x < in.width - 2; ++x) {
      uint32_t sum[4] = {0, 0, 0, 0};
      for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
          const uint32_t p = in.pixel(x + j - 2, y + i - 2);
          for (int c = 0; c < 4; ++c) sum[c] += static_cast<uint32_t>(kKernel[i][j]) * ((p >> (c * 8)) & 0xFF);
        }
      }
      uint32_t v = 0;
      for (int c = 0; c < 4; ++c) v |= std::min<uint32_t>(255, sum[c] / 256) << (c * 8);
      out->setPixel(x, y, v);
    }
  }
  return kit::Image(std::move(out), image.scale(), image.orientation());
}

kit::Image PXImageResizing::scaleToSize(const kit::Image& image, kit::Size size) { return image.scaledTo(size, 1); }

kit::Image PXImageResizing::cutToResize(const kit::Image& image, kit::Size target) {
  if (!image || target.width <= 0 || target.height <= 0) return {};
  const kit::Size s = image.size();
  const float rh = static_cast<float>(s.height) / static_cast<float>(target.height);
  const float rw = static_cast<float>(s.width) / static_cast<float>(target.width);
  if (std::trunc(rh * 100) == std::trunc(rw * 100)) return image;
  kit::Rect band;
  if (rh > rw) {
    const double h = target.height * rw;
    band = {0, (s.height - h) / 2, s.width, h};
  } else {
    const double w = target.width * rh;
    band = {(s.width - w) / 2, 0, w, s.height};
  }
  // The band is measured on the picture as shown: crop it from the upright picture.
  const kit::Image cut = image.upright().cropped(band);
  kit::ImageContext context(target, kit::Screen::main().scale());
  if (!context.isValid()) return {};
  context.painter().drawImage(cut, {0, 0, target.width, target.height});
  return context.takeImage();
}
