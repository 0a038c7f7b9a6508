#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/gui/Color.h"
#include "kit/gui/Geometry.h"
#include "kit/gui/Image.h"
#include "kit/gui/Path.h"

namespace kit {

class Animation;
class Painter;
class View;

enum class ContentsGravity { kResize, kResizeAspect, kResizeAspectFill, kCenter, kTop, kBottom, kLeft, kRight };

// A rectangle of drawing: background, contents image, border, shadow and
// sublayers, placed by position (its centre) and bounds. Every view has one
// (its backing layer, which holds the view's geometry); more layers can be
// added below a view's layer. A layer owns its sublayers and its animations.
// Main thread only.
class Layer {
 public:
  Layer();
  virtual ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // Geometry: bounds (origin = scroll offset of the contents), position of the centre in the
  // superlayer, transform about the centre. frame() is derived from them.
  Rect bounds() const { return bounds_; }
  void setBounds(const Rect& bounds);
  Point position() const { return position_; }
  void setPosition(const Point& position);
  Rect frame() const;
  void setFrame(const Rect& frame);
  const AffineTransform& transform() const { return transform_; }
  void setTransform(const AffineTransform& transform);
  double zPosition() const { return zPosition_; }
  void setZPosition(double z) { zPosition_ = z; }

  float opacity() const { return opacity_; }
  void setOpacity(float opacity);
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  Color backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(Color color);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width);
  Color borderColor() const { return borderColor_; }
  void setBorderColor(Color color);
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool masks);

  Color shadowColor() const { return shadowColor_; }
  void setShadowColor(Color color) { shadowColor_ = color; }
  float shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(float opacity);
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double radius) { shadowRadius_ = radius; }
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size offset) { shadowOffset_ = offset; }
  const std::optional<Path>& shadowPath() const { return shadowPath_; }
  void setShadowPath(std::optional<Path> path) { shadowPath_ = std::move(path); }

  const Image& contents() const { return contents_; }
  void setContents(Image image);
  ContentsGravity contentsGravity() const { return contentsGravity_; }
  void setContentsGravity(ContentsGravity gravity);
  double contentsScale() const { return contentsScale_; }
  void setContentsScale(double scale) { contentsScale_ = scale; }
  bool shouldRasterize() const { return shouldRasterize_; }
  void setShouldRasterize(bool rasterize) { shouldRasterize_ = rasterize; }
  double rasterizationScale() const { return rasterizationScale_; }
  void setRasterizationScale(double scale) { rasterizationScale_ = scale; }

  // Tree.
  template <typename T>
  T* addSublayer(std::unique_ptr<T> layer) {
    T* raw = layer.get();
    insertSublayer(std::move(layer), sublayers_.size());
    return raw;
  }
  void insertSublayer(std::unique_ptr<Layer> layer, size_t index);
  std::unique_ptr<Layer> removeFromSuperlayer();
  Layer* superlayer() const { return superlayer_; }
  const std::vector<std::unique_ptr<Layer>>& sublayers() const { return sublayers_; }
  // The view this layer backs, or null for a free-standing layer.
  View* view() const { return view_; }

  // Animations by key; adding under a key in use replaces (and stops) the old one.
  void addAnimation(std::unique_ptr<Animation> animation, const std::string& key);
  // Stops it at once: its delegate hears "not finished" before this returns.
  void removeAnimation(const std::string& key);
  void removeAllAnimations();
  Animation* animation(const std::string& key) const;
  std::vector<std::string> animationKeys() const;

  void setNeedsDisplay();
  // Draws this layer's own content (background, contents, border come from the renderer).
  virtual void drawInContext(Painter& /*painter*/) {}
  // Extra "key=value" fields for the tree dump.
  virtual void describe(std::vector<std::string>& /*fields*/) const {}
  virtual const char* layerClassName() const { return "Layer"; }

  uint64_t stackingOrder() const { return order_; }

 private:
  friend class View;
  friend class Animation;
  void didChange();
  void finishAnimation(Animation* animation, bool finished);

  View* view_ = nullptr;
  Layer* superlayer_ = nullptr;
  std::vector<std::unique_ptr<Layer>> sublayers_;
  std::vector<std::pair<std::string, std::unique_ptr<Animation>>> animations_;
  uint64_t order_ = 0;

  Rect bounds_;
  Point position_;
  AffineTransform transform_;
  double zPosition_ = 0;
  float opacity_ = 1;
  bool hidden_ = false;
  Color backgroundColor_ = Color::clear();
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  Color borderColor_ = Color::black();
  bool masksToBounds_ = false;
  Color shadowColor_ = Color::black();
  float shadowOpacity_ = 0;
  double shadowRadius_ = 3;
  Size shadowOffset_{0, -3};
  std::optional<Path> shadowPath_;
  Image contents_;
  ContentsGravity contentsGravity_ = ContentsGravity::kResize;
  double contentsScale_ = 1;
  bool shouldRasterize_ = false;
  double rasterizationScale_ = 1;
};

// A layer that draws a path: fill, stroke, and the share of the stroke between
// strokeStart and strokeEnd.
class ShapeLayer : public Layer {
 public:
  const Path& path() const { return path_; }
  void setPath(Path path);
  Color fillColor() const { return fillColor_; }
  void setFillColor(Color color);
  Color strokeColor() const { return strokeColor_; }
  void setStrokeColor(Color color);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);
  double strokeStart() const { return strokeStart_; }
  void setStrokeStart(double start);
  double strokeEnd() const { return strokeEnd_; }
  void setStrokeEnd(double end);
  LineCap lineCap() const { return lineCap_; }
  void setLineCap(LineCap cap) { lineCap_ = cap; }
  LineJoin lineJoin() const { return lineJoin_; }
  void setLineJoin(LineJoin join) { lineJoin_ = join; }
  // Lengths of dashes and gaps, in turn; empty: a solid line.
  const std::vector<double>& lineDashPattern() const { return lineDashPattern_; }
  void setLineDashPattern(std::vector<double> pattern) { lineDashPattern_ = std::move(pattern); }

  void drawInContext(Painter& painter) override;
  void describe(std::vector<std::string>& fields) const override;
  const char* layerClassName() const override { return "ShapeLayer"; }

 private:
  Path path_;
  Color fillColor_ = Color::black();
  Color strokeColor_ = Color::clear();
  double lineWidth_ = 1;
  double strokeStart_ = 0;
  double strokeEnd_ = 1;
  LineCap lineCap_ = LineCap::kButt;
  LineJoin lineJoin_ = LineJoin::kMiter;
  std::vector<double> lineDashPattern_;
};

// The rectangle an image of `imageSize` takes in `bounds` under `gravity`.
Rect contentsRect(ContentsGravity gravity, Size imageSize, Rect bounds);

namespace internal {
uint64_t nextStackingOrder();
}

}  // namespace kit
