#include "travel/PXDelayAnimation.h"

#include "kit/base/MainQueue.h"
#include "kit/gui/Font.h"
#include "travel/PXMoveTripRunner.h"

namespace {

std::unique_ptr<kit::KeyframeAnimation> keyframes(const std::string& keyPath, std::vector<kit::AnimationValue> values,
                                                  std::vector<double> keyTimes) {
  auto animation = std::make_unique<kit::KeyframeAnimation>(keyPath);
  animation->values = std::move(values);
  animation->keyTimes = std::move(keyTimes);
  return animation;
}

}  // namespace

std::shared_ptr<PXDelayAnimation> PXDelayAnimation::create(kit::WeakPtr<PXMoveTripRunner> runner) {
  return std::make_shared<PXDelayAnimation>(std::move(runner));
}

PXDelayAnimation::PXDelayAnimation(kit::WeakPtr<PXMoveTripRunner> runner) : runner_(std::move(runner)) {}

PXDelayAnimation::~PXDelayAnimation() = default;

std::unique_ptr<kit::AnimationGroup> PXDelayAnimation::group(double duration, double stage) {
  auto animations = std::make_unique<kit::AnimationGroup>();
  animations->duration = duration;
  animations->timingFunction = kit::TimingFunction::kLinear;
  animations->autoreverses = false;
  animations->removedOnCompletion = false;
  animations->fillMode = kit::FillMode::kForwards;
  animations->setValue(kStageKey, stage);
  // The group holds this object until it is gone. The next stage starts on
  // the next turn: it removes the layer that runs this very callback.
  animations->onStop = [self = shared_from_this(), stage](kit::Animation&, bool finished) {
    kit::MainQueue::post([self, stage, finished] { self->animationDidStop(stage, finished); });
  };
  return animations;
}

void PXDelayAnimation::fireAnimations() {
  PXMoveTripRunner* runner = runner_.get();
  if (!runner) return;
  kit::View* view = runner->contentView();
  const double width = view->bounds().width;
  const double top = runner->delayBtn()->frame().y;
  kit::Label* countdown = runner->countdownLbl();
  countdown->sizeToFit();

  auto label = std::make_unique<kit::Label>(kit::Rect{width / 2 - 50, top - 20 - 20, 100, 40});
  label->setText(delayText.value_or(kDefaultText));
  label->setTextAlignment(kit::TextAlign::kCenter);
  label->setFont(kit::Font::system(14));
  label->setBackgroundColor(kit::Color::fromWhite(0, 0.6f));
  label->setTextColor(kit::Color::white());
  label->setClipsToBounds(true);
  label->layer()->setCornerRadius(3);
  delayTextLabel_ = view->addSubview(std::move(label));

  const kit::Point target{countdown->center().x, runner->footerView()->frame().y + countdown->center().y};
  auto flight = group(kFlightDuration, 1);
  flight->animations.push_back(keyframes(
      "position",
      {kit::Point{width / 2, top - 20}, kit::Point{width / 2, top - 30}, kit::Point{width / 2, top - 30}, target},
      {0, 0.25, 0.4, 1}));
  flight->animations.push_back(keyframes("transform.scale", {1.0, 1.0, 0.4, 0.0}, {0, 0.6, 0.8, 1}));
  delayTextLabel_->layer()->addAnimation(std::move(flight), kGroupKey);
}

void PXDelayAnimation::animationDidStop(double stage, bool finished) {
  if (!finished) return;
  PXMoveTripRunner* runner = runner_.get();
  if (stage == 1) {
    if (delayTextLabel_) {
      delayTextLabel_->layer()->removeAllAnimations();
      delayTextLabel_->removeFromSuperview();
      delayTextLabel_ = nullptr;
    }
    if (!runner) return;
    runner->timeUse();
    pulseCountdown();
  } else if (stage == 2) {
    if (runner) runner->countdownLbl()->layer()->removeAnimation(kGroupKey);
  }
}

void PXDelayAnimation::pulseCountdown() {
  kit::Label* countdown = runner_->countdownLbl();
  const kit::Point centre = countdown->center();
  const std::vector<double> times{0, 0.15, 0.3, 0.45, 0.6, 0.85, 1};
  auto pulse = group(kPulseDuration, 2);
  pulse->animations.push_back(keyframes("transform.scale", {1.0, 1.0, 1.15, 1.3, 1.0, 1.15, 1.0}, times));
  pulse->animations.push_back(
      keyframes("position", std::vector<kit::AnimationValue>(times.size(), kit::AnimationValue(centre)), times));
  countdown->layer()->addAnimation(std::move(pulse), kGroupKey);
}
