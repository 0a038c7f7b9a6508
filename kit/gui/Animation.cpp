#include "kit/gui/Animation.h"

#include <chrono>

#include "kit/base/MainQueue.h"
#include "kit/base/Time.h"
#include "kit/gui/Layer.h"

namespace kit {

namespace {
TimeDelta toDelta(double s) { return kit::seconds(s > 0 ? s : 0); }
}  // namespace

Animation::Animation() = default;
Animation::~Animation() = default;

std::optional<double> Animation::value(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

double Animation::mediaTime() {
  return std::chrono::duration<double>(TimeTicks::now().sinceOrigin()).count();
}

double Animation::activeDuration() const {
  double d = effectiveDuration();
  if (auto* spring = dynamic_cast<const SpringAnimation*>(this); spring && duration <= 0) {
    d = spring->settlingDuration();
  }
  if (autoreverses) d *= 2;
  if (std::isinf(repeatCount)) return std::numeric_limits<double>::infinity();
  if (repeatCount > 0) d *= repeatCount;
  return d;
}

void Animation::start(Layer* layer) {
  layer_ = layer;
  running_ = true;
  const double now = mediaTime();
  const double begin = beginTime > 0 ? beginTime : now;
  // Posted with a weak binding: a removed animation is destroyed and its
  // pending start and end never run.
  MainQueue::postDelayed(toDelta(begin - now), weakFactory_.bind(&Animation::didBegin));
  const double active = activeDuration();
  if (!std::isinf(active)) {
    MainQueue::postDelayed(toDelta(begin - now + active), weakFactory_.bind(&Animation::didReachEnd));
  }
}

void Animation::didBegin() {
  if (!running_ || started_) return;
  started_ = true;
  if (onStart) onStart(*this);
}

void Animation::didReachEnd() {
  if (!running_) return;
  if (!started_) didBegin();
  if (!running_ || !layer_) return;
  // May destroy this animation.
  layer_->finishAnimation(this, true);
}

void Animation::stop(bool finished) {
  if (!running_) return;
  running_ = false;
  finished_ = finished;
  if (onStop) {
    // The callback may add an animation under the same key, which destroys this one.
    auto callback = onStop;
    callback(*this, finished);
  }
}

double SpringAnimation::settlingDuration() const {
  // Time for the envelope of the damped oscillation to fall below 0.1 %.
  const double beta = damping / (2 * mass);
  if (beta <= 0) return 10;
  return std::min(10.0, std::log(1000.0) / beta);
}

}  // namespace kit
