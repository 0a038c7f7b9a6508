#include "kit/gui/Layer.h"

#include <algorithm>
#include <cstdio>

#include "kit/gui/Animation.h"
#include "kit/gui/Painter.h"
#include "kit/gui/View.h"

namespace kit {

namespace internal {
uint64_t nextStackingOrder() {
  static uint64_t counter = 0;
  return ++counter;
}
}  // namespace internal

Layer::Layer() = default;

namespace internal {
void layerWillBeDestroyed(Layer* layer);
}

Layer::~Layer() {
  internal::layerWillBeDestroyed(this);
  // Animations still running hear that they did not finish.
  removeAllAnimations();
}

void Layer::didChange() {}

void Layer::setBounds(const Rect& bounds) {
  bounds_ = bounds;
  didChange();
}

void Layer::setPosition(const Point& position) {
  position_ = position;
  didChange();
}

Rect Layer::frame() const {
  const Rect local{-bounds_.width / 2, -bounds_.height / 2, bounds_.width, bounds_.height};
  if (transform_.isIdentity()) return local.offsetBy(position_.x, position_.y);
  return transform_.apply(local).offsetBy(position_.x, position_.y);
}

void Layer::setFrame(const Rect& frame) {
  bounds_.width = frame.width;
  bounds_.height = frame.height;
  position_ = frame.center();
  didChange();
}

void Layer::setTransform(const AffineTransform& transform) {
  transform_ = transform;
  didChange();
}

void Layer::setOpacity(float opacity) { opacity_ = std::clamp(opacity, 0.0f, 1.0f); }
void Layer::setHidden(bool hidden) { hidden_ = hidden; }
void Layer::setBackgroundColor(Color color) { backgroundColor_ = color; }
void Layer::setCornerRadius(double radius) { cornerRadius_ = std::max(0.0, radius); }
void Layer::setBorderWidth(double width) { borderWidth_ = std::max(0.0, width); }
void Layer::setBorderColor(Color color) { borderColor_ = color; }
void Layer::setMasksToBounds(bool masks) { masksToBounds_ = masks; }
void Layer::setShadowOpacity(float opacity) { shadowOpacity_ = std::clamp(opacity, 0.0f, 1.0f); }
void Layer::setContents(Image image) { contents_ = std::move(image); }
void Layer::setContentsGravity(ContentsGravity gravity) { contentsGravity_ = gravity; }
void Layer::setNeedsDisplay() {}

void Layer::insertSublayer(std::unique_ptr<Layer> layer, size_t index) {
  if (!layer || layer->superlayer_) {
    layer.release();
    return;
  }
  for (Layer* l = this; l; l = l->superlayer_) {
    if (l == layer.get()) {
      layer.release();
      return;
    }
  }
  index = std::min(index, sublayers_.size());
  if (index == sublayers_.size()) {
    layer->order_ = internal::nextStackingOrder();
  } else if (index == 0) {
    // At the very back: below the view's subviews too.
    layer->order_ = 0;
  } else {
    layer->order_ = sublayers_[index]->order_;
  }
  layer->superlayer_ = this;
  sublayers_.insert(sublayers_.begin() + static_cast<long>(index), std::move(layer));
}

std::unique_ptr<Layer> Layer::removeFromSuperlayer() {
  if (!superlayer_) return nullptr;
  auto& siblings = superlayer_->sublayers_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& l) { return l.get() == this; });
  std::unique_ptr<Layer> self = std::move(*it);
  siblings.erase(it);
  superlayer_ = nullptr;
  return self;
}

void Layer::addAnimation(std::unique_ptr<Animation> animation, const std::string& key) {
  if (!animation) return;
  const std::string k = key.empty() ? "kit.anonymous." + std::to_string(internal::nextStackingOrder()) : key;
  removeAnimation(k);
  Animation* raw = animation.get();
  animations_.emplace_back(k, std::move(animation));
  raw->start(this);
}

void Layer::removeAnimation(const std::string& key) {
  auto it = std::find_if(animations_.begin(), animations_.end(), [&](const auto& a) { return a.first == key; });
  if (it == animations_.end()) return;
  std::unique_ptr<Animation> animation = std::move(it->second);
  animations_.erase(it);
  animation->stop(false);
}

void Layer::removeAllAnimations() {
  while (!animations_.empty()) removeAnimation(animations_.back().first);
}

Animation* Layer::animation(const std::string& key) const {
  for (const auto& [k, a] : animations_) {
    if (k == key) return a.get();
  }
  return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
  std::vector<std::string> keys;
  for (const auto& entry : animations_) keys.push_back(entry.first);
  return keys;
}

void Layer::finishAnimation(Animation* animation, bool finished) {
  auto it = std::find_if(animations_.begin(), animations_.end(),
                         [animation](const auto& a) { return a.second.get() == animation; });
  if (it == animations_.end()) return;
  if (!animation->removedOnCompletion) {
    animation->stop(finished);
    return;
  }
  std::unique_ptr<Animation> owned = std::move(it->second);
  animations_.erase(it);
  owned->stop(finished);
}

void ShapeLayer::setPath(Path path) { path_ = std::move(path); }
void ShapeLayer::setFillColor(Color color) { fillColor_ = color; }
void ShapeLayer::setStrokeColor(Color color) { strokeColor_ = color; }
void ShapeLayer::setLineWidth(double width) { lineWidth_ = width; }
void ShapeLayer::setStrokeStart(double start) { strokeStart_ = std::clamp(start, 0.0, 1.0); }
void ShapeLayer::setStrokeEnd(double end) { strokeEnd_ = std::clamp(end, 0.0, 1.0); }

void ShapeLayer::drawInContext(Painter& painter) {
  if (path_.isEmpty()) return;
  if (!fillColor_.isClear()) painter.fillPath(path_, fillColor_);
  if (!strokeColor_.isClear()) {
    painter.strokePath(path_, strokeColor_, lineWidth_, lineCap_, lineJoin_, strokeStart_, strokeEnd_, lineDashPattern_);
  }
}

void ShapeLayer::describe(std::vector<std::string>& fields) const {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "lineWidth=%g strokeEnd=%g", lineWidth_, strokeEnd_);
  fields.push_back(buffer);
  fields.push_back("stroke=" + strokeColor_.toString());
  fields.push_back("fill=" + fillColor_.toString());
}

Rect contentsRect(ContentsGravity gravity, Size s, Rect b) {
  switch (gravity) {
    case ContentsGravity::kResize: return b;
    case ContentsGravity::kResizeAspect:
    case ContentsGravity::kResizeAspectFill: {
      if (s.width <= 0 || s.height <= 0) return b;
      const double fx = b.width / s.width, fy = b.height / s.height;
      const double f = gravity == ContentsGravity::kResizeAspect ? std::min(fx, fy) : std::max(fx, fy);
      const double w = s.width * f, h = s.height * f;
      return {b.x + (b.width - w) / 2, b.y + (b.height - h) / 2, w, h};
    }
    case ContentsGravity::kCenter: return {b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height};
    case ContentsGravity::kTop: return {b.midX() - s.width / 2, b.y, s.width, s.height};
    case ContentsGravity::kBottom: return {b.midX() - s.width / 2, b.maxY() - s.height, s.width, s.height};
    case ContentsGravity::kLeft: return {b.x, b.midY() - s.height / 2, s.width, s.height};
    case ContentsGravity::kRight: return {b.maxX() - s.width, b.midY() - s.height / 2, s.width, s.height};
  }
  return b;
}

}  // namespace kit
