#include "travel/PXInvitationCardParts.h"

#include <algorithm>
#include <cmath>

#include "core/kit/KFExtension.h"
#include "kit/gui/Screen.h"
#include "ui/alerts/PXAlarmYieldingWindow.h"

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

ModalCard makeModalCard(double level, const std::string& name, std::function<void()> tappedOutside) {
  ModalCard parts;
  parts.window = std::make_unique<PXAlarmYieldingWindow>(kit::Screen::main().bounds());
  parts.window->setWindowLevel(level);
  parts.window->setBackgroundColor(kit::Color::fromARGB(0xb3000000));
  parts.window->setName(name);
  parts.window->setModal(true);
  parts.window->setHidden(true);
  auto veil = std::make_unique<kit::Control>();
  veil->setFrame(parts.window->bounds());
  veil->setBackgroundColor(kit::Color::clear());
  veil->setExclusiveTouch(true);
  veil->addAction(kit::ControlEvent::kTouchUpInside,
                  [tappedOutside = std::move(tappedOutside)](kit::Control&) { tappedOutside(); });
  parts.veil = parts.window->addSubview(std::move(veil));
  auto card = std::make_unique<kit::View>();
  card->setBackgroundColor(kit::Color::white());
  card->layer()->setCornerRadius(5);
  card->setClipsToBounds(true);
  parts.card = parts.veil->addSubview(std::move(card));
  return parts;
}

std::string displayName(const PXUser& user) {
  if (!stringIsNullOrEmpty(user.user_name)) return user.user_name;
  if (!stringIsNullOrEmpty(user.user_phone)) return user.user_phone;
  return "";
}

double nameLabelHeight(const kit::Font& font) { return std::max(34.0, std::ceil(2 * font.lineHeight())); }

}  // namespace PXInvitationCardParts
