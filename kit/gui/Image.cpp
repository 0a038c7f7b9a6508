#include "kit/gui/Image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "kit/gui/Painter.h"

namespace kit {

Bitmap::Bitmap(int w, int h)
    : width(w), height(h), stride(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w)),
      pixels(static_cast<size_t>(stride) * h, 0) {}

uint32_t Bitmap::pixel(int x, int y) const {
  uint32_t v;
  std::memcpy(&v, pixels.data() + static_cast<size_t>(y) * stride + x * 4, 4);
  return v;
}

void Bitmap::setPixel(int x, int y, uint32_t argb) {
  std::memcpy(pixels.data() + static_cast<size_t>(y) * stride + x * 4, &argb, 4);
}

uint32_t Bitmap::straightPixel(int x, int y) const {
  const uint32_t p = pixel(x, y);
  const uint32_t a = p >> 24;
  if (a == 255) return p;  // Opaque, as most of a screen: nothing to divide.
  if (a == 0) return 0;
  auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return a << 24 | un((p >> 16) & 0xFF) << 16 | un((p >> 8) & 0xFF) << 8 | un(p & 0xFF);
}

std::shared_ptr<Bitmap> bitmapFromSurface(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  auto bitmap = std::make_shared<Bitmap>(cairo_image_surface_get_width(surface),
                                         cairo_image_surface_get_height(surface));
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < bitmap->height; ++y) {
    std::memcpy(bitmap->pixels.data() + static_cast<size_t>(y) * bitmap->stride, data + static_cast<size_t>(y) * stride,
                static_cast<size_t>(bitmap->width) * 4);
  }
  return bitmap;
}

Image::Image(std::shared_ptr<const Bitmap> bitmap, double scale, ImageOrientation orientation)
    : bitmap_(std::move(bitmap)), scale_(scale > 0 ? scale : 1), orientation_(orientation) {
  if (bitmap_ && (bitmap_->width <= 0 || bitmap_->height <= 0)) bitmap_.reset();
}

Image Image::filled(Size size, Color color, double scale) {
  ImageContext context(size, scale);
  if (!context.isValid()) return {};
  context.painter().fillRect({0, 0, size.width, size.height}, color);
  return context.takeImage();
}

Image Image::decode(std::span<const uint8_t> bytes, double scale) {
  std::optional<Bitmap> bitmap;
  if (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G') {
    bitmap = ImageCodec::decodePng(bytes);
  } else if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    bitmap = ImageCodec::decodeJpeg(bytes);
  }
  if (!bitmap) return {};
  return Image(std::make_shared<const Bitmap>(std::move(*bitmap)), scale);
}

Image Image::fromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  double scale = 1;
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.find("@2x.") != std::string::npos) scale = 2;
  if (name.find("@3x.") != std::string::npos) scale = 3;
  return decode(bytes, scale);
}

Size Image::size() const {
  if (!bitmap_) return {0, 0};
  const double w = bitmap_->width / scale_, h = bitmap_->height / scale_;
  switch (orientation_) {
    case ImageOrientation::kLeft:
    case ImageOrientation::kRight:
    case ImageOrientation::kLeftMirrored:
    case ImageOrientation::kRightMirrored: return {h, w};
    default: return {w, h};
  }
}

Image Image::resizable(EdgeInsets capInsets, ImageResizingMode mode) const {
  Image copy = *this;
  copy.capInsets_ = capInsets;
  copy.resizable_ = true;
  copy.resizingMode_ = mode;
  return copy;
}

Image Image::stretchable(double leftCapWidth, double topCapHeight) const {
  // The platform's stretchable image keeps one point in the middle stretching.
  const Size s = size();
  const double right = leftCapWidth > 0 ? s.width - leftCapWidth - 1 : 0;
  const double bottom = topCapHeight > 0 ? s.height - topCapHeight - 1 : 0;
  return resizable({topCapHeight, leftCapWidth, std::max(0.0, bottom), std::max(0.0, right)});
}

Image Image::withScale(double scale) const {
  Image copy = *this;
  copy.scale_ = scale > 0 ? scale : 1;
  return copy;
}

Image Image::withOrientation(ImageOrientation orientation) const {
  Image copy = *this;
  copy.orientation_ = orientation;
  return copy;
}

Image Image::scaledTo(Size target, double scale) const {
  if (!bitmap_) return {};
  ImageContext context(target, scale);
  if (!context.isValid()) return {};
  Image plain = *this;
  plain.resizable_ = false;
  context.painter().drawImage(plain, {0, 0, target.width, target.height});
  return context.takeImage();
}

Image Image::cropped(Rect rect) const {
  if (!bitmap_) return {};
  const Rect pixels = Rect(rect.x * scale_, rect.y * scale_, rect.width * scale_, rect.height * scale_)
                          .integral()
                          .intersection({0, 0, static_cast<double>(bitmap_->width), static_cast<double>(bitmap_->height)});
  if (pixels.isEmpty()) return {};
  auto out = std::make_shared<Bitmap>(static_cast<int>(pixels.width), static_cast<int>(pixels.height));
  for (int y = 0; y < out->height; ++y) {
    std::memcpy(out->pixels.data() + static_cast<size_t>(y) * out->stride,
                bitmap_->pixels.data() + static_cast<size_t>(y + static_cast<int>(pixels.y)) * bitmap_->stride +
                    static_cast<size_t>(pixels.x) * 4,
                static_cast<size_t>(out->width) * 4);
  }
  return Image(std::move(out), scale_, orientation_);
}

Image Image::upright() const {
  if (!bitmap_ || orientation_ == ImageOrientation::kUp) return *this;
  return scaledTo(size(), scale_);
}

Image Image::tinted(Color color, BlendMode mode) const {
  if (!bitmap_) return {};
  const Size s = size();
  ImageContext context(s, scale_);
  if (!context.isValid()) return {};
  Image plain = *this;
  plain.resizable_ = false;
  context.painter().drawImage(plain, {0, 0, s.width, s.height});
  context.painter().setBlendMode(mode);
  context.painter().fillRect({0, 0, s.width, s.height}, color);
  return context.takeImage();
}

Image Image::blurred(int radius) const {
  if (!bitmap_ || radius <= 0) return *this;
  Bitmap a = *bitmap_;
  Bitmap b = a;
  const int w = a.width, h = a.height;
  auto pass = [&](const Bitmap& src, Bitmap& dst, bool horizontal) {
    const int n = horizontal ? w : h;
    const int lines = horizontal ? h : w;
    for (int line = 0; line < lines; ++line) {
      auto at = [&](int i) { return horizontal ? src.pixel(std::clamp(i, 0, n - 1), line)
                                               : src.pixel(line, std::clamp(i, 0, n - 1)); };
      uint32_t sum[4] = {0, 0, 0, 0};
      for (int i = -radius; i <= radius; ++i) {
        const uint32_t p = at(i);
        for (int c = 0; c < 4; ++c) sum[c] += (p >> (c * 8)) & 0xFF;
      }
      const uint32_t count = 2 * radius + 1;
      for (int i = 0; i < n; ++i) {
        uint32_t v = 0;
        for (int c = 0; c < 4; ++c) v |= ((sum[c] + count / 2) / count) << (c * 8);
        if (horizontal) dst.setPixel(i, line, v); else dst.setPixel(line, i, v);
        const uint32_t in = at(i + radius + 1), out = at(i - radius);
        for (int c = 0; c < 4; ++c) sum[c] += ((in >> (c * 8)) & 0xFF) - ((out >> (c * 8)) & 0xFF);
      }
    }
  };
  for (int round = 0; round < 3; ++round) {
    pass(a, b, true);
    pass(b, a, false);
  }
  return Image(std::make_shared<const Bitmap>(std::move(a)), scale_, orientation_);
}

std::vector<uint8_t> Image::pngData() const {
  if (!bitmap_) return {};
  if (orientation_ != ImageOrientation::kUp) return upright().pngData();
  return ImageCodec::encodePng(*bitmap_);
}

std::vector<uint8_t> Image::jpegData(double quality) const {
  if (!bitmap_) return {};
  if (orientation_ != ImageOrientation::kUp) return upright().jpegData(quality);
  return ImageCodec::encodeJpeg(*bitmap_, static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
}

cairo_surface_t* Image::newSurface() const {
  if (!bitmap_) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      const_cast<unsigned char*>(bitmap_->pixels.data()), CAIRO_FORMAT_ARGB32, bitmap_->width, bitmap_->height,
      bitmap_->stride);
  // The surface keeps the pixels alive for as long as cairo holds it.
  static cairo_user_data_key_t key;
  auto* keep = new std::shared_ptr<const Bitmap>(bitmap_);
  cairo_surface_set_user_data(surface, &key, keep,
                              [](void* p) { delete static_cast<std::shared_ptr<const Bitmap>*>(p); });
  return surface;
}

}  // namespace kit
