#include "kit/gui/CopyableLabel.h"

#include "kit/gui/GestureRecognizer.h"
#include "kit/gui/MenuController.h"
#include "kit/gui/Pasteboard.h"

namespace kit {

std::string CopyableLabelDelegate::stringToCopyForCopyableLabel(CopyableLabel& label) { return label.text(); }

Rect CopyableLabelDelegate::copyMenuTargetRectInCopyableLabelCoordinates(CopyableLabel& label) {
  return label.bounds();
}

CopyableLabel::CopyableLabel() { setUp(); }
CopyableLabel::CopyableLabel(const Rect& frame) : Label(frame) { setUp(); }
CopyableLabel::~CopyableLabel() = default;

void CopyableLabel::setUp() {
  setUserInteractionEnabled(copyingEnabled_);
  // Safe: the recognizer belongs to this label.
  addGestureRecognizer(std::make_unique<LongPressGestureRecognizer>([this](GestureRecognizer& press) {
    if (press.state() == GestureRecognizer::State::kBegan) showCopyMenu();
  }));
}

void CopyableLabel::setCopyingEnabled(bool enabled) {
  copyingEnabled_ = enabled;
  setUserInteractionEnabled(enabled);
}

void CopyableLabel::showCopyMenu() {
  if (!copyingEnabled_) return;
  const Rect target = delegate_ ? delegate_->copyMenuTargetRectInCopyableLabelCoordinates(*this) : bounds();
  std::weak_ptr<bool> alive = alive_;
  MenuController::shared().showMenu({{MenuController::kCopyTitle,
                                      [this, alive] {
                                        if (!alive.expired()) copy();
                                      }}},
                                    *this, target);
}

void CopyableLabel::copy() {
  Pasteboard::general().setString(delegate_ ? delegate_->stringToCopyForCopyableLabel(*this) : text());
}

}  // namespace kit
