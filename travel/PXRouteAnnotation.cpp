#include "travel/PXRouteAnnotation.h"

#include <array>

#include "kit/gui/Animation.h"
#include "kit/gui/Font.h"
#include "kit/gui/ImageLibrary.h"
#include "kit/gui/Label.h"
#include "kit/gui/Layer.h"
#include "kit/gui/Path.h"
#include "ui/views/PXTextCircleView.h"

namespace {

enum class Extra { kNone, kBottom, kBottomLower, kTextCircle, kEndLabel };

struct PinStyle {
  const char* image;
  std::optional<uint32_t> circle;  // 0xRRGGBB
  Extra extra;
};

const std::array<PinStyle, PXRouteAnnotation::kTypeCount> kStyles = {{
    {"pin_start", std::nullopt, Extra::kBottom},
    {"pin_end", std::nullopt, Extra::kBottomLower},
    {"ico_pos", std::nullopt, Extra::kNone},
    {"ico_pos_event", std::nullopt, Extra::kNone},
    {"pin_end_unexcept", std::nullopt, Extra::kNone},
    {"pin_boy", std::nullopt, Extra::kTextCircle},
    {"pin_girl", std::nullopt, Extra::kTextCircle},
    {"pin_new", 0x2AB1FA, Extra::kNone},
    {"pin_old", 0xE1AA1A, Extra::kNone},
    {"pin_end_set", std::nullopt, Extra::kEndLabel},
    {"pin_alarm", 0xC94106, Extra::kNone},
    {"pin_boy_me", std::nullopt, Extra::kBottom},
    {"pin_girl_me", std::nullopt, Extra::kBottom},
}};

void addExtras(kit::AnnotationView& view, Extra extra) {
  const double w = view.bounds().width;
  const double h = view.bounds().height;
  switch (extra) {
    case Extra::kNone:
      return;
    case Extra::kBottom:
      view.setCenterOffset({0, -h / 2});
      return;
    case Extra::kBottomLower:
      view.setCenterOffset({0, -h / 2 + 1});
      return;
    case Extra::kTextCircle: {
      auto circle = std::make_unique<PXTextCircleView>();
      circle->setFrame(kit::Rect(0.1 * w, 0, 0.8 * w, 0.8 * w));
      circle->setCircleColor(kit::Color::clear());
      circle->setBackgroundColor(kit::Color::clear());
      circle->setTextColor(kit::Color::white());
      circle->setAutoWrap(true);
      circle->setUserInteractionEnabled(true);
      circle->setTag(PXRouteAnnotation::kTextCircleTag);
      view.addSubview(std::move(circle));
      view.setCenterOffset({0, -h / 2});
      return;
    }
    case Extra::kEndLabel: {
      auto label = std::make_unique<kit::Label>(kit::Rect(8, 10, w - 16, 12));
      label->setText("设为终点");
      label->setFont(kit::Font::system(12));
      label->setTextColor(kit::Color::fromARGB(0xFFF9FCFE));
      label->setTextAlignment(kit::TextAlign::kCenter);
      label->setTag(PXRouteAnnotation::kLabelTag);
      view.addSubview(std::move(label));
      view.setCenterOffset({0, -h / 2});
      return;
    }
  }
}

}  // namespace

std::unique_ptr<kit::AnnotationView> PXRouteAnnotation::getAnnotationView(kit::MapView& map) {
  if (type >= kTypeCount) return nullptr;
  const PinStyle& style = kStyles[type];
  std::string identifier = style.image;
  kit::Image image = kit::Image::named(style.image);
  if (selected) {
    identifier = std::string(style.image) + "_selected";
    // Most pins have no selected picture; asking for one by name would log it as missing.
    if (kit::ImageLibrary::shared().hasFile(identifier)) image = kit::Image::named(identifier);
  }

  std::shared_ptr<PXRouteAnnotation> self = std::static_pointer_cast<PXRouteAnnotation>(shared_from_this());
  std::unique_ptr<kit::AnnotationView> view = map.dequeueReusableAnnotationView(identifier);
  if (view) {
    view->setNeedsDisplay();
  } else {
    view = std::make_unique<kit::AnnotationView>(self, identifier);
    view->setImage(image);
    addExtras(*view, style.extra);
  }

  if (selected && style.circle) {
    kit::Layer* layer = view->layer();
    if (!layer->sublayers().empty() && dynamic_cast<kit::ShapeLayer*>(layer->sublayers().back().get()) != nullptr) {
      layer->sublayers().back()->removeFromSuperlayer();
    }
    addExpandCircle(*view, kit::Color::fromRGB(*style.circle));
  }

  if (!text.empty()) {
    if (auto* circle = dynamic_cast<PXTextCircleView*>(view->viewWithTag(kTextCircleTag))) {
      circle->setText(text);
      circle->setNeedsDisplay();
    } else if (auto* label = dynamic_cast<kit::Label*>(view->viewWithTag(kLabelTag))) {
      label->setText(text);
    }
  }
  view->setAnnotation(self);
  return view;
}

void PXRouteAnnotation::addExpandCircle(kit::AnnotationView& view, kit::Color color) {
  const double w = view.bounds().width;
  auto circle = std::make_unique<kit::ShapeLayer>();
  circle->setBounds(kit::Rect(0, 0, w, w));
  circle->setPosition({w / 2, view.bounds().height / 2});
  circle->setPath(kit::Path::ellipse(kit::Rect(0, 0, w, w)));
  circle->setFillColor(kit::Color::clear());
  circle->setStrokeColor(color);
  circle->setLineWidth(3);

  auto scale = std::make_unique<kit::BasicAnimation>("transform.scale");
  scale->fromValue = 1.1;
  scale->toValue = 1.8;
  scale->duration = 2;
  auto fade = std::make_unique<kit::KeyframeAnimation>("opacity");
  fade->values = {0.8, 0.5, 0.0};
  fade->keyTimes = {0, 0.5, 1};
  fade->duration = 2;
  auto group = std::make_unique<kit::AnimationGroup>();
  group->animations.push_back(std::move(scale));
  group->animations.push_back(std::move(fade));
  group->duration = 2;
  group->timingFunction = kit::TimingFunction::kLinear;
  group->removedOnCompletion = false;
  group->fillMode = kit::FillMode::kForwards;
  group->repeatCount = kit::Animation::kRepeatForever;
  circle->addAnimation(std::move(group), kExpandAnimationKey);
  view.layer()->addSublayer(std::move(circle));
}

PXPolylineView::PXPolylineView(std::shared_ptr<kit::Polyline> polyline)
    : kit::OverlayPathView(polyline), polyline_(std::move(polyline)) {}

void PXPolylineView::renderPoints(const std::vector<std::vector<kit::Point>>& runs, kit::Painter& painter) {
  renderLinesWithPoints(runs, strokeColor, lineWidth, false, painter);
  renderLinesWithPoints(runs, fillColor, lineWidth - 2, false, painter);
}
