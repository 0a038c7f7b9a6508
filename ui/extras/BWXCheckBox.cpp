#include "ui/extras/BWXCheckBox.h"

#include "kit/gui/ImageLibrary.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Touch.h"

BWXCheckBox::BWXCheckBox(const kit::Rect& frame) {
  setFrame(frame);
  auto& images = kit::ImageLibrary::shared();
  onImage_ = images.named("button-checkbox-on.png");
  onHighlightedImage_ = images.named("button-checkbox-on-select.png");
  onDisabledImage_ = images.named("button-checkbox-on-disable.png");
  offImage_ = images.named("button-checkbox-off.png");
  offHighlightedImage_ = images.named("button-checkbox-off-select.png");
  offDisabledImage_ = images.named("button-checkbox-off-disable.png");
  imageView_ = addSubview(std::make_unique<kit::ImageView>(offImage_));
  imageView_->setFrame(bounds());
  imageView_->setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleHeight);
  imageView_->setContentMode(kit::ContentMode::kCenter);
}

BWXCheckBox::~BWXCheckBox() = default;

void BWXCheckBox::setOn(bool on, bool changed) {
  if (on == on_) return;
  if (changed) {
    if (onWillChangeValueForKey) onWillChangeValueForKey("on");
    on_ = on;
    if (onDidChangeValueForKey) onDidChangeValueForKey("on");
    sendActionsForControlEvents(kit::ControlEvent::kValueChanged);
  } else {
    on_ = on;
  }
  showPicture(onImage_, offImage_);
}

void BWXCheckBox::setHighlighted(bool highlighted) {
  kit::Control::setHighlighted(highlighted);
  if (highlighted) {
    showPicture(onHighlightedImage_, offHighlightedImage_);
  } else {
    showPicture(onImage_, offImage_);
  }
}

void BWXCheckBox::setEnabled(bool enabled) {
  kit::Control::setEnabled(enabled);
  if (enabled) {
    showPicture(onImage_, offImage_);
  } else {
    showPicture(onDisabledImage_, offDisabledImage_);
  }
}

void BWXCheckBox::endTrackingWithTouch(const kit::Touch& touch) {
  if (bounds().contains(touch.locationInView(this))) setOn(!on_, true);
}

void BWXCheckBox::showPicture(const kit::Image& onImage, const kit::Image& offImage) {
  imageView_->setImage(on_ ? onImage : offImage);
}
