#include "ui/intro/PXGuideViewP0AnimationCell.h"

#include "kit/gui/Animation.h"
#include "kit/gui/Label.h"
#include "kit/gui/Layer.h"
#include "kit/gui/Screen.h"
#include "ui/intro/PXGuideAnimations.h"

namespace {

constexpr int kNoNextStep = 100;

using Builders = PXGuideAnimations;

std::unique_ptr<kit::Animation> fadeOut() {
  return Builders::basic("opacity", 1.0, 0.0, 0.2, kit::TimingFunction::kLinear);
}
std::unique_ptr<kit::Animation> rise() {
  return Builders::basic("transform.translation.y", 20.0, 0.0, 0.4, kit::TimingFunction::kEaseInEaseOut);
}
std::unique_ptr<kit::Animation> shake(float repeat) {
  return Builders::basic("transform.scale", 1.0, 1.2, 0.4, kit::TimingFunction::kEaseInEaseOut, repeat, true);
}
std::unique_ptr<kit::Animation> appear() {
  return Builders::basic("opacity", 0.0, 1.0, 0.4, kit::TimingFunction::kEaseOut);
}

}  // namespace

PXGuideViewP0AnimationCell::PXGuideViewP0AnimationCell(std::string reuseIdentifier)
    : PXGuideViewCell(std::move(reuseIdentifier), "便捷挪车", "方便你我") {
  createLayers();
}

PXGuideViewP0AnimationCell::~PXGuideViewP0AnimationCell() {
  // Stopped while this cell is whole: the stops then start nothing.
  stop = true;
  removeAllLayerAnimations();
}

void PXGuideViewP0AnimationCell::createLayers() {
  auto make = [this](const char* name) { return PXGuideAnimations::addPictureLayer(layer(), name); };
  blueCarLayer_ = make("guide_page0_car3");
  redCarLayer_ = make("guide_page0_car2");
  yellowCarLayer_ = make("guide_page0_car1");
  yellowTextLayer_ = make("guide_page0_text2");
  greenTextLayer_ = make("guide_page0_text1");
  redLineLayer_ = make("guide_page0_red_line");
  blackLineLayer_ = make("guide_page0_black_line");
  iconLayer_ = make("guide_page0_icon");
}

void PXGuideViewP0AnimationCell::updateLayers() {
  const double W = kit::Screen::main().bounds().width;
  const double H = kit::Screen::main().bounds().height;
  redCarLayer_->setPosition({W / 2 - 5, H / 2 - 23});
  const kit::Rect red = redCarLayer_->frame();
  yellowCarLayer_->setPosition({W / 2 - red.width / 2 - 22, H / 2 + 30});
  const kit::Rect yellow = yellowCarLayer_->frame();
  blueCarLayer_->setPosition({red.maxX() + 10, H / 2 - 75});
  const kit::Size yellowText = yellowTextLayer_->bounds().size();
  yellowTextLayer_->setPosition({yellow.midX() - 25, yellow.y - 10 - yellowText.height / 2});
  const kit::Size greenText = greenTextLayer_->bounds().size();
  greenTextLayer_->setPosition({red.maxX() + greenText.width / 2 - 24, red.y - greenText.height / 2 + 8});
  redLineLayer_->setPosition({yellow.x + redLineLayer_->bounds().width / 2 - 5, yellow.midY() - 5});
  blackLineLayer_->setPosition({red.maxX() - 25 - blackLineLayer_->bounds().width / 2, red.midY() - 20});
  iconLayer_->setPosition({W / 2, H / 2 - 8});
}

void PXGuideViewP0AnimationCell::readyAnimations() {
  updateLayers();
  for (kit::Layer* l : {yellowTextLayer_, greenTextLayer_, redLineLayer_, blackLineLayer_, iconLayer_}) {
    l->setHidden(true);
  }
  stop = false;
  for (kit::Layer* l : {blueCarLayer_, blackLineLayer_, greenTextLayer_, redLineLayer_, yellowTextLayer_}) {
    l->setOpacity(1);
  }
}

void PXGuideViewP0AnimationCell::startAnimations() {
  PXGuideViewCell::startAnimations();
  stop = false;
  blackLinesAppear();
}

void PXGuideViewP0AnimationCell::reverseAnimations() {
  stop = true;
  removeAllLayerAnimations();
}

void PXGuideViewP0AnimationCell::removeAllLayerAnimations() {
  for (kit::Layer* l : {blackLineLayer_, greenTextLayer_, redLineLayer_, yellowTextLayer_, yellowCarLayer_,
                        redCarLayer_, blueCarLayer_, iconLayer_}) {
    l->removeAllAnimations();
  }
}

void PXGuideViewP0AnimationCell::animationDidStop(kit::Animation& animation, bool /*finished*/) {
  if (stop) return;
  // The next step starts whether or not the animation finished.
  switch (stepIndex(animation)) {
    case 0: greenTextMove(); break;
    case 1: greenTextShake(); break;
    case 2: blackLineAndGreenTextDisappear(); break;
    case 3: redLineAppear(); break;
    case 4: yellowTextMove(); break;
    case 5: yellowTextShake(); break;
    case 6: redLineAndYellowTextDisappear(); break;
    case 7: yellowCarMove(); break;
    case 8: redCarMove(); break;
    case 9: blueCarAndBGDisappear(); break;
    case 10: iconAppear(); break;
    case 11: iconShake(); break;
    default: break;  // 12 ends the page; kNoNextStep starts nothing
  }
}

void PXGuideViewP0AnimationCell::blackLinesAppear() {
  blackLineLayer_->setHidden(false);
  addIndexedStep(blackLineLayer_, appear(), 0);
}

void PXGuideViewP0AnimationCell::greenTextMove() {
  greenTextLayer_->setHidden(false);
  greenTextLayer_->setOpacity(1);
  addIndexedStep(greenTextLayer_, rise(), 1);
}

void PXGuideViewP0AnimationCell::greenTextShake() { addIndexedStep(greenTextLayer_, shake(2), 2); }

void PXGuideViewP0AnimationCell::blackLineAndGreenTextDisappear() {
  addIndexedStep(blackLineLayer_, fadeOut(), kNoNextStep);
  blackLineLayer_->setOpacity(0);
  addIndexedStep(greenTextLayer_, fadeOut(), 3);
  greenTextLayer_->setOpacity(0);
}

void PXGuideViewP0AnimationCell::redLineAppear() {
  redLineLayer_->setHidden(false);
  addIndexedStep(redLineLayer_, appear(), 4);
}

void PXGuideViewP0AnimationCell::yellowTextMove() {
  yellowTextLayer_->setHidden(false);
  yellowTextLayer_->setOpacity(1);
  addIndexedStep(yellowTextLayer_, rise(), 5);
}

void PXGuideViewP0AnimationCell::yellowTextShake() { addIndexedStep(yellowTextLayer_, shake(2), 6); }

void PXGuideViewP0AnimationCell::redLineAndYellowTextDisappear() {
  addIndexedStep(redLineLayer_, fadeOut(), kNoNextStep);
  redLineLayer_->setOpacity(0);
  addIndexedStep(yellowTextLayer_, fadeOut(), 7);
  yellowTextLayer_->setOpacity(0);
}

void PXGuideViewP0AnimationCell::carMove(kit::Layer* car, double slope, double endOffsetFactor, int index) {
  const kit::Point from = car->position();
  const double w = car->bounds().width;
  const double endX = -w * endOffsetFactor;
  const kit::Point to{endX, from.y + slope * (from.x - endX)};
  car->setPosition(to);
  addIndexedStep(car, Builders::basic("position", from, to, 1.0, kit::TimingFunction::kEaseIn, 0), index);
}

// Rises 0.8 point per point travelled, to a centre half its width off the left edge.
void PXGuideViewP0AnimationCell::yellowCarMove() { carMove(yellowCarLayer_, -0.8, 0.5, 8); }

// Sinks 0.625 point per point travelled, to a centre a full width off the left edge.
void PXGuideViewP0AnimationCell::redCarMove() { carMove(redCarLayer_, 0.625, 1.0, 9); }

void PXGuideViewP0AnimationCell::blueCarAndBGDisappear() {
  addIndexedStep(blueCarLayer_, fadeOut(), 10);
  blueCarLayer_->setOpacity(0);
}

void PXGuideViewP0AnimationCell::iconAppear() {
  iconLayer_->setHidden(false);
  auto group = std::make_unique<kit::AnimationGroup>();
  auto opacity = std::make_unique<kit::BasicAnimation>("opacity");
  opacity->fromValue = 0.0;
  opacity->toValue = 1.0;
  opacity->timingFunction = kit::TimingFunction::kEaseInEaseOut;
  auto lift = std::make_unique<kit::BasicAnimation>("transform.translation.y");
  lift->fromValue = 30.0;
  lift->toValue = 0.0;
  lift->timingFunction = kit::TimingFunction::kEaseInEaseOut;
  group->animations.push_back(std::move(opacity));
  group->animations.push_back(std::move(lift));
  group->duration = 0.4;
  group->timingFunction = kit::TimingFunction::kEaseInEaseOut;
  group->repeatCount = 1;
  group->fillMode = kit::FillMode::kForwards;
  addIndexedStep(iconLayer_, std::move(group), 11);
}

void PXGuideViewP0AnimationCell::iconShake() { addIndexedStep(iconLayer_, shake(3), 12); }
