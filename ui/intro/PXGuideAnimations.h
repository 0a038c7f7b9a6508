#pragma once

#include <memory>

#include "kit/gui/Animation.h"

namespace kit {
class Layer;
}

// Builders shared by the animated guide pages.
struct PXGuideAnimations {
  // A plain layer showing the bundle picture `name` at its own size, added to `parent`.
  static kit::Layer* addPictureLayer(kit::Layer* parent, const char* name);
  static std::unique_ptr<kit::BasicAnimation> basic(const char* keyPath, kit::AnimationValue from,
                                                    kit::AnimationValue to, double duration,
                                                    kit::TimingFunction timing, float repeat = 1,
                                                    bool autoreverses = false);
  // The property engine's spring: bounciness 0..20 (more rings longer), speed 0..20 (faster settles sooner).
  static std::unique_ptr<kit::SpringAnimation> spring(const char* keyPath, kit::AnimationValue from,
                                                      kit::AnimationValue to, double bounciness, double speed = 12);
};
