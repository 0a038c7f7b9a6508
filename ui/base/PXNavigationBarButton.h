#pragma once

#include <memory>

#include "kit/gui/Button.h"
#include "kit/gui/Control.h"

// The control a bar button sits in: it gives the caller's button a touch
// area of at least 40 points and moves its picture towards the bar's edge.
// A tap on the wrapper fires the inner button's touch-up-inside actions
// when the inner button is enabled; states are kept in step with it.
class PXNavigationBarButton : public kit::Control {
 public:
  enum class Side { kLeft, kRight };

  // Null when `button` is null.
  static std::unique_ptr<PXNavigationBarButton> create(Side side, std::unique_ptr<kit::Button> button);
  PXNavigationBarButton(Side side, std::unique_ptr<kit::Button> button);
  ~PXNavigationBarButton() override;

  kit::Button* button() const { return button_; }
  Side side() const { return side_; }

  void pressed();
  void setEnabled(bool enabled) override;
  void setHighlighted(bool highlighted) override;
  void setSelected(bool selected) override;
  bool beginTrackingWithTouch(const kit::Touch& touch) override;
  bool continueTrackingWithTouch(const kit::Touch& touch) override;
  void endTrackingWithTouch(const kit::Touch& touch) override;
  void cancelTrackingWithTouch(const kit::Touch& touch) override;

 private:
  Side side_;
  kit::Button* button_ = nullptr;
};

// Where a bar wrapper puts its inner control: enlarges an empty or small
// inner control to 40 points when `enlarge`, shifts it towards the bar edge
// and sizes the wrapper. A right-hand control that `keepInside` (a title
// button) stays within its wrapper. Shared by the button and view wrappers.
void PXLayOutBarWrapper(kit::View& wrapper, kit::View& inner, PXNavigationBarButton::Side side, bool enlarge,
                        bool keepInside = false);
