#include "vehicles/PXBarTextButton.h"

#include "core/kit/PXColor.h"

std::unique_ptr<kit::Button> PXMakeBarTextButton(const std::string& title) {
  auto button = std::make_unique<kit::Button>(kit::Rect{0, 0, 60, 28});
  button->setTitle(title, kit::ControlState::kNormal);
  button->setTitle(title, kit::ControlState::kHighlighted);
  button->setTitleColor(PXColor::colorWithHex(0xFFFFFFFF), kit::ControlState::kNormal);
  button->setTitleColor(PXColor::colorWithHex(0x7FFFFFFF), kit::ControlState::kHighlighted);
  button->setTitleColor(PXColor::colorWithHex(0x88FFFFFF), kit::ControlState::kDisabled);
  button->titleLabel()->setFont(kit::Font::system(14));
  button->setExclusiveTouch(true);
  return button;
}
