#include "vehicles/PXGreenButton.h"

std::unique_ptr<kit::Button> PXMakeGreenButton(const kit::Rect& frame, const char* title) {
  auto button = std::make_unique<kit::Button>(frame);
  button->setTitle(title, kit::ControlState::kNormal);
  button->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  button->titleLabel()->setFont(kit::Font::system(16));
  button->setBackgroundImage(kit::Image::named("invite_btn_green").resizable({15, 20, 15, 20}),
                             kit::ControlState::kNormal);
  button->setBackgroundImage(kit::Image::named("invite_btn_green_selected").resizable({15, 20, 15, 20}),
                             kit::ControlState::kHighlighted);
  return button;
}
