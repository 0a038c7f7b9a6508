#pragma once

#include <string_view>
#include <vector>

#include "kit/gui/Color.h"
#include "kit/gui/Font.h"
#include "kit/gui/Geometry.h"
#include "kit/gui/Image.h"
#include "kit/gui/Path.h"
#include "kit/gui/Text.h"

typedef struct _cairo cairo_t;

namespace kit {



// Draws shapes, images and text on a cairo context, in points. Views get one
// in View::draw(); ImageContext makes one over a new bitmap. Does not own the
// cairo context.
class Painter {
 public:
  explicit Painter(cairo_t* cr);

  cairo_t* cairo() const { return cr_; }

  void save();
  void restore();
  void translate(double dx, double dy);
  void scale(double sx, double sy);
  void rotate(double radians);
  void concat(const AffineTransform& transform);
  AffineTransform currentTransform() const;

  void clipRect(Rect rect);
  void clipRoundedRect(Rect rect, double radius);
  void clipPath(const Path& path);
  void setBlendMode(BlendMode mode);
  // Everything drawn between begin and end is composited at once with `alpha`.
  void beginTransparencyLayer();
  void endTransparencyLayer(double alpha);

  void clearRect(Rect rect);
  void fillRect(Rect rect, Color color);
  void strokeRect(Rect rect, Color color, double lineWidth);
  void fillRoundedRect(Rect rect, double radius, Color color);
  void strokeRoundedRect(Rect rect, double radius, Color color, double lineWidth);
  void fillEllipse(Rect rect, Color color);
  void strokeEllipse(Rect rect, Color color, double lineWidth);
  void drawLine(Point from, Point to, Color color, double lineWidth, LineCap cap = LineCap::kButt);
  void strokePolyline(const std::vector<Point>& points, Color color, double lineWidth,
                      LineCap cap = LineCap::kButt, LineJoin join = LineJoin::kMiter);
  void fillPath(const Path& path, Color color);
  // strokeStart/strokeEnd (0..1) draw only that share of the path's length;
  // `dashes` (lengths on, off, ...) dashes a whole stroke.
  void strokePath(const Path& path, Color color, double lineWidth, LineCap cap = LineCap::kButt,
                  LineJoin join = LineJoin::kMiter, double strokeStart = 0, double strokeEnd = 1,
                  const std::vector<double>& dashes = {});

  // The image stretched into `rect`, upright by its orientation; a resizable
  // image keeps its caps unscaled.
  void drawImage(const Image& image, Rect rect, double alpha = 1, BlendMode mode = BlendMode::kNormal);
  void drawImageAt(const Image& image, Point origin) { drawImage(image, Rect(origin, image.size())); }
  void drawImageCentered(const Image& image, Point center);

  // One line at `origin` (top left of the line box).
  void drawText(std::string_view text, Point origin, const Font& font, Color color);
  // Wrapped within rect.width; lines beyond the rectangle's height are not drawn.
  void drawText(std::string_view text, Rect rect, const Font& font, Color color,
                TextAlign align = TextAlign::kLeft, int maxLines = 0,
                VerticalAlignment vertical = VerticalAlignment::kTop);
  void drawText(const AttributedString& text, Rect rect, int maxLines = 0,
                VerticalAlignment vertical = VerticalAlignment::kTop);

 private:
  cairo_t* cr_;
};

// An offscreen bitmap of `size` points at `scale` to draw into; image() hands
// out a copy of what was drawn, takeImage() the pixels themselves and ends the
// context (for the last look, e.g. a whole screen rendered at once). Not
// opaque: it starts transparent.
class ImageContext {
 public:
  ImageContext(Size size, double scale);
  ~ImageContext();
  ImageContext(const ImageContext&) = delete;
  ImageContext& operator=(const ImageContext&) = delete;

  bool isValid() const { return cr_ != nullptr; }
  Painter& painter() { return painter_; }
  Image image() const;
  // Afterwards the context is no longer valid and its painter must not be used.
  Image takeImage();

 private:
  std::shared_ptr<Bitmap> bitmap_;  // the pixels cairo draws into
  cairo_t* cr_ = nullptr;
  double scale_;
  Painter painter_;
};

void setCairoColor(cairo_t* cr, Color color);

}  // namespace kit
