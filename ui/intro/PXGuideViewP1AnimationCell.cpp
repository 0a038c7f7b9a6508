#include "ui/intro/PXGuideViewP1AnimationCell.h"

#include "kit/gui/Button.h"
#include "kit/gui/ImageLibrary.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/Layer.h"
#include "kit/gui/Screen.h"
#include "ui/intro/PXGuideAnimations.h"
#include "ui/intro/PXGuideViewP2AnimationDelegate.h"

namespace {

constexpr uint32_t kRouteColor = 0xFF4DC174;
constexpr const char* kPictures[] = {
    "guide_page1_image1", "guide_page1_image2", "guide_page1_user",   "guide_page1_image6", "guide_page1_image3",
    "guide_page1_user",   "guide_page1_image4", "guide_page1_image5", "guide_page1_user",   "guide_page1_image7",
};

kit::Image picture(const char* name) { return kit::ImageLibrary::shared().named(name); }
kit::Size screenSize() { return kit::Screen::main().bounds().size(); }

}  // namespace

PXGuideViewP1AnimationCell::PXGuideViewP1AnimationCell(std::string reuseIdentifier)
    : PXGuideViewCell(std::move(reuseIdentifier), "关爱亲人", "安全出行") {
  createLayers();
}

PXGuideViewP1AnimationCell::~PXGuideViewP1AnimationCell() {
  // Stopped while this cell is whole: the stops then start nothing.
  stop = true;
  for (kit::Layer* l : chainLayers()) l->removeAllAnimations();
  startButton_->layer()->removeAllAnimations();
}

std::array<kit::Layer*, 14> PXGuideViewP1AnimationCell::chainLayers() const {
  std::array<kit::Layer*, 14> all{phoneLayer_, startPointLayer_, endPointLayer_, lineLayer_};
  for (size_t i = 0; i < imageLayers_.size(); ++i) all[4 + i] = imageLayers_[i];
  return all;
}

void PXGuideViewP1AnimationCell::createLayers() {
  const double W = screenSize().width;
  const double H = screenSize().height;
  auto button = std::make_unique<kit::Button>(kit::Rect{W - 145, H - 192, 145, 60});
  button->setBackgroundColor(kit::Color::clear());
  button->setBackgroundImage(picture("guide_page2_start_button"), kit::ControlState::kNormal);
  // Safe: the button belongs to this cell.
  button->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { startButtonClicked(); });
  startButton_ = addSubview(std::move(button));
  auto normal = std::make_unique<kit::ImageView>(picture("guide_page2_arrow_normal"));
  normal->setFrame({132, 23, 8, 14});
  arrowNormal_ = startButton_->addSubview(std::move(normal));
  auto opacity = std::make_unique<kit::ImageView>(picture("guide_page2_arrow_opacity"));
  opacity->setFrame({124, 23, 8, 14});
  arrowOpacity_ = startButton_->addSubview(std::move(opacity));

  phoneLayer_ = PXGuideAnimations::addPictureLayer(layer(), "guide_page1_phone");
  const kit::Size p = phoneLayer_->bounds().size();
  const kit::Size s = picture("guide_page1_star").size();
  const kit::Size e = picture("guide_page1_finish").size();
  const kit::Point S{W / 2 - p.width / 2 + 13 + s.width / 2, H / 2 - 41 + p.height / 6 + s.height / 2};
  const kit::Point E{W / 2 + p.width / 2 - 10 - e.width / 2, H / 2 - 36 + e.height / 2};
  kit::Path route;
  route.moveTo(S)
      .curveTo({S.x + 6, S.y - 8}, {(S.x + E.x) / 2 - 4, S.y + 12}, {E.x - 15, E.y + 8})
      .curveTo({E.x - 10, E.y + 3}, {E.x - 5, E.y + 6}, E);
  auto line = std::make_unique<kit::ShapeLayer>();
  line->setFrame(layer()->bounds());
  line->setPath(route);
  line->setStrokeColor(kit::Color::fromARGB(kRouteColor));
  line->setLineWidth(3);
  line->setFillColor(kit::Color::clear());
  lineLayer_ = layer()->addSublayer(std::move(line));
  startPointLayer_ = PXGuideAnimations::addPictureLayer(layer(), "guide_page1_star");
  endPointLayer_ = PXGuideAnimations::addPictureLayer(layer(), "guide_page1_finish");
  for (size_t i = 0; i < imageLayers_.size(); ++i) {
    imageLayers_[i] = PXGuideAnimations::addPictureLayer(layer(), kPictures[i]);
  }
}

void PXGuideViewP1AnimationCell::updateLayers() {
  const double W = screenSize().width;
  const double H = screenSize().height;
  auto place = [](kit::Layer* l, double x, double y) { l->setPosition({x, y}); };
  auto size = [](kit::Layer* l) { return l->bounds().size(); };
  place(phoneLayer_, W / 2, H / 2 - 34);
  const kit::Rect phone = phoneLayer_->frame();
  place(startPointLayer_, phone.x + 13 + size(startPointLayer_).width / 2, phone.y + 2 * (phone.height / 3) - 7);
  place(endPointLayer_, phone.maxX() - 10 - size(endPointLayer_).width / 2, phone.midY() - 2);
  for (kit::Layer* l : imageLayers_) l->setHidden(true);
  auto img = [this](int i) { return imageLayer(i); };
  place(img(1), W / 7.5, phone.y - 55 - size(img(1)).height);
  place(img(2), img(1)->position().x - 5, phone.midY() - size(img(2)).height / 2);
  place(img(3), img(2)->frame().maxX() + size(img(3)).width / 2, img(2)->frame().maxY() + size(img(3)).height / 2);
  place(img(5), phone.x - 10 - size(img(5)).width / 2, img(2)->frame().y + 10);
  place(img(4), img(5)->frame().midX() - 7, img(1)->frame().maxY() + size(img(4)).height - 10);
  place(img(7), phone.midX(), phone.y);
  place(img(6), phone.midX(), img(7)->frame().y - 5 - size(img(6)).height / 2);
  place(img(8), img(7)->frame().maxX() + size(img(8)).width, img(7)->frame().y);
  place(img(9), img(8)->frame().maxX() + 5, phone.midY());
  place(img(10), img(9)->frame().maxX() + size(img(10)).width / 2, img(8)->frame().y + 10);
}

void PXGuideViewP1AnimationCell::readyAnimations() {
  updateLayers();
  for (kit::Layer* l : {phoneLayer_, startPointLayer_, endPointLayer_, static_cast<kit::Layer*>(lineLayer_)}) {
    l->setHidden(true);
  }
  stop = false;
  startButtonAnimation();
  arrowImageAnimation();
}

void PXGuideViewP1AnimationCell::startAnimations() {
  PXGuideViewCell::startAnimations();
  stop = false;
  phoneAppear();
}

void PXGuideViewP1AnimationCell::reverseAnimations() {
  stop = true;
  for (kit::Layer* l : chainLayers()) l->removeAllAnimations();
}

void PXGuideViewP1AnimationCell::setFromSetting(bool fromSetting) {
  isFromSetting_ = fromSetting;
  startButton_->setHidden(fromSetting);
}

void PXGuideViewP1AnimationCell::startButtonClicked() {
  if (PXGuideViewP2AnimationDelegate* d = delegate.get()) d->didStartHomeVC();
}

void PXGuideViewP1AnimationCell::animationDidStop(kit::Animation& animation, bool /*finished*/) {
  if (stop) return;
  const int index = stepIndex(animation);
  if (index == 1) startPointShake();
  if (index == 2) endPointShake();
}

void PXGuideViewP1AnimationCell::phoneAppear() {
  phoneLayer_->setHidden(false);
  addIndexedStep(phoneLayer_,
                 PXGuideAnimations::basic("transform.translation.y", -30.0, 0.0, 0.5, kit::TimingFunction::kEaseOut, 0),
                 1);
}

void PXGuideViewP1AnimationCell::startPointShake() {
  startPointLayer_->setHidden(false);
  addStep(startPointLayer_, PXGuideAnimations::spring("transform.translation.y", -7.0, 0.0, 20, 14),
          [this] { lineAppear(); }, true);
}

void PXGuideViewP1AnimationCell::lineAppear() {
  lineLayer_->setHidden(false);
  addIndexedStep(lineLayer_, PXGuideAnimations::basic("strokeEnd", 0.0, 1.0, 2, kit::TimingFunction::kEaseInEaseOut), 2);
}

void PXGuideViewP1AnimationCell::endPointShake() {
  endPointLayer_->setHidden(false);
  addStep(endPointLayer_, PXGuideAnimations::spring("transform.translation.y", -7.0, 0.0, 20, 14),
          [this] { avatarImageAnimation(); }, true);
}

void PXGuideViewP1AnimationCell::avatarImageAnimation() {
  const double now = kit::Animation::mediaTime();
  for (int i = 1; i <= 10; ++i) {
    kit::Layer* target = imageLayer(i);
    auto grow = PXGuideAnimations::spring("transform.scale", 0.01, 1.0, 10);
    grow->beginTime = now + (i - 1) * 0.1;
    // Each picture shows when its spring starts.
    grow->onStart = [target](kit::Animation&) { target->setHidden(false); };
    if (i == 10) {
      addStep(target, std::move(grow), [this] { imageLayersShake(); }, true);
    } else {
      target->addAnimation(std::move(grow), "");
    }
  }
}

void PXGuideViewP1AnimationCell::imageLayersShake() {
  const double now = kit::Animation::mediaTime();
  for (int i = 1; i <= 10; ++i) {
    auto bob = PXGuideAnimations::basic("transform.translation.y", 0.0, 5.0, 1, kit::TimingFunction::kEaseInEaseOut,
                                        kit::Animation::kRepeatForever, true);
    // Three groups: 1, 4, 7, 10 at once; 2, 5, 8 after 0.2 s; 3, 6, 9 after 0.4 s.
    bob->beginTime = now + 0.2 * ((i - 1) % 3);
    imageLayer(i)->addAnimation(std::move(bob), "");
  }
}

void PXGuideViewP1AnimationCell::startButtonAnimation() {
  const double W = screenSize().width;
  const double y = startButton_->center().y;
  auto slide = PXGuideAnimations::basic("position", kit::Point{W + 72, y}, kit::Point{W - 72, y}, 0.5,
                                        kit::TimingFunction::kEaseOut, 0);
  // The property engine leaves the property at its end value.
  startButton_->setCenter({W - 72, y});
  startButton_->layer()->addAnimation(std::move(slide), "");
}

void PXGuideViewP1AnimationCell::arrowImageAnimation() {
  static constexpr const char* kLooks[4][2] = {
      {"guide_page2_arrow_opacity", "guide_page2_arrow_opacity"},
      {"guide_page2_arrow_opacity", "guide_page2_arrow_normal"},
      {"guide_page2_arrow_normal", "guide_page2_arrow_normal"},
      {"guide_page2_arrow_normal", "guide_page2_arrow_opacity"},
  };
  const auto tag = static_cast<size_t>(arrowTag_);
  arrowNormal_->setImage(picture(kLooks[tag][0]));
  arrowOpacity_->setImage(picture(kLooks[tag][1]));
  arrowTag_ = (arrowTag_ + 1) % 4;
  if (stop) {
    arrowTimer_.stop();
    return;
  }
  // Safe: the timer is a member of this cell.
  arrowTimer_.start(kit::seconds(0.5), [this] { arrowImageAnimation(); });
}
