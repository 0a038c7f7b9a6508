#include "core/kit/QKView.h"

#include <numbers>

#include "kit/gui/Animation.h"
#include "kit/gui/Application.h"
#include "kit/gui/GestureRecognizer.h"
#include "kit/gui/Renderer.h"
#include "kit/gui/ScrollView.h"

namespace {

// The recognizers the block setters put on a view, told apart from others by type.
class QKTapRecognizer : public kit::TapGestureRecognizer {
 public:
  std::function<void()> block;
};
class QKLongPressRecognizer : public kit::LongPressGestureRecognizer {
 public:
  std::function<void()> block;
};

template <typename R>
R* findRecognizer(kit::View& v) {
  for (const auto& r : v.gestureRecognizers()) {
    if (auto* mine = dynamic_cast<R*>(r.get())) return mine;
  }
  return nullptr;
}

// The view's one recognizer of type R (made on first use) runs `block` in `state`.
template <typename R>
void setBlock(kit::View& v, std::function<void()> block, kit::GestureRecognizer::State state) {
  R* r = findRecognizer<R>(v);
  if (!r) {
    r = static_cast<R*>(v.addGestureRecognizer(std::make_unique<R>()));
    r->action = [r, state](kit::GestureRecognizer& g) {
      if (g.state() == state && r->block) r->block();
    };
  }
  r->block = std::move(block);
}

double screenOffset(const kit::View* v, bool vertical, bool lessScroll) {
  double sum = 0;
  for (const kit::View* x = v; x; x = x->superview()) {
    sum += vertical ? x->frame().y : x->frame().x;
    if (lessScroll) {
      if (auto* scroll = dynamic_cast<const kit::ScrollView*>(x)) {
        sum -= vertical ? scroll->contentOffset().y : scroll->contentOffset().x;
      }
    }
  }
  return sum;
}

bool landscape() {
  const kit::InterfaceOrientation o = kit::Application::shared().statusBarOrientation();
  return o == kit::InterfaceOrientation::kLandscapeLeft || o == kit::InterfaceOrientation::kLandscapeRight;
}

}  // namespace

void QKView::setLeft(kit::View& v, double x) { setOrigin(v, {x, v.frame().y}); }
void QKView::setTop(kit::View& v, double y) { setOrigin(v, {v.frame().x, y}); }
void QKView::setRight(kit::View& v, double right) { setLeft(v, right - v.frame().width); }
void QKView::setBottom(kit::View& v, double bottom) { setTop(v, bottom - v.frame().height); }
void QKView::setWidth(kit::View& v, double width) { setSize(v, {width, v.frame().height}); }
void QKView::setHeight(kit::View& v, double height) { setSize(v, {v.frame().width, height}); }
void QKView::setCenterX(kit::View& v, double x) { v.setCenter({x, v.center().y}); }
void QKView::setCenterY(kit::View& v, double y) { v.setCenter({v.center().x, y}); }
void QKView::setOrigin(kit::View& v, kit::Point origin) { v.setFrame({origin, v.frame().size()}); }
void QKView::setSize(kit::View& v, kit::Size size) { v.setFrame({v.frame().origin(), size}); }

double QKView::screenX(const kit::View* v) { return screenOffset(v, false, false); }
double QKView::screenY(const kit::View* v) { return screenOffset(v, true, false); }
double QKView::screenViewX(const kit::View* v) { return screenOffset(v, false, true); }
double QKView::screenViewY(const kit::View* v) { return screenOffset(v, true, true); }
kit::Rect QKView::screenFrame(const kit::View& v) {
  return {screenViewX(&v), screenViewY(&v), width(v), height(v)};
}
double QKView::orientationWidth(const kit::View& v) { return landscape() ? height(v) : width(v); }
double QKView::orientationHeight(const kit::View& v) { return landscape() ? width(v) : height(v); }

kit::View* QKView::qk_subviewWithClassname(kit::View* v, const std::string& className) {
  if (!v) return nullptr;
  for (const auto& child : v->subviews()) {
    if (child->className() == className) return child.get();
    if (kit::View* found = qk_subviewWithClassname(child.get(), className)) return found;
  }
  return nullptr;
}

void QKView::qk_removeAllSubviews(kit::View& v) {
  while (!v.subviews().empty()) v.subviews().back()->removeFromSuperview();
}

kit::Point QKView::qk_offsetFromView(const kit::View& v, const kit::View* ancestor) {
  kit::Point p;
  for (const kit::View* x = &v; x && x != ancestor; x = x->superview()) {
    p.x += x->frame().x;
    p.y += x->frame().y;
  }
  return p;
}

void QKView::qk_addSubviewAndPreservePosition(kit::View& receiver, kit::View* view) {
  // Inside its own subtree the view would own itself, and nothing would free it.
  if (!view || receiver.isDescendantOf(view)) return;
  kit::View* parent = view->superview();
  const kit::Point center = parent ? parent->convertPointToView(view->center(), &receiver) : view->center();
  std::unique_ptr<kit::View> owned = view->removeFromSuperview();
  if (!owned) return;  // a view with no parent is owned by its caller, not handed over here
  owned->setCenter(center);
  receiver.addSubview(std::move(owned));
}

void QKView::qk_setTapActionWithBlock(kit::View& v, std::function<void()> block) {
  setBlock<QKTapRecognizer>(v, std::move(block), kit::GestureRecognizer::State::kEnded);
}

void QKView::qk_setLongPressActionWithBlock(kit::View& v, std::function<void()> block) {
  // Once per press: when it is recognised, not again when the finger lifts.
  setBlock<QKLongPressRecognizer>(v, std::move(block), kit::GestureRecognizer::State::kBegan);
}

kit::Image QKView::qk_snapshotImage(const kit::View& v) { return kit::Renderer::renderToImage(v, 1); }

void QKView::qk_setRoundedCornersWithRadius(kit::View& v, double radius, double width,
                                            std::optional<kit::Color> color) {
  v.setClipsToBounds(true);
  v.layer()->setCornerRadius(radius);
  v.layer()->setBorderWidth(width);
  if (color) v.layer()->setBorderColor(*color);
}

void QKView::qk_addShadowWithColor(kit::View& v, std::optional<kit::Color> color, float alpha, double radius,
                                   kit::Size offset) {
  kit::Layer* layer = v.layer();
  layer->setShadowOpacity(alpha);
  layer->setShadowRadius(radius);
  layer->setShadowOffset(offset);
  if (color) layer->setShadowColor(*color);
  layer->setMasksToBounds(false);
}

void QKView::qk_updateShadowPathToBounds(kit::View& v, kit::Rect bounds, double duration) {
  kit::Layer* layer = v.layer();
  kit::Path path = kit::Path::rect(bounds);
  if (duration > 0 && layer->shadowPath()) {
    auto animation = std::make_unique<kit::BasicAnimation>("shadowPath");
    animation->fromValue = *layer->shadowPath();
    animation->toValue = path;
    animation->duration = duration;
    animation->timingFunction = kit::TimingFunction::kEaseInEaseOut;
    layer->addAnimation(std::move(animation), "shadowPath");
  }
  layer->setShadowPath(std::move(path));
}

void QKView::qk_performAnimatedBlock(const std::function<void()>& block, double duration) {
  if (duration <= 0) {
    block();
    return;
  }
  kit::AnimationOptions options;
  options.allowUserInteraction = true;
  options.beginFromCurrentState = true;
  kit::View::animate(duration, block, {}, options);
}

void QKView::qk_setAlpha(kit::View& v, float alpha, double duration) {
  qk_performAnimatedBlock([&v, alpha] { v.setAlpha(alpha); }, duration);
}

void QKView::qk_rotateToAngle(kit::View& v, double angle, double duration) {
  qk_performAnimatedBlock([&v, angle] { v.setTransform(kit::AffineTransform::rotation(angle * std::numbers::pi)); },
                          duration);
}

void QKView::qk_moveToPoint(kit::View& v, kit::Point point, double duration) {
  qk_performAnimatedBlock([&v, point] { v.setCenter(point); }, duration);
}

void QKView::qk_spinWithVelocity(kit::View& v, double duration, double repeatCount) {
  auto spin = std::make_unique<kit::KeyframeAnimation>("transform");
  spin->calculationMode = "cubicPaced";
  spin->duration = duration;
  spin->repeatCount = static_cast<float>(repeatCount);
  spin->values = {kit::AffineTransform::rotation(180 * std::numbers::pi), v.layer()->transform()};
  v.layer()->addAnimation(std::move(spin), "spinAnimation");
}
