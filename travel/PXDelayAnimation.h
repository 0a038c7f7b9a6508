#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Animation.h"
#include "kit/gui/Label.h"

class PXMoveTripRunner;

// Shows a delay of the running trip: a small dark label "延长10分钟" rises
// from the delay button and flies into the countdown, shrinking to nothing
// (1.5 s); then the countdown is refreshed and pulses (4 s). One object per
// delay; it lives as long as its animations, which hold it, so the trip
// runner whose views it animates keeps nothing. A stage that ends without finishing stops the sequence.
// Main thread only.
//
//   PXDelayAnimation::create(runner.weakPtr())->fireAnimations();
class PXDelayAnimation : public std::enable_shared_from_this<PXDelayAnimation> {
 public:
  static constexpr char kDefaultText[] = "延长10分钟";
  static constexpr char kStageKey[] = "delay_animation";
  static constexpr char kGroupKey[] = "group";
  static constexpr double kFlightDuration = 1.5;
  static constexpr double kPulseDuration = 4;

  static std::shared_ptr<PXDelayAnimation> create(kit::WeakPtr<PXMoveTripRunner> runner);
  explicit PXDelayAnimation(kit::WeakPtr<PXMoveTripRunner> runner);
  ~PXDelayAnimation();

  PXMoveTripRunner* runner() const { return runner_.get(); }
  std::optional<std::string> delayText;
  kit::Label* delayTextLabel() const { return delayTextLabel_; }

  void fireAnimations();
  void animationDidStop(double stage, bool finished);

 private:
  std::unique_ptr<kit::AnimationGroup> group(double duration, double stage);
  void pulseCountdown();

  kit::WeakPtr<PXMoveTripRunner> runner_;
  kit::Label* delayTextLabel_ = nullptr;
};
