#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "kit/gui/View.h"

namespace kit {

struct Touch;

// Control events, combinable as bits.
struct ControlEvent {
  enum : unsigned {
    kTouchDown = 1u << 0,
    kTouchDownRepeat = 1u << 1,
    kTouchDragInside = 1u << 2,
    kTouchDragOutside = 1u << 3,
    kTouchDragEnter = 1u << 4,
    kTouchDragExit = 1u << 5,
    kTouchUpInside = 1u << 6,
    kTouchUpOutside = 1u << 7,
    kTouchCancel = 1u << 8,
    kValueChanged = 1u << 12,
    kEditingDidBegin = 1u << 16,
    kEditingChanged = 1u << 17,
    kEditingDidEnd = 1u << 18,
    kEditingDidEndOnExit = 1u << 19,
    kAllTouchEvents = 0x0FFFu,
    kAllEvents = 0xFFFFFFFFu,
  };
};

// Control states, combinable as bits; any other number may key a state too.
struct ControlState {
  enum : unsigned { kNormal = 0, kHighlighted = 1u << 0, kDisabled = 1u << 1, kSelected = 1u << 2 };
};

enum class ContentHorizontalAlignment { kCenter, kLeft, kRight, kFill };
enum class ContentVerticalAlignment { kCenter, kTop, kBottom, kFill };

// A view that turns touches into events and calls the actions registered for
// them (target-action as lambdas). While a finger is down it is tracked:
// touch down, drags inside and outside (70 points of slack, as on the
// platform), then touch up inside or outside, or cancel. Disabled controls
// track nothing. A control acts only on a touch that began on itself (or on a
// subview that takes no touches, which the hit test passes by); a touch that
// began on a subview that takes touches, a plain view included, goes on up
// the responder chain untracked, so a card inside a full-screen control is
// not the control's tap.
class Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;

  Control();
  ~Control() override;

  // Returns an id for removeAction.
  int addAction(unsigned events, Action action);
  void removeAction(int id);
  void removeActions(unsigned events);
  bool hasActions(unsigned events) const;
  // Calls the actions registered for any of `events`, in the order they were added.
  void sendActionsForControlEvents(unsigned events);

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  // The state bits now in force.
  unsigned state() const;
  bool isTracking() const { return tracking_; }
  bool isTouchInside() const { return touchInside_; }

  ContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
  void setContentHorizontalAlignment(ContentHorizontalAlignment a);
  ContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
  void setContentVerticalAlignment(ContentVerticalAlignment a);

  // Tracking hooks; returning false from begin/continue stops tracking.
  virtual bool beginTrackingWithTouch(const Touch& /*touch*/) { return true; }
  virtual bool continueTrackingWithTouch(const Touch& /*touch*/) { return true; }
  virtual void endTrackingWithTouch(const Touch& /*touch*/) {}
  virtual void cancelTrackingWithTouch(const Touch& /*touch*/) {}

  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;
  void describe(std::vector<std::string>& fields) const override;

 protected:
  virtual void stateDidChange() { setNeedsLayout(); }

 private:
  struct Entry {
    int id;
    unsigned events;
    Action action;
  };
  bool ownsTouch(const Touch& touch) const;
  bool insideWithSlack(Point p) const;

  std::vector<Entry> actions_;
  int nextId_ = 1;
  bool enabled_ = true;
  bool highlighted_ = false;
  bool selected_ = false;
  bool tracking_ = false;
  bool touchInside_ = false;
  ContentHorizontalAlignment horizontalAlignment_ = ContentHorizontalAlignment::kCenter;
  ContentVerticalAlignment verticalAlignment_ = ContentVerticalAlignment::kCenter;
  // Shared with running actions, to notice this control going away under them.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kit
