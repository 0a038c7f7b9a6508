#include "kit/gui/Control.h"

#include <algorithm>

#include "kit/gui/Touch.h"

namespace kit {

namespace {
constexpr double kTrackingSlack = 70;
}

Control::Control() = default;

Control::~Control() { *alive_ = false; }

int Control::addAction(unsigned events, Action action) {
  const int id = nextId_++;
  actions_.push_back({id, events, std::move(action)});
  return id;
}

void Control::removeAction(int id) {
  std::erase_if(actions_, [id](const Entry& e) { return e.id == id; });
}

void Control::removeActions(unsigned events) {
  for (Entry& e : actions_) e.events &= ~events;
  std::erase_if(actions_, [](const Entry& e) { return e.events == 0; });
}

bool Control::hasActions(unsigned events) const {
  return std::any_of(actions_.begin(), actions_.end(), [events](const Entry& e) { return (e.events & events) != 0; });
}

void Control::sendActionsForControlEvents(unsigned events) {
  // A copy: an action may add or remove actions, or destroy this control.
  std::vector<Action> toRun;
  for (const Entry& e : actions_) {
    if (e.events & events) toRun.push_back(e.action);
  }
  const std::shared_ptr<bool> alive = alive_;
  for (Action& action : toRun) {
    if (!*alive) return;
    if (action) action(*this);
  }
}

void Control::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!enabled) highlighted_ = false;
  stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  stateDidChange();
}

void Control::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  stateDidChange();
}

unsigned Control::state() const {
  unsigned s = ControlState::kNormal;
  if (highlighted_) s |= ControlState::kHighlighted;
  if (!enabled_) s |= ControlState::kDisabled;
  if (selected_) s |= ControlState::kSelected;
  return s;
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment a) {
  horizontalAlignment_ = a;
  setNeedsLayout();
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment a) {
  verticalAlignment_ = a;
  setNeedsLayout();
}

bool Control::ownsTouch(const Touch& touch) const {
  // A view inside that takes touches has the touch; what it does not handle
  // travels up the responder chain, but it is no tap of this control.
  const View* began = touch.view;
  return !began || began == this || (began->isDescendantOf(this) && !began->isUserInteractionEnabled());
}

bool Control::insideWithSlack(Point p) const {
  return bounds().insetBy(-kTrackingSlack, -kTrackingSlack).contains(p);
}

void Control::touchesBegan(const Touch& touch) {
  if (!enabled_ || !ownsTouch(touch)) {
    View::touchesBegan(touch);
    return;
  }
  tracking_ = true;
  touchInside_ = true;
  setHighlighted(true);
  const std::shared_ptr<bool> alive = alive_;
  sendActionsForControlEvents(ControlEvent::kTouchDown);
  if (!*alive) return;
  tracking_ = beginTrackingWithTouch(touch);
}

void Control::touchesMoved(const Touch& touch) {
  if (!tracking_) {
    if (!ownsTouch(touch)) View::touchesMoved(touch);
    return;
  }
  const bool wasInside = touchInside_;
  touchInside_ = insideWithSlack(touch.locationInView(this));
  setHighlighted(touchInside_);
  const std::shared_ptr<bool> alive = alive_;
  if (touchInside_ != wasInside) {
    sendActionsForControlEvents(touchInside_ ? ControlEvent::kTouchDragEnter : ControlEvent::kTouchDragExit);
    if (!*alive) return;
  }
  sendActionsForControlEvents(touchInside_ ? ControlEvent::kTouchDragInside : ControlEvent::kTouchDragOutside);
  if (!*alive) return;
  tracking_ = continueTrackingWithTouch(touch);
}

void Control::touchesEnded(const Touch& touch) {
  if (!tracking_) {
    if (!enabled_ || !ownsTouch(touch)) View::touchesEnded(touch);
    return;
  }
  tracking_ = false;
  touchInside_ = insideWithSlack(touch.locationInView(this));
  const std::shared_ptr<bool> alive = alive_;
  endTrackingWithTouch(touch);
  if (!*alive) return;
  setHighlighted(false);
  sendActionsForControlEvents(touchInside_ ? ControlEvent::kTouchUpInside : ControlEvent::kTouchUpOutside);
  if (*alive) touchInside_ = false;
}

void Control::touchesCancelled(const Touch& touch) {
  if (!tracking_) {
    if (!enabled_ || !ownsTouch(touch)) View::touchesCancelled(touch);
    return;
  }
  tracking_ = false;
  const std::shared_ptr<bool> alive = alive_;
  cancelTrackingWithTouch(touch);
  if (!*alive) return;
  setHighlighted(false);
  touchInside_ = false;
  sendActionsForControlEvents(ControlEvent::kTouchCancel);
}

void Control::describe(std::vector<std::string>& fields) const {
  if (!enabled_) fields.push_back("disabled");
  if (selected_) fields.push_back("selected");
  if (highlighted_) fields.push_back("highlighted");
}

}  // namespace kit
