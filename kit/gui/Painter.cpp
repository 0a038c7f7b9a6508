#include "kit/gui/Painter.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kit {

void setCairoColor(cairo_t* cr, Color c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

namespace {

cairo_operator_t toCairo(BlendMode mode) {
  switch (mode) {
    case BlendMode::kNormal: return CAIRO_OPERATOR_OVER;
    case BlendMode::kPlusLighter: return CAIRO_OPERATOR_ADD;
    case BlendMode::kSourceAtop: return CAIRO_OPERATOR_ATOP;
    case BlendMode::kSourceIn: return CAIRO_OPERATOR_IN;
    case BlendMode::kCopy: return CAIRO_OPERATOR_SOURCE;
    case BlendMode::kClear: return CAIRO_OPERATOR_CLEAR;
  }
  return CAIRO_OPERATOR_OVER;
}

cairo_line_cap_t toCairo(LineCap cap) {
  switch (cap) {
    case LineCap::kButt: return CAIRO_LINE_CAP_BUTT;
    case LineCap::kRound: return CAIRO_LINE_CAP_ROUND;
    case LineCap::kSquare: return CAIRO_LINE_CAP_SQUARE;
  }
  return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t toCairo(LineJoin join) {
  switch (join) {
    case LineJoin::kMiter: return CAIRO_LINE_JOIN_MITER;
    case LineJoin::kRound: return CAIRO_LINE_JOIN_ROUND;
    case LineJoin::kBevel: return CAIRO_LINE_JOIN_BEVEL;
  }
  return CAIRO_LINE_JOIN_MITER;
}

double pathLength(cairo_t* cr) {
  cairo_path_t* flat = cairo_copy_path_flat(cr);
  double length = 0;
  double x = 0, y = 0, startX = 0, startY = 0;
  for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
    const cairo_path_data_t* d = &flat->data[i];
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO:
        x = startX = d[1].point.x;
        y = startY = d[1].point.y;
        break;
      case CAIRO_PATH_LINE_TO:
        length += std::hypot(d[1].point.x - x, d[1].point.y - y);
        x = d[1].point.x;
        y = d[1].point.y;
        break;
      case CAIRO_PATH_CLOSE_PATH:
        length += std::hypot(startX - x, startY - y);
        x = startX;
        y = startY;
        break;
      case CAIRO_PATH_CURVE_TO: break;  // not in a flattened path
    }
  }
  cairo_path_destroy(flat);
  return length;
}

// Draws `source` (w x h pixels) into `dest` by the nine-part rule: caps in
// points keep their size, the middle stretches.
void drawNinePart(cairo_t* cr, cairo_surface_t* surface, const Image& image, Rect dest, double alpha) {
  const double s = image.scale();
  const EdgeInsets caps = image.capInsets();
  const double w = image.pixelWidth() / s, h = image.pixelHeight() / s;
  const double srcX[4] = {0, caps.left, w - caps.right, w};
  const double srcY[4] = {0, caps.top, h - caps.bottom, h};
  const double dstX[4] = {dest.x, dest.x + caps.left, dest.maxX() - caps.right, dest.maxX()};
  const double dstY[4] = {dest.y, dest.y + caps.top, dest.maxY() - caps.bottom, dest.maxY()};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const double sw = srcX[col + 1] - srcX[col], sh = srcY[row + 1] - srcY[row];
      const double dw = dstX[col + 1] - dstX[col], dh = dstY[row + 1] - dstY[row];
      if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
      // Each part samples only its own pixels, so no colour bleeds across a cap's edge.
      cairo_surface_t* part = cairo_surface_create_for_rectangle(surface, srcX[col] * s, srcY[row] * s, sw * s, sh * s);
      cairo_save(cr);
      cairo_rectangle(cr, dstX[col], dstY[row], dw, dh);
      cairo_clip(cr);
      cairo_translate(cr, dstX[col], dstY[row]);
      cairo_scale(cr, dw / (sw * s), dh / (sh * s));
      cairo_set_source_surface(cr, part, 0, 0);
      cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
      cairo_paint_with_alpha(cr, alpha);
      cairo_restore(cr);
      cairo_surface_destroy(part);
    }
  }
}

}  // namespace

Painter::Painter(cairo_t* cr) : cr_(cr) {}

void Painter::save() { cairo_save(cr_); }
void Painter::restore() { cairo_restore(cr_); }
void Painter::translate(double dx, double dy) { cairo_translate(cr_, dx, dy); }
void Painter::scale(double sx, double sy) { cairo_scale(cr_, sx, sy); }
void Painter::rotate(double radians) { cairo_rotate(cr_, radians); }
void Painter::concat(const AffineTransform& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  cairo_transform(cr_, &m);
}
AffineTransform Painter::currentTransform() const {
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

void Painter::clipRect(Rect r) {
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
  cairo_clip(cr_);
}
void Painter::clipRoundedRect(Rect r, double radius) { clipPath(Path::roundedRect(r, radius)); }
void Painter::clipPath(const Path& path) {
  cairo_new_path(cr_);
  path.apply(cr_);
  cairo_clip(cr_);
}
void Painter::setBlendMode(BlendMode mode) { cairo_set_operator(cr_, toCairo(mode)); }
void Painter::beginTransparencyLayer() { cairo_push_group(cr_); }
void Painter::endTransparencyLayer(double alpha) {
  cairo_pop_group_to_source(cr_);
  cairo_paint_with_alpha(cr_, alpha);
}

void Painter::clearRect(Rect r) {
  cairo_save(cr_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
  cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void Painter::fillRect(Rect r, Color color) {
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
  setCairoColor(cr_, color);
  cairo_fill(cr_);
}

void Painter::strokeRect(Rect r, Color color, double lineWidth) { strokePath(Path::rect(r), color, lineWidth); }
void Painter::fillRoundedRect(Rect r, double radius, Color color) { fillPath(Path::roundedRect(r, radius), color); }
void Painter::strokeRoundedRect(Rect r, double radius, Color color, double lineWidth) {
  strokePath(Path::roundedRect(r, radius), color, lineWidth);
}
void Painter::fillEllipse(Rect r, Color color) { fillPath(Path::ellipse(r), color); }
void Painter::strokeEllipse(Rect r, Color color, double lineWidth) {
  strokePath(Path::ellipse(r), color, lineWidth);
}

void Painter::drawLine(Point from, Point to, Color color, double lineWidth, LineCap cap) {
  strokePath(Path().moveTo(from).lineTo(to), color, lineWidth, cap);
}

void Painter::strokePolyline(const std::vector<Point>& points, Color color, double lineWidth, LineCap cap,
                             LineJoin join) {
  if (points.empty()) return;
  Path path;
  path.moveTo(points[0]);
  for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
  strokePath(path, color, lineWidth, cap, join);
}

void Painter::fillPath(const Path& path, Color color) {
  cairo_new_path(cr_);
  path.apply(cr_);
  setCairoColor(cr_, color);
  cairo_fill(cr_);
}

void Painter::strokePath(const Path& path, Color color, double lineWidth, LineCap cap, LineJoin join,
                         double strokeStart, double strokeEnd, const std::vector<double>& dashes) {
  strokeStart = std::clamp(strokeStart, 0.0, 1.0);
  strokeEnd = std::clamp(strokeEnd, 0.0, 1.0);
  if (strokeEnd <= strokeStart || lineWidth <= 0) return;
  cairo_save(cr_);
  cairo_new_path(cr_);
  path.apply(cr_);
  if (strokeStart > 0 || strokeEnd < 1) {
    const double length = pathLength(cr_);
    const double on = (strokeEnd - strokeStart) * length;
    const double off = 2 * length + 1;
    const double share[2] = {on, off};
    cairo_set_dash(cr_, share, 2, on + off - strokeStart * length);
  } else if (!dashes.empty()) {
    cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), 0);
  }
  setCairoColor(cr_, color);
  cairo_set_line_width(cr_, lineWidth);
  cairo_set_line_cap(cr_, toCairo(cap));
  cairo_set_line_join(cr_, toCairo(join));
  cairo_stroke(cr_);
  cairo_restore(cr_);
}

void Painter::drawImage(const Image& image, Rect rect, double alpha, BlendMode mode) {
  if (image.isNull() || rect.width <= 0 || rect.height <= 0) return;
  cairo_surface_t* surface = image.newSurface();
  cairo_save(cr_);
  cairo_set_operator(cr_, toCairo(mode));
  if (image.isResizable() && image.orientation() == ImageOrientation::kUp) {
    drawNinePart(cr_, surface, image, rect, alpha);
  } else {
    // Map the stored bitmap onto the upright rectangle.
    const double pw = image.pixelWidth(), ph = image.pixelHeight();
    cairo_translate(cr_, rect.x, rect.y);
    const double w = rect.width, h = rect.height;
    constexpr double kPi = std::numbers::pi;
    bool swapped = false;
    switch (image.orientation()) {
      case ImageOrientation::kUp: break;
      case ImageOrientation::kDown: cairo_translate(cr_, w, h); cairo_rotate(cr_, kPi); break;
      case ImageOrientation::kLeft: cairo_translate(cr_, 0, h); cairo_rotate(cr_, -kPi / 2); swapped = true; break;
      case ImageOrientation::kRight: cairo_translate(cr_, w, 0); cairo_rotate(cr_, kPi / 2); swapped = true; break;
      case ImageOrientation::kUpMirrored: cairo_translate(cr_, w, 0); cairo_scale(cr_, -1, 1); break;
      case ImageOrientation::kDownMirrored: cairo_translate(cr_, 0, h); cairo_scale(cr_, 1, -1); break;
      case ImageOrientation::kLeftMirrored:
        cairo_translate(cr_, w, h); cairo_rotate(cr_, -kPi / 2); cairo_scale(cr_, -1, 1); swapped = true; break;
      case ImageOrientation::kRightMirrored:
        cairo_rotate(cr_, kPi / 2); cairo_scale(cr_, -1, 1); swapped = true; break;
    }
    const double dw = swapped ? h : w, dh = swapped ? w : h;
    cairo_scale(cr_, dw / pw, dh / ph);
    cairo_set_source_surface(cr_, surface, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_BILINEAR);
    cairo_rectangle(cr_, 0, 0, pw, ph);
    cairo_clip(cr_);
    cairo_paint_with_alpha(cr_, alpha);
  }
  cairo_restore(cr_);
  cairo_surface_destroy(surface);
}

void Painter::drawImageCentered(const Image& image, Point center) {
  const Size s = image.size();
  drawImage(image, {center.x - s.width / 2, center.y - s.height / 2, s.width, s.height});
}

void Painter::drawText(std::string_view text, Point origin, const Font& font, Color color) {
  AttributedString a(std::string(text), font, color);
  TextLayout layout(a, 0, 1);
  cairo_move_to(cr_, origin.x, origin.y);
  setCairoColor(cr_, color);
  pango_cairo_show_layout(cr_, layout.pangoLayout());
}

void Painter::drawText(std::string_view text, Rect rect, const Font& font, Color color, TextAlign align,
                       int maxLines, VerticalAlignment vertical) {
  AttributedString a(std::string(text), font, color);
  a.alignment = align;
  drawText(a, rect, maxLines, vertical);
}

void Painter::drawText(const AttributedString& text, Rect rect, int maxLines, VerticalAlignment vertical) {
  if (text.text.empty()) return;
  // Only whole lines that fit in the rectangle are drawn.
  int lines = maxLines;
  if (rect.height > 0) {
    const int fitting = std::max(1, static_cast<int>(std::floor((rect.height + text.lineSpacing + 1e-6) /
                                                                 (text.font.lineHeight() + text.lineSpacing))));
    lines = lines > 0 ? std::min(lines, fitting) : fitting;
  }
  TextLayout layout(text, rect.width, lines);
  double y = rect.y;
  if (vertical == VerticalAlignment::kCenter) y += (rect.height - layout.size().height) / 2;
  if (vertical == VerticalAlignment::kBottom) y += rect.height - layout.size().height;
  cairo_save(cr_);
  cairo_move_to(cr_, rect.x, y);
  setCairoColor(cr_, text.color);
  pango_cairo_show_layout(cr_, layout.pangoLayout());
  cairo_restore(cr_);
}

ImageContext::ImageContext(Size size, double scale) : scale_(scale), painter_(nullptr) {
  const int w = static_cast<int>(std::ceil(size.width * scale - 1e-9));
  const int h = static_cast<int>(std::ceil(size.height * scale - 1e-9));
  if (w <= 0 || h <= 0 || w > 20000 || h > 20000) return;
  bitmap_ = std::make_shared<Bitmap>(w, h);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(bitmap_->pixels.data(), CAIRO_FORMAT_ARGB32, w, h, bitmap_->stride);
  cr_ = cairo_create(surface);
  cairo_surface_destroy(surface);
  cairo_scale(cr_, scale, scale);
  painter_ = Painter(cr_);
}

ImageContext::~ImageContext() {
  if (cr_) cairo_destroy(cr_);
}

Image ImageContext::image() const {
  if (!cr_) return {};
  cairo_surface_t* surface = cairo_get_target(cr_);
  cairo_surface_flush(surface);
  return Image(bitmapFromSurface(surface), scale_);
}

Image ImageContext::takeImage() {
  if (!cr_) return {};
  cairo_surface_flush(cairo_get_target(cr_));
  cairo_destroy(cr_);
  cr_ = nullptr;
  painter_ = Painter(nullptr);
  return Image(std::move(bitmap_), scale_);
}

}  // namespace kit
