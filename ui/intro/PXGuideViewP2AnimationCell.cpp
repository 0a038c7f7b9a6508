#include "ui/intro/PXGuideViewP2AnimationCell.h"

#include "kit/gui/Animation.h"
#include "kit/gui/Label.h"
#include "kit/gui/Layer.h"
#include "kit/gui/Screen.h"
#include "ui/intro/PXGuideAnimations.h"
#include "ui/intro/PXGuideTextView.h"

namespace {

using Builders = PXGuideAnimations;

kit::Size screenSize() { return kit::Screen::main().bounds().size(); }

std::unique_ptr<kit::BasicAnimation> easeOut(const char* keyPath, kit::AnimationValue from, kit::AnimationValue to,
                                             double duration, double delay = 0) {
  auto animation = Builders::basic(keyPath, std::move(from), std::move(to), duration, kit::TimingFunction::kEaseOut, 0);
  if (delay > 0) animation->beginTime = kit::Animation::mediaTime() + delay;
  return animation;
}

}  // namespace

PXGuideViewP2AnimationCell::PXGuideViewP2AnimationCell(std::string reuseIdentifier)
    : PXGuideViewCell(std::move(reuseIdentifier), "身份验证", "预防欺诈") {
  createLayers();
}

PXGuideViewP2AnimationCell::~PXGuideViewP2AnimationCell() {
  // Stopped while this cell is whole: the stops then start nothing.
  stop = true;
  removeAllLayerAnimations();
}

kit::ShapeLayer* PXGuideViewP2AnimationCell::addBar(double y) {
  const double W = screenSize().width;
  auto bar = std::make_unique<kit::ShapeLayer>();
  bar->setFrame(layer()->bounds());
  kit::Path line;
  line.moveTo({W / 2 - 33.5, y}).lineTo({W / 2 + 33.5, y});
  bar->setPath(line);
  bar->setStrokeColor(kit::Color::white());
  bar->setLineWidth(16);
  bar->setFillColor(kit::Color::clear());
  return layer()->addSublayer(std::move(bar));
}

void PXGuideViewP2AnimationCell::createLayers() {
  const double H = screenSize().height;
  bigIDCardLayer_ = Builders::addPictureLayer(layer(), "guide_page2_big_idcard");
  questionLayer_ = Builders::addPictureLayer(layer(), "guide_page2_question");
  phoneLayer_ = Builders::addPictureLayer(layer(), "guide_page2_big_iphone");
  whiteBar1Layer_ = addBar(H / 2 - 50);
  whiteBar2Layer_ = addBar(H / 2 - 25);
  rightLayer_ = Builders::addPictureLayer(layer(), "guide_page2_right");
  smallIDCardLayer_ = Builders::addPictureLayer(layer(), "guide_page2_small_idcard");
  signLayer_ = Builders::addPictureLayer(layer(), "guide_page2_sign");
}

void PXGuideViewP2AnimationCell::updateLayers() {
  const double W = screenSize().width;
  const double H = screenSize().height;
  bigIDCardLayer_->setPosition({W / 2, H / 2 - 8});
  bigIDCardLayer_->setOpacity(1);
  bigIDCardLayer_->setTransform(kit::AffineTransform::identity());
  const kit::Rect card = bigIDCardLayer_->frame();
  questionLayer_->setPosition({card.maxX() + 10, card.y - 15});
  questionLayer_->setOpacity(1);
  phoneLayer_->setPosition({card.midX(), card.midY()});
  phoneLayer_->setTransform(kit::AffineTransform::scale(0.8, 0.8));
  const kit::Point phone = phoneLayer_->position();
  rightLayer_->setPosition({phone.x, phone.y + 10});
  smallIDCardLayer_->setPosition({phone.x, phone.y - 20});
  const kit::Rect small = smallIDCardLayer_->frame();
  signLayer_->setPosition({small.maxX() - 20, small.maxY() - 5});
}

void PXGuideViewP2AnimationCell::readyAnimations() {
  updateLayers();
  for (kit::Layer* l : {bigIDCardLayer_, questionLayer_, phoneLayer_, static_cast<kit::Layer*>(whiteBar1Layer_),
                        static_cast<kit::Layer*>(whiteBar2Layer_), rightLayer_, smallIDCardLayer_, signLayer_}) {
    l->setHidden(true);
  }
  bigIDCardLayer_->setOpacity(1);
  stop = false;
  dropTextView();  // a fresh one per run
  const double W = screenSize().width;
  const double H = screenSize().height;
  textView_ = addSubview(std::make_unique<PXGuideTextView>(kit::Rect{W / 2 - 33.5, H / 2 - 58, 67, 41}));
  textView_->setHidden(true);
}

void PXGuideViewP2AnimationCell::startAnimations() {
  PXGuideViewCell::startAnimations();
  stop = false;
  bigIDCardMove();
}

void PXGuideViewP2AnimationCell::reverseAnimations() {
  stop = true;
  // A shake still waiting would run in the next start's chain and drop its text.
  shakeTimer_.stop();
  removeAllLayerAnimations();
  dropTextView();
}

void PXGuideViewP2AnimationCell::removeAllLayerAnimations() {
  for (kit::Layer* l : {bigIDCardLayer_, questionLayer_, phoneLayer_, static_cast<kit::Layer*>(whiteBar1Layer_),
                        static_cast<kit::Layer*>(whiteBar2Layer_), rightLayer_, smallIDCardLayer_, signLayer_}) {
    l->removeAllAnimations();
  }
}

void PXGuideViewP2AnimationCell::dropTextView() {
  if (!textView_) return;
  textView_->stopAnimation();
  textView_->removeFromSuperview();
  textView_ = nullptr;
}

void PXGuideViewP2AnimationCell::animationDidStop(kit::Animation& animation, bool /*finished*/) {
  if (stop) return;
  switch (stepIndex(animation)) {
    case 0: questionShake(); break;
    case 1: questionDisappear(); break;
    case 2: phoneMove(); break;
    case 5: smallIDCardAppear(); break;
    default: break;
  }
}

void PXGuideViewP2AnimationCell::bigIDCardMove() {
  bigIDCardLayer_->setHidden(false);
  const double y = bigIDCardLayer_->position().y;
  // Only a spring that ran to its end goes on.
  addStep(bigIDCardLayer_, Builders::spring("position.y", y + 50, y, 15), [this] { questionMove(); }, true);
}

void PXGuideViewP2AnimationCell::questionMove() {
  questionLayer_->setHidden(false);
  const kit::Point p = questionLayer_->position();
  addIndexedStep(questionLayer_,
             Builders::basic("position", kit::Point{p.x - 15, p.y + 15}, p, 0.5, kit::TimingFunction::kEaseInEaseOut, 0),
             0);
}

void PXGuideViewP2AnimationCell::questionShake() {
  addIndexedStep(questionLayer_,
             Builders::basic("transform.scale", 1.0, 1.2, 0.4, kit::TimingFunction::kEaseInEaseOut, 2, true), 1);
}

void PXGuideViewP2AnimationCell::questionDisappear() {
  addIndexedStep(questionLayer_, Builders::basic("opacity", 1.0, 0.0, 0.3, kit::TimingFunction::kEaseInEaseOut), 2);
  questionLayer_->setOpacity(0);
}

void PXGuideViewP2AnimationCell::phoneMove() {
  phoneLayer_->setHidden(false);
  const double x = phoneLayer_->position().x;
  auto slide = Builders::spring("position.x", x + 100, x, 4);
  slide->initialVelocity = 100;
  phoneLayer_->addAnimation(std::move(slide), "");
  phoneScale();
  const kit::Point card = bigIDCardLayer_->position();
  bigIDCardLayer_->addAnimation(easeOut("opacity", 1.0, 0.0, 0.3, 0.05), "");
  bigIDCardLayer_->addAnimation(easeOut("position.x", card.x, card.x - 100, 0.2, 0.1), "");
  // The property engine leaves each property at its end value.
  bigIDCardLayer_->setOpacity(0);
  bigIDCardLayer_->setPosition({card.x - 100, card.y});
}

void PXGuideViewP2AnimationCell::phoneScale() {
  const double begin = kit::Animation::mediaTime() + 0.3;
  auto settle = Builders::spring("position", phoneLayer_->position(), phoneLayer_->position(), 0);
  settle->beginTime = begin;
  phoneLayer_->addAnimation(std::move(settle), "layerPositionAnimation");
  auto grow = Builders::spring("transform.scale", 0.8, 1.0, 10);
  grow->beginTime = begin;
  phoneLayer_->setTransform(kit::AffineTransform::identity());
  // Safe: the animation belongs to a layer of this cell, which stops them all before it goes.
  grow->onStop = [this](kit::Animation&, bool) {
    if (!stop) whiteBar1Appear();
  };
  phoneLayer_->addAnimation(std::move(grow), "scaleAnimation");
}

void PXGuideViewP2AnimationCell::whiteBar1Appear() {
  whiteBar1Layer_->setHidden(false);
  whiteBar1Layer_->addAnimation(easeOut("opacity", 0.0, 1.0, 0.2), "");
  const double y = whiteBar1Layer_->position().y;
  addStep(whiteBar1Layer_, easeOut("position.y", y - 5, y, 0.2), [this] { whiteBar2Appear(); }, false);
}

void PXGuideViewP2AnimationCell::whiteBar2Appear() {
  whiteBar2Layer_->setHidden(false);
  whiteBar2Layer_->addAnimation(easeOut("opacity", 0.0, 1.0, 0.2), "");
  const double y = whiteBar2Layer_->position().y;
  // Then the typing, on the two bars; its end brings the tick.
  addStep(whiteBar2Layer_, easeOut("position.y", y - 5, y, 0.2), [this] {
    if (!textView_) return;
    textView_->setHidden(false);
    kit::WeakPtr<PXGuideViewP2AnimationCell> weak = weakFactory_.weakPtr();
    textView_->callBack = [weak] {
      if (weak) weak->rightLayerAppear();
    };
    textView_->showTitlesAnimation();
  }, false);
}

void PXGuideViewP2AnimationCell::rightLayerAppear() {
  rightLayer_->setHidden(false);
  rightLayer_->addAnimation(easeOut("opacity", 0.0, 1.0, 0.4), "");
  auto shrink = easeOut("transform.scale", 1.5, 1.0, 0.4);
  // Safe: the timer and the animation belong to this cell.
  shrink->onStop = [this](kit::Animation&, bool) {
    if (stop) return;
    shakeTimer_.start(kit::seconds(0.2), [this] {
      if (!stop) phoneLayerShake();
    });
  };
  rightLayer_->addAnimation(std::move(shrink), "");
}

void PXGuideViewP2AnimationCell::phoneLayerShake() {
  whiteBar1Layer_->setHidden(true);
  whiteBar2Layer_->setHidden(true);
  rightLayer_->setHidden(true);
  dropTextView();
  auto keyframes = [](const char* keyPath, std::vector<kit::AnimationValue> values) {
    auto k = std::make_unique<kit::KeyframeAnimation>(keyPath);
    k->values = std::move(values);
    k->keyTimes = {0, 0.5, 1};
    k->duration = 0.8;
    k->timingFunction = kit::TimingFunction::kEaseInEaseOut;
    return k;
  };
  auto group = std::make_unique<kit::AnimationGroup>();
  group->animations.push_back(keyframes("opacity", {1.0, 0.0, 1.0}));
  group->animations.push_back(keyframes("transform.translation.x", {0.0, 100.0, 0.0}));
  group->duration = 0.8;
  group->timingFunction = kit::TimingFunction::kEaseInEaseOut;
  group->fillMode = kit::FillMode::kForwards;
  group->repeatCount = 1;
  addIndexedStep(phoneLayer_, std::move(group), 5);
}

void PXGuideViewP2AnimationCell::smallIDCardAppear() {
  smallIDCardLayer_->setHidden(false);
  smallIDCardLayer_->addAnimation(easeOut("opacity", 0.0, 1.0, 0.4), "");
  const double x = smallIDCardLayer_->position().x;
  addStep(smallIDCardLayer_, easeOut("position.x", x - 5, x, 0.4), [this] { signLayerAppear(); }, false);
}

void PXGuideViewP2AnimationCell::signLayerAppear() {
  signLayer_->setHidden(false);
  signLayer_->addAnimation(easeOut("opacity", 0.0, 1.0, 0.4), "");
  signLayer_->addAnimation(easeOut("transform.scale", 1.5, 1.0, 0.4), "");
  signLayer_->setTransform(kit::AffineTransform::identity());
}
