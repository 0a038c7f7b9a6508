#include "travel/PXCirclePopAlertView.h"

#include "core/kit/KFExtension.h"
#include "core/kit/PXTextMeasure.h"
#include "kit/gui/ImageLoader.h"
#include "kit/gui/Screen.h"
#include "travel/PXInvitationCardParts.h"

PXCirclePopAlertView::PXCirclePopAlertView(PXUserRelation userRelation) : userRelation_(std::move(userRelation)) {
  initViews();
}

PXCirclePopAlertView::~PXCirclePopAlertView() = default;

void PXCirclePopAlertView::initViews() {
  // Safe: the window, and with it the veil, belongs to this card.
  PXInvitationCardParts::ModalCard modal =
      PXInvitationCardParts::makeModalCard(kit::Window::kLevelAlert, "circleCardWindow", [this] { hide(); });
  window_ = std::move(modal.window);
  backgroundView_ = modal.card;

  auto avatar = PXInvitationCardParts::imageViewWithFrame(kit::Rect(0, 15, 70, 70));
  avatar->layer()->setCornerRadius(35);
  avatar->setClipsToBounds(true);
  avatar->setBackgroundColor(kit::Color::clear());
  avatarImageView_ = backgroundView_->addSubview(std::move(avatar));

  auto name = std::make_unique<kit::Label>();
  name->setBackgroundColor(kit::Color::clear());
  name->setTextColor(kit::Color::fromARGB(0xff5c5c5e));
  name->setFont(kit::Font::named("STHeitiSC-Light", 15));
  name->setTextAlignment(kit::TextAlign::kCenter);
  name->setVerticalAlignment(kit::VerticalAlignment::kTop);
  name->setNumberOfLines(0);
  targetUserNameLabel_ = backgroundView_->addSubview(std::move(name));
  targetGenderImageView_ = backgroundView_->addSubview(std::make_unique<kit::ImageView>());

  auto phone = std::make_unique<kit::Label>();
  phone->setBackgroundColor(kit::Color::clear());
  phone->setFont(kit::Font::named("Helvetica", 12));
  phone->setTextColor(kit::Color::fromARGB(0xffa1a1a1));
  phone->setTextAlignment(kit::TextAlign::kCenter);
  phoneLabel_ = backgroundView_->addSubview(std::move(phone));

  auto track = std::make_unique<kit::Button>();
  const kit::EdgeInsets caps{15, 20, 15, 20};
  track->setBackgroundImage(kit::Image::named("invite_btn_green").resizable(caps), kit::ControlState::kNormal);
  track->setBackgroundImage(kit::Image::named("invite_btn_green_selected").resizable(caps),
                            kit::ControlState::kHighlighted);
  track->titleLabel()->setFont(kit::Font::system(16));
  track->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  // Safe: the buttons belong to this card's window.
  track->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) {
    if (PXCirclePopAlertViewDelegate* d = delegate.get()) d->popAlertViewTrack(*this);
  });
  trackButton_ = backgroundView_->addSubview(std::move(track));

  auto call = std::make_unique<kit::Button>();
  call->setBackgroundColor(kit::Color::clear());
  call->layer()->setBorderWidth(1 / kit::Screen::main().scale());
  call->layer()->setBorderColor(kit::Color::fromARGB(0xffc6c6c6));
  call->layer()->setCornerRadius(20);
  call->setTitle(kCallTitle, kit::ControlState::kNormal);
  call->titleLabel()->setFont(kit::Font::system(16));
  call->setTitleColor(kit::Color::fromARGB(0xff5c5c5e), kit::ControlState::kNormal);
  call->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) {
    if (PXCirclePopAlertViewDelegate* d = delegate.get()) {
      d->popAlertViewPhone(*this, userRelation_.user_info ? userRelation_.user_info->user_phone : "");
    }
  });
  phoneButton_ = backgroundView_->addSubview(std::move(call));
}

void PXCirclePopAlertView::updateViews() {
  if (!userRelation_.user_info) return;
  const PXUser& user = *userRelation_.user_info;
  const kit::Rect screen = kit::Screen::main().bounds();
  const double a = screen.width - 20 * kit::Screen::main().scale();
  backgroundView_->setFrame(kit::Rect((screen.width - a) / 2, (screen.height - 255) / 2, a, 255));
  const bool male = user.gender == 1;
  const kit::Image placeholder = kit::Image::named(male ? "login_avatar_male" : "login_avatar_female");
  avatarImageView_->setFrame(kit::Rect((a - 70) / 2, 15, 70, 70));
  if (user.avatar.empty()) {
    avatarImageView_->setImage(placeholder);
  } else {
    kit::ImageLoader::sharedInstance().setImageWithURL(*avatarImageView_, user.avatar, placeholder);
  }
  const double nameHeight = PXInvitationCardParts::nameLabelHeight(targetUserNameLabel_->font());
  targetUserNameLabel_->setFrame(kit::Rect(0, 95, a, nameHeight));
  targetUserNameLabel_->setText(PXInvitationCardParts::displayName(user));
  const kit::AttributedString text(targetUserNameLabel_->text(), targetUserNameLabel_->font());
  const double t = sizeWithConstrainedToSize(text, kit::Size{a, nameHeight}).width;
  targetGenderImageView_->setImage(kit::Image::named(male ? "invite_gender_male" : "invite_gender_female"));
  targetGenderImageView_->setFrame(kit::Rect(t + (a - t) / 2 + 5, 95, 13, 13));
  phoneLabel_->setFrame(kit::Rect(0, 119, a, 12));
  phoneLabel_->setText(user.user_phone);
  trackButton_->setFrame(kit::Rect(45, 145, a - 90, 40));
  phoneButton_->setFrame(kit::Rect(45, 195, a - 90, 40));
  const bool watching = isTarget || userRelation_.relationOrEmpty().target_status == PXRelation::kConnected;
  trackButton_->setTitle(watching ? kTrackTitle : kFollowTitle, kit::ControlState::kNormal);
}

void PXCirclePopAlertView::show() {
  updateViews();
  window_->makeKeyAndVisible();
}

void PXCirclePopAlertView::hide() {
  delegate = nullptr;
  window_->setHidden(true);
}
