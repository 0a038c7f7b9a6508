#include "ui/views/PXTurningAnimation.h"

#include <numbers>

std::unique_ptr<kit::BasicAnimation> PXTurningAnimation(double secondsPerTurn) {
  auto turn = std::make_unique<kit::BasicAnimation>("transform.rotation.z");
  turn->fromValue = 0.0;
  turn->toValue = 2 * std::numbers::pi;
  turn->duration = secondsPerTurn;
  turn->timingFunction = kit::TimingFunction::kLinear;
  turn->repeatCount = kit::Animation::kRepeatForever;
  return turn;
}
