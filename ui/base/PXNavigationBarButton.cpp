#include "ui/base/PXNavigationBarButton.h"

#include <algorithm>

#include "core/system/PXSystemService.h"

void PXLayOutBarWrapper(kit::View& wrapper, kit::View& inner, PXNavigationBarButton::Side side, bool enlarge,
                        bool keepInside) {
  if (enlarge) {
    const kit::Rect b = inner.bounds();
    inner.setFrame({b.x, b.y, std::max(b.width, 40.0), std::max(b.height, 40.0)});
  }
  const double w = inner.frame().width;
  const double d = (40 - w) / 2;
  const bool iOS7 = PXSystemService::sharedInstance().isGreaterOrEqualThanIOS7();
  double shift = 0;
  if (side == PXNavigationBarButton::Side::kLeft) {
    shift = iOS7 ? d - 6 : d + 6;
  } else {
    // The outward move suits a picture centred in a 40-point box; a title
    // fills its button, so moved out it would run past the screen's edge.
    shift = iOS7 && !keepInside ? 12 - d : -d;
  }
  kit::Rect f = inner.frame();
  f.x += shift;
  inner.setFrame(f);
  wrapper.setFrame({0, 0, w - d, inner.bounds().height});
}

std::unique_ptr<PXNavigationBarButton> PXNavigationBarButton::create(Side side, std::unique_ptr<kit::Button> button) {
  if (!button) return nullptr;
  return std::make_unique<PXNavigationBarButton>(side, std::move(button));
}

PXNavigationBarButton::PXNavigationBarButton(Side side, std::unique_ptr<kit::Button> button) : side_(side) {
  setBackgroundColor(kit::Color::clear());
  const bool noBackground = button->backgroundImageForState(kit::ControlState::kNormal).isNull();
  const bool titleOnly =
      !button->titleForState(kit::ControlState::kNormal).value_or("").empty() &&
      button->imageForState(kit::ControlState::kNormal).isNull();
  PXLayOutBarWrapper(*this, *button, side, noBackground, titleOnly);
  // The wrapper takes the touches and hands them on, so its whole area counts.
  button->setUserInteractionEnabled(false);
  button_ = addSubview(std::move(button));
  // Safe: the action belongs to this control.
  addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { pressed(); });
}

PXNavigationBarButton::~PXNavigationBarButton() = default;

void PXNavigationBarButton::pressed() {
  if (button_->isEnabled()) button_->sendActionsForControlEvents(kit::ControlEvent::kTouchUpInside);
}

void PXNavigationBarButton::setEnabled(bool enabled) {
  button_->setEnabled(enabled);
  kit::Control::setEnabled(enabled);
}

void PXNavigationBarButton::setHighlighted(bool highlighted) {
  button_->setHighlighted(highlighted);
  kit::Control::setHighlighted(highlighted);
}

void PXNavigationBarButton::setSelected(bool selected) {
  button_->setSelected(selected);
  kit::Control::setSelected(selected);
}

bool PXNavigationBarButton::beginTrackingWithTouch(const kit::Touch& touch) {
  button_->beginTrackingWithTouch(touch);
  return kit::Control::beginTrackingWithTouch(touch);
}

bool PXNavigationBarButton::continueTrackingWithTouch(const kit::Touch& touch) {
  button_->continueTrackingWithTouch(touch);
  return kit::Control::continueTrackingWithTouch(touch);
}

void PXNavigationBarButton::endTrackingWithTouch(const kit::Touch& touch) {
  button_->endTrackingWithTouch(touch);
  kit::Control::endTrackingWithTouch(touch);
}

void PXNavigationBarButton::cancelTrackingWithTouch(const kit::Touch& touch) {
  button_->cancelTrackingWithTouch(touch);
  kit::Control::cancelTrackingWithTouch(touch);
}
