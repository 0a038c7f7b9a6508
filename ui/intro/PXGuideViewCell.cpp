#include "ui/intro/PXGuideViewCell.h"

#include "kit/gui/Animation.h"
#include "kit/gui/Label.h"
#include "kit/gui/Layer.h"
#include "kit/gui/Screen.h"

namespace {

constexpr char kIndexKey[] = "animationIndex";

}  // namespace

PXGuideViewCell::PXGuideViewCell(std::string reuseIdentifier, const char* title, const char* content)
    : kit::CollectionViewCell(std::move(reuseIdentifier)) {
  const kit::Rect screen = kit::Screen::main().bounds();
  setFrame(screen);
  layer()->setMasksToBounds(true);
  const kit::Font font = kit::Font::named("STHeitiSC-Light", 20);
  auto titleLabel = std::make_unique<kit::Label>(kit::Rect{0, screen.height - 122, screen.width, 20});
  titleLabel->setBackgroundColor(kit::Color::clear());
  titleLabel->setTextColor(kit::Color::white());
  titleLabel->setFont(font);
  titleLabel->setTextAlignment(kit::TextAlign::kCenter);
  titleLabel->setText(title);
  headerTitleLabel_ = addSubview(std::move(titleLabel));

  auto contentLabel =
      std::make_unique<kit::Label>(kit::Rect{(screen.width - 260) / 2, screen.height - 96, 260, 20});
  contentLabel->setBackgroundColor(kit::Color::clear());
  contentLabel->setTextColor(kit::Color::white());
  contentLabel->setFont(font);
  contentLabel->setNumberOfLines(0);
  contentLabel->setTextAlignment(kit::TextAlign::kCenter);
  contentLabel->setLineSpacing(3);
  contentLabel->setVerticalAlignment(kit::VerticalAlignment::kTop);
  contentLabel->setText(content);
  headerContentLabel_ = addSubview(std::move(contentLabel));
}

PXGuideViewCell::~PXGuideViewCell() = default;

void PXGuideViewCell::addIndexedStep(kit::Layer* target, std::unique_ptr<kit::Animation> animation, int index) {
  animation->setValue(kIndexKey, index);
  // Safe: the animation belongs to a layer of this cell, and every page stops them all before it goes.
  animation->onStop = [this](kit::Animation& a, bool finished) { animationDidStop(a, finished); };
  target->addAnimation(std::move(animation), "");
}

int PXGuideViewCell::stepIndex(const kit::Animation& animation) {
  return static_cast<int>(animation.value(kIndexKey).value_or(-1));
}

void PXGuideViewCell::addStep(kit::Layer* target, std::unique_ptr<kit::Animation> animation,
                              std::function<void()> next, bool onlyFinished) {
  // Safe: as above.
  animation->onStop = [this, next = std::move(next), onlyFinished](kit::Animation&, bool finished) {
    if (!stop && (finished || !onlyFinished)) next();
  };
  target->addAnimation(std::move(animation), "");
}
