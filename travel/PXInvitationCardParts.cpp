#include "travel/PXInvitationCardParts.h"

#include "core/kit/KFExtension.h"

namespace PXInvitationCardParts {

std::unique_ptr<kit::ImageView> imageViewWithFrame(kit::Rect frame) {
  auto view = std::make_unique<kit::ImageView>();
  view->setFrame(frame);
  return view;
}

kit::ImageView* addBackground(kit::View& card) {
  auto background = imageViewWithFrame(card.bounds());
  background->setBackgroundColor(kit::Color::clear());
  background->setImage(kit::Image::named("invite_invitation_bg").resizable(kit::EdgeInsets{15, 15, 15, 15}));
  return card.addSubview(std::move(background));
}

kit::ImageView* addAvatar(kit::View& card) {
  auto avatar = imageViewWithFrame(kit::Rect((card.bounds().width - 70) / 2, 25, 70, 70));
  avatar->setBackgroundColor(kit::Color::clear());
  avatar->layer()->setCornerRadius(35);
  avatar->setClipsToBounds(true);
  return card.addSubview(std::move(avatar));
}

kit::Button* addButton(kit::View& card, double y, bool green) {
  auto button = std::make_unique<kit::Button>(kit::Rect(45, y, card.bounds().width - 90, 40));
  const kit::EdgeInsets caps{15, 20, 15, 20};
  const std::string name = green ? "invite_btn_green" : "invite_btn_gray";
  button->setBackgroundImage(kit::Image::named(name).resizable(caps), kit::ControlState::kNormal);
  button->setBackgroundImage(kit::Image::named(name + "_selected").resizable(caps), kit::ControlState::kHighlighted);
  button->setTitleColor(green ? kit::Color::white() : kit::Color::fromARGB(0xFF5C5C5E), kit::ControlState::kNormal);
  return card.addSubview(std::move(button));
}

std::string displayName(const PXUser& user) {
  if (!stringIsNullOrEmpty(user.user_name)) return user.user_name;
  if (!stringIsNullOrEmpty(user.user_phone)) return user.user_phone;
  return "";
}

}  // namespace PXInvitationCardParts
