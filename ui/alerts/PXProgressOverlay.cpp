#include "ui/alerts/PXProgressOverlay.h"

#include <algorithm>
#include <cmath>

#include "kit/base/AppContext.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/Animation.h"
#include "kit/gui/Layer.h"
#include "ui/views/PXTurningAnimation.h"

namespace {

constexpr double kMargin = 20;
constexpr double kPictureSize = 35;
constexpr double kLabelGap = 4;
constexpr char kTurning[] = "rotation";

}  // namespace

PXProgressOverlay::PXProgressOverlay(kit::View& view, double top, double bottom, double left, double right,
                                     std::vector<kit::View*> exclusiveObjects)
    : exclusiveObjsArr_(std::move(exclusiveObjects)) {
  setFrame(frameWithInsets(view.bounds(), top, bottom, left, right));
  setBackgroundColor(kit::Color::clear());
  setOpaque(false);
  setHidden(true);
  setName("progressOverlay");
  auto box = std::make_unique<kit::View>();
  // Opaque, in the grey a 60% black box shows on a light page: a button's label or a picture under the box
  // would otherwise show through its text.
  box->setBackgroundColor(kit::Color::fromARGB(0xFF666666));
  box->layer()->setCornerRadius(10);
  box_ = addSubview(std::move(box));
  auto label = std::make_unique<kit::Label>();
  label->setBackgroundColor(kit::Color::clear());
  label->setTextColor(kit::Color::white());
  label->setFont(kit::Font::named("STHeitiSC-Light", 14));
  label->setTextAlignment(kit::TextAlign::kCenter);
  label_ = box_->addSubview(std::move(label));
  // Safe: the token is a member; it stops the observation with this overlay.
  becomeActive_ = kit::NotificationCenter::defaultCenter().addObserver(
      kit::ApplicationNotification::kDidBecomeActive, [this](const kit::Notification&) { applicationBecomeActive(); });
}

PXProgressOverlay::~PXProgressOverlay() { exclusiveObjsArr_.clear(); }

PXProgressOverlay* PXProgressOverlay::showHUDAddedTo(kit::View& view, bool /*animated*/) {
  auto overlay = std::make_unique<PXProgressOverlay>(view, 0, 0, 0, 0, std::vector<kit::View*>{});
  PXProgressOverlay* raw = view.addSubview(std::move(overlay));
  raw->show(true);
  view.bringSubviewToFront(raw);
  return raw;
}

bool PXProgressOverlay::hideAllHUDsForView(kit::View& view, bool animated) {
  std::vector<PXProgressOverlay*> overlays;
  for (const std::unique_ptr<kit::View>& subview : view.subviews()) {
    if (auto* overlay = dynamic_cast<PXProgressOverlay*>(subview.get()))
      overlays.push_back(overlay);
  }
  for (PXProgressOverlay* overlay : overlays) {
    overlay->onWasHidden = [](PXProgressOverlay& hidden) {
      kit::MainQueue::deleteSoon(hidden.removeFromSuperview());
    };
    if (overlay->isShowing()) {
      overlay->hide(animated);
    } else {
      overlay->unlockExclusiveObjects();
      kit::MainQueue::deleteSoon(overlay->removeFromSuperview());
    }
  }
  return !overlays.empty();
}

kit::View* PXProgressOverlay::hitTest(kit::Point point) {
  kit::View* hit = kit::View::hitTest(point);
  kit::View* parent = superview();
  if (hit != this || letThroughNames_.empty() || !parent) return hit;
  // The front-most view behind the overlay under the point, if one of those let through.
  const auto& siblings = parent->subviews();
  bool behind = false;
  for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
    kit::View* sibling = it->get();
    if (sibling == this) {
      behind = true;
      continue;
    }
    if (!behind) continue;
    kit::View* under = sibling->hitTest(sibling->convertPointFromView(point, this));
    if (!under) continue;
    for (kit::View* view = under; view && view != parent; view = view->superview()) {
      if (std::find(letThroughNames_.begin(), letThroughNames_.end(), view->name()) != letThroughNames_.end()) {
        return under;
      }
    }
    return hit;
  }
  return hit;
}

kit::Rect PXProgressOverlay::frameWithInsets(kit::Rect r, double top, double bottom, double left, double right) {
  if (top > 0 && top < r.height) {
    r.y += top;
    r.height -= top;
  }
  if (bottom > 0 && bottom < r.height) r.height -= bottom;
  if (left > 0 && left < r.width) {
    r.x += left;
    r.width -= left;
  }
  if (right > 0 && right < r.width) r.width -= right;
  return r;
}

void PXProgressOverlay::setFrameWithView(kit::View& view, double top, double bottom, double left, double right) {
  setFrame(frameWithInsets(view.bounds(), top, bottom, left, right));
}

void PXProgressOverlay::setLabelText(std::string text) {
  label_->setText(std::move(text));
  setNeedsLayout();
}

void PXProgressOverlay::setMode(Mode mode) {
  mode_ = mode;
  if (customViewEx_) customViewEx_->setHidden(mode == Mode::kText);
  if (mode == Mode::kText && imageViewEx_) imageViewEx_->layer()->removeAllAnimations();
  setNeedsLayout();
}

void PXProgressOverlay::show(bool animated) {
  stopAnimaiton_ = false;
  for (kit::View* v : exclusiveObjsArr_) v->setUserInteractionEnabled(false);
  if (mode_ == Mode::kIndeterminate) {
    mode_ = Mode::kCustomView;
    auto holder = std::make_unique<kit::View>(kit::Rect{0, 0, kPictureSize, kPictureSize});
    holder->setBackgroundColor(kit::Color::clear());
    auto picture = std::make_unique<kit::ImageView>(kit::Image::named("image_progress_hud"));
    picture->setFrame({0, -2, kPictureSize, kPictureSize});
    picture->setBackgroundColor(kit::Color::clear());
    imageViewEx_ = holder->addSubview(std::move(picture));
    customViewEx_ = box_->addSubview(std::move(holder));
  }
  // The turning stops in the background; an overlay hidden then did not restart it.
  if (mode_ != Mode::kText && !isPictureTurning()) startTurning();
  hideDelayTimer_.stop();
  fadeTimer_.stop();
  layer()->removeAllAnimations();
  setHidden(false);
  setAlpha(1);
  if (animated && !showing_) {
    setAlpha(0);
    kit::View::animate(kFadeDuration, [this] { setAlpha(1); });
  }
  showing_ = true;
  setNeedsLayout();
  layoutIfNeeded();
}

void PXProgressOverlay::hide(bool animated) {
  stopAnimaiton_ = true;
  unlockExclusiveObjects();
  hideNow(animated);
}

void PXProgressOverlay::hide(bool animated, double delay) {
  stopAnimaiton_ = true;
  unlockExclusiveObjects();
  // Safe: the timer is a member of this overlay.
  hideDelayTimer_.start(kit::seconds(delay), [this, animated] { hideNow(animated); });
}

void PXProgressOverlay::hideNow(bool animated) {
  hideDelayTimer_.stop();
  if (!showing_) return;
  showing_ = false;
  auto finish = [this] {
    setHidden(true);
    setAlpha(1);
    if (onWasHidden) onWasHidden(*this);
  };
  if (!animated) {
    finish();
    return;
  }
  kit::View::animate(kFadeDuration, [this] { setAlpha(0); });
  // Safe: the timer is a member of this overlay.
  fadeTimer_.start(kit::seconds(kFadeDuration), finish);
}

void PXProgressOverlay::unlockExclusiveObjects() {
  for (kit::View* v : exclusiveObjsArr_) v->setUserInteractionEnabled(true);
}

void PXProgressOverlay::applicationBecomeActive() {
  if (stopAnimaiton_ || !imageViewEx_ || mode_ == Mode::kText) return;
  imageViewEx_->layer()->removeAllAnimations();
  startTurning();
}

void PXProgressOverlay::startTurning() {
  imageViewEx_->layer()->addAnimation(PXTurningAnimation(0.8), kTurning);
}

bool PXProgressOverlay::isPictureTurning() const {
  kit::Animation* turn = imageViewEx_ ? imageViewEx_->layer()->animation(kTurning) : nullptr;
  return turn && turn->isRunning();
}

void PXProgressOverlay::layoutSubviews() {
  const kit::Rect b = bounds();
  const bool hasText = !label_->text().empty();
  const kit::Size textSize = hasText ? label_->sizeThatFits({b.width - 4 * kMargin, 0}) : kit::Size{0, 0};
  const bool hasPicture = mode_ != Mode::kText;
  const double pictureHeight = hasPicture ? kPictureSize + (hasText ? kLabelGap : 0) : 0;
  const double contentWidth = std::max(hasPicture ? kPictureSize : 0.0, textSize.width);
  const double width = contentWidth + 2 * kMargin;
  const double height = kMargin + pictureHeight + textSize.height + kMargin;
  box_->setFrame({std::round((b.width - width) / 2), std::round((b.height - height) / 2), width, height});
  if (customViewEx_) customViewEx_->setFrame({(width - kPictureSize) / 2, kMargin, kPictureSize, kPictureSize});
  label_->setFrame({(width - textSize.width) / 2, kMargin + pictureHeight, textSize.width, textSize.height});
}

void PXProgressOverlay::describe(std::vector<std::string>& fields) const {
  fields.push_back("text=\"" + label_->text() + "\"");
  if (mode_ == Mode::kText) fields.push_back("textOnly");
  if (showing_) fields.push_back("showing");
}
