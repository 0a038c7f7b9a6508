#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Animation.h"
#include "kit/gui/Label.h"

class PXMoveBaseViewController;

// Shows a delay of the running trip: a small dark label "延长10分钟" rises
// from the delay button and flies into the countdown, shrinking to nothing
// (1.5 s); then the countdown is refreshed and pulses (4 s). One object per
// delay; it lives as long as its animations, which hold it, so the screen
// keeps nothing. A stage that ends without finishing stops the sequence.
// Main thread only.
//
//   PXDelayAnimation::create(weakFactory_.weakPtr())->fireAnimations();
class PXDelayAnimation : public std::enable_shared_from_this<PXDelayAnimation> {
 public:
  static constexpr char kDefaultText[] = "延长10分钟";
  static constexpr char kStageKey[] = "delay_animation";
  static constexpr char kGroupKey[] = "group";
  static constexpr double kFlightDuration = 1.5;
  static constexpr double kPulseDuration = 4;

  static std::shared_ptr<PXDelayAnimation> create(kit::WeakPtr<PXMoveBaseViewController> controller);
  explicit PXDelayAnimation(kit::WeakPtr<PXMoveBaseViewController> controller);
  ~PXDelayAnimation();

  PXMoveBaseViewController* controller() const { return controller_.get(); }
  void setController(kit::WeakPtr<PXMoveBaseViewController> controller) { controller_ = std::move(controller); }
  std::optional<std::string> delayText;
  kit::Label* delayTextLabel() const { return delayTextLabel_; }

  void fireAnimations();
  void animationDidStop(double stage, bool finished);

 private:
  std::unique_ptr<kit::AnimationGroup> group(double duration, double stage);
  void pulseCountdown();

  kit::WeakPtr<PXMoveBaseViewController> controller_;
  kit::Label* delayTextLabel_ = nullptr;
};
