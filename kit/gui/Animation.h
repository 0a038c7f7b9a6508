#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kit/base/WeakPtr.h"
#include "kit/gui/Color.h"
#include "kit/gui/Geometry.h"
#include "kit/gui/Path.h"

namespace kit {

class Layer;

using AnimationValue = std::variant<double, Point, Size, Rect, AffineTransform, Color, Path>;

enum class TimingFunction { kLinear, kEaseIn, kEaseOut, kEaseInEaseOut, kDefault };
enum class FillMode { kRemoved, kForwards, kBackwards, kBoth };

// A timed change of a layer, run by the main loop's clock. Headless, an
// animation changes no model value: it starts at its begin time, and when its
// active time has passed (never, when it repeats forever) it stops with
// finished = true and leaves its layer unless removedOnCompletion is off.
// Removing it from its layer stops it at once with finished = false, before
// the removal returns. Owned by its layer.
class Animation {
 public:
  static constexpr float kRepeatForever = std::numeric_limits<float>::infinity();

  Animation();
  virtual ~Animation();
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;

  double duration = 0;   // seconds; 0 means 0.25
  double beginTime = 0;  // media time (see mediaTime()); 0 means when added
  float repeatCount = 0;
  bool autoreverses = false;
  TimingFunction timingFunction = TimingFunction::kDefault;
  FillMode fillMode = FillMode::kRemoved;
  bool removedOnCompletion = true;
  std::function<void(Animation&)> onStart;
  std::function<void(Animation&, bool finished)> onStop;

  // Values kept on the animation under a key (e.g. the step of a chain).
  void setValue(const std::string& key, double value) { values_[key] = value; }
  std::optional<double> value(const std::string& key) const;

  bool isRunning() const { return running_; }
  bool hasFinished() const { return finished_; }
  Layer* layer() const { return layer_; }
  // Seconds from begin to end, all repeats and reversals included; infinity when endless.
  double activeDuration() const;
  double effectiveDuration() const { return duration > 0 ? duration : 0.25; }

  // Seconds on the monotonic clock: the time base of beginTime.
  static double mediaTime();

 private:
  friend class Layer;
  void start(Layer* layer);
  void stop(bool finished);
  void didBegin();
  void didReachEnd();

  std::map<std::string, double> values_;
  Layer* layer_ = nullptr;
  bool running_ = false;
  bool started_ = false;
  bool finished_ = false;
  WeakPtrFactory<Animation> weakFactory_{this};  // Last member.
};

// An animation of one property by key path ("opacity", "position",
// "transform.scale", "transform.rotation.z", "transform.translation.x",
// "transform.translation.y", "strokeEnd", ...).
class PropertyAnimation : public Animation {
 public:
  explicit PropertyAnimation(std::string path) : keyPath(std::move(path)) {}
  std::string keyPath;
  bool additive = false;
};

class BasicAnimation : public PropertyAnimation {
 public:
  explicit BasicAnimation(std::string path) : PropertyAnimation(std::move(path)) {}
  std::optional<AnimationValue> fromValue;
  std::optional<AnimationValue> toValue;
  std::optional<AnimationValue> byValue;
};

class KeyframeAnimation : public PropertyAnimation {
 public:
  explicit KeyframeAnimation(std::string key) : PropertyAnimation(std::move(key)) {}
  std::vector<AnimationValue> values;
  std::vector<double> keyTimes;  // 0..1, one per value
  std::optional<Path> path;
  std::string calculationMode = "linear";
};

// A damped spring from fromValue to toValue; its duration, when not set, is
// the time the spring takes to settle.
class SpringAnimation : public BasicAnimation {
 public:
  explicit SpringAnimation(std::string path) : BasicAnimation(std::move(path)) {}
  double mass = 1;
  double stiffness = 100;
  double damping = 10;
  double initialVelocity = 0;
  double settlingDuration() const;
};

// Animations run together over the group's duration.
class AnimationGroup : public Animation {
 public:
  std::vector<std::unique_ptr<Animation>> animations;
};

}  // namespace kit
