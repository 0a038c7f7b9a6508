#include "ui/extras/NCBarButton.h"

#include <cmath>

#include "kit/gui/ImageLibrary.h"
#include "kit/gui/Label.h"
#include "ui/extras/NCBarButtonPluginView.h"

namespace {

constexpr uint32_t kHighlightedTitleColor = 0xFF2D5A8F;
constexpr uint32_t kDisabledTitleColor = 0xFFAEAEAE;
constexpr uint32_t kCounterTextColor = 0xFF4694C8;
constexpr const char* kBadgeImage = "image_newsinfor.png";

kit::Image imageFile(const std::string& name) { return kit::ImageLibrary::shared().named(name); }

}  // namespace

NCBarButton::NCBarButton() {
  titleLabel()->setFont(kit::Font::boldSystem(14));
  setExclusiveTouch(true);
  setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  setTitleColor(kit::Color::fromARGB(kHighlightedTitleColor), kit::ControlState::kHighlighted);
}

NCBarButton::NCBarButton(BaseInit) {}

NCBarButton::~NCBarButton() = default;

std::unique_ptr<NCBarButton> NCBarButton::create(std::optional<std::string> normal,
                                                 std::optional<std::string> highlighted) {
  auto button = std::unique_ptr<NCBarButton>(new NCBarButton(BaseInit{}));
  button->setExclusiveTouch(true);
  button->setNormalStateString(std::move(normal), std::move(highlighted));
  button->normalStateColor_ = kit::Color::white();
  return button;
}

std::unique_ptr<NCBarButton> NCBarButton::create(std::optional<std::vector<std::string>> statusStringArray) {
  auto button = std::unique_ptr<NCBarButton>(new NCBarButton(BaseInit{}));
  if (!statusStringArray) return button;
  button->setExclusiveTouch(true);
  button->statusStringArray_ = std::move(*statusStringArray);
  button->statusCount_ = (button->statusStringArray_.size() + 1) / 2;
  button->buttonClicked();
  button->listenToTaps();
  return button;
}

void NCBarButton::setNormalStateString(std::optional<std::string> normal, std::optional<std::string> highlighted) {
  if (normal) {
    normalStateString_ = *normal;
    setTitle(std::move(*normal), kit::ControlState::kNormal);
  }
  if (highlighted) {
    highlightedStateString_ = *highlighted;
    setTitle(std::move(*highlighted), kit::ControlState::kHighlighted);
  }
}

void NCBarButton::setNormalStateImage(kit::Image normal, kit::Image highlighted) {
  if (normal) {
    normalImage_ = normal;
    setImage(std::move(normal), kit::ControlState::kNormal);
  }
  if (highlighted) {
    highlightedImage_ = highlighted;
    setImage(std::move(highlighted), kit::ControlState::kHighlighted);
  }
}

void NCBarButton::setNormalStateImageFile(const std::string& normal, const std::string& highlighted) {
  setNormalStateImage(normal.empty() ? kit::Image() : imageFile(normal),
                      highlighted.empty() ? kit::Image() : imageFile(highlighted));
}

void NCBarButton::applyBackgrounds(kit::Image normal, kit::Image highlighted, bool normalServesBoth) {
  if (normal) {
    normalBackgroundImage_ = normal;
    setBackgroundImage(std::move(normal), kit::ControlState::kNormal);
  }
  if (highlighted) {
    highlightedBackgroundImage_ = highlighted;
    setBackgroundImage(std::move(highlighted), kit::ControlState::kHighlighted);
  } else if (normalServesBoth) {
    setBackgroundImage(normalBackgroundImage_, kit::ControlState::kHighlighted);
  }
}

void NCBarButton::setNormalBackgroundImage(kit::Image normal, kit::Image highlighted) {
  applyBackgrounds(std::move(normal), std::move(highlighted), /*normalServesBoth=*/true);
  sizeToFit();
}

void NCBarButton::setNormalBackgroundImageFile(const std::string& normal, const std::string& highlighted) {
  applyBackgrounds(normal.empty() ? kit::Image() : imageFile(normal),
                   highlighted.size() >= 2 ? imageFile(highlighted) : kit::Image(), /*normalServesBoth=*/false);
  if (frame().width == 0 || frame().height == 0) sizeToFit();
}

void NCBarButton::setFontSize(unsigned size, bool bold) {
  titleLabel()->setFont(bold ? kit::Font::boldSystem(size) : kit::Font::system(size));
  setNeedsLayout();
}

void NCBarButton::setNormalTextColor(std::optional<kit::Color> normal, std::optional<kit::Color> highlighted) {
  if (normal) {
    normalStateColor_ = normal;
    setTitleColor(*normal, kit::ControlState::kNormal);
  }
  if (highlighted) {
    highlightedStateColor_ = highlighted;
    setTitleColor(*highlighted, kit::ControlState::kHighlighted);
  } else if (normal) {
    highlightedStateColor_ = normal;
    setTitleColor(std::nullopt, kit::ControlState::kHighlighted);
  }
}

void NCBarButton::setNormalShadowTextColor(std::optional<kit::Color> normal, std::optional<kit::Color> highlighted) {
  if (normal) setTitleShadowColor(*normal, kit::ControlState::kNormal);
  if (highlighted) {
    setTitleShadowColor(*highlighted, kit::ControlState::kHighlighted);
    setTitleShadowColor(*highlighted, kit::ControlState::kSelected);
  } else if (normal) {
    setTitleShadowColor(std::nullopt, kit::ControlState::kHighlighted);
  }
}

void NCBarButton::setSupportKeepPressed(bool support) {
  supportKeepPressed_ = support;
  if (support) listenToTaps();
}

void NCBarButton::listenToTaps() {
  if (tapAction_ != 0) return;  // one action, however often it is asked for
  // Safe: the action belongs to this button.
  tapAction_ = addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { buttonClicked(); });
}

void NCBarButton::buttonClicked() {
  if (supportKeepPressed_) {
    if (isKeepPressed_) return;
    if (highlightedStateString_) setTitle(*highlightedStateString_, kit::ControlState::kNormal);
    if (highlightedImage_) setImage(highlightedImage_, kit::ControlState::kNormal);
    if (keepPressedBackgroundImage_) {
      setBackgroundImage(keepPressedBackgroundImage_, kit::ControlState::kNormal);
    } else if (highlightedBackgroundImage_) {
      setBackgroundImage(highlightedBackgroundImage_, kit::ControlState::kNormal);
    }
    if (highlightedStateColor_) {
      setTitleColor(*highlightedStateColor_, kit::ControlState::kNormal);
      if (counterLabelView_) counterLabelView_->setTextColor(*highlightedStateColor_);
    }
    isKeepPressed_ = true;
    return;
  }
  if (statusCount_ < 2) return;
  const uint64_t c = currentStatus_;
  if (2 * c < statusStringArray_.size()) setTitle(statusStringArray_[2 * c], kit::ControlState::kNormal);
  if (2 * c + 1 < statusStringArray_.size()) {
    setTitle(statusStringArray_[2 * c + 1], kit::ControlState::kHighlighted);
  }
  currentStatus_ = (c + 1) % statusCount_;
}

void NCBarButton::resetPressedState() {
  if (!supportKeepPressed_ || !isKeepPressed_) return;
  if (normalStateString_) setTitle(*normalStateString_, kit::ControlState::kNormal);
  if (normalImage_) setImage(normalImage_, kit::ControlState::kNormal);
  if (normalBackgroundImage_) setBackgroundImage(normalBackgroundImage_, kit::ControlState::kNormal);
  if (normalStateColor_) setTitleColor(*normalStateColor_, kit::ControlState::kNormal);
  if (counterLabelView_) counterLabelView_->setTextColor(kit::Color::fromARGB(kCounterTextColor));
  isKeepPressed_ = false;
}

void NCBarButton::setDisable(bool disable) {
  disable_ = disable;
  if (disable) {
    setTitleColor(kit::Color::fromARGB(kDisabledTitleColor), kit::ControlState::kNormal);
    setUserInteractionEnabled(false);
  } else {
    if (normalStateColor_) setTitleColor(*normalStateColor_, kit::ControlState::kNormal);
    setUserInteractionEnabled(true);
  }
}

void NCBarButton::removeBadge(NCBarButtonPluginView*& badge) {
  if (!badge) return;
  badge->removeFromSuperview();
  badge = nullptr;
}

void NCBarButton::setCounterLabelText(std::optional<std::string> text) {
  if (!text) return removeBadge(counterLabelView_);
  if (!counterLabelView_) {
    const kit::Rect badgeFrame{static_cast<double>(counterViewOffsetX), static_cast<double>(counterViewOffsetY),
                               frame().width, std::floor(frame().height / 2)};
    counterLabelView_ = addSubview(std::make_unique<NCBarButtonPluginView>(badgeFrame));
    counterLabelView_->setTextColor(kit::Color::fromARGB(kCounterTextColor));
    counterLabelView_->textLabel()->setFont(kit::Font::boldSystem(15));
  }
  counterLabelView_->textLabel()->setText(std::move(*text));
}

void NCBarButton::setPopUpLabelText(std::optional<std::string> text) {
  if (!text) return removeBadge(popupLabelView_);
  if (!popupLabelView_) {
    popupLabelView_ = addSubview(std::make_unique<NCBarButtonPluginView>(imageFile(kBadgeImage)));
    popupLabelView_->setCenter({frame().width - 7, 9});
    popupLabelView_->setTextColor(kit::Color::white());
  }
  popupLabelView_->textLabel()->setText(std::move(*text));
}

void NCBarButton::setNoticeLabelText(std::optional<std::string> text) {
  if (!text || text->empty()) return removeBadge(noticeLabelView_);
  if (!noticeLabelView_) {
    noticeLabelView_ = addSubview(std::make_unique<NCBarButtonPluginView>(imageFile(kBadgeImage)));
    noticeLabelView_->setFrame({45, 0, 20, 20});
    noticeLabelView_->setTextColor(kit::Color::white());
  }
  noticeLabelView_->textLabel()->setText(std::move(*text));
}

void NCBarButton::layoutSubviews() {
  kit::Button::layoutSubviews();
  if (offsetX != 0 || offsetY != 0) {
    kit::Label* label = titleLabel();
    const kit::Point c = label->center();
    label->setCenter({c.x + static_cast<double>(offsetX), c.y + static_cast<double>(offsetY)});
  }
}
