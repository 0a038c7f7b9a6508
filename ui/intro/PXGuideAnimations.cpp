#include "ui/intro/PXGuideAnimations.h"

#include <algorithm>

#include "kit/gui/ImageLibrary.h"
#include "kit/gui/Layer.h"

kit::Layer* PXGuideAnimations::addPictureLayer(kit::Layer* parent, const char* name) {
  auto layer = std::make_unique<kit::Layer>();
  const kit::Image image = kit::ImageLibrary::shared().named(name);
  layer->setBounds({0, 0, image.size().width, image.size().height});
  layer->setContents(image);
  return parent->addSublayer(std::move(layer));
}

std::unique_ptr<kit::BasicAnimation> PXGuideAnimations::basic(const char* keyPath, kit::AnimationValue from,
                                                              kit::AnimationValue to, double duration,
                                                              kit::TimingFunction timing, float repeat,
                                                              bool autoreverses) {
  auto animation = std::make_unique<kit::BasicAnimation>(keyPath);
  animation->fromValue = std::move(from);
  animation->toValue = std::move(to);
  animation->duration = duration;
  animation->timingFunction = timing;
  animation->repeatCount = repeat;
  animation->autoreverses = autoreverses;
  return animation;
}

std::unique_ptr<kit::SpringAnimation> PXGuideAnimations::spring(const char* keyPath, kit::AnimationValue from,
                                                                kit::AnimationValue to, double bounciness,
                                                                double speed) {
  auto animation = std::make_unique<kit::SpringAnimation>(keyPath);
  animation->fromValue = std::move(from);
  animation->toValue = std::move(to);
  // Speed stiffens the spring; bounciness takes damping away.
  animation->stiffness = 100 + 25 * std::clamp(speed, 0.0, 20.0);
  animation->damping = std::max(2.0, 28 - std::clamp(bounciness, 0.0, 20.0));
  return animation;
}
