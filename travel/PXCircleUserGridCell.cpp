#include "travel/PXCircleUserGridCell.h"

#include "core/kit/KFExtension.h"
#include "core/kit/PXTextMeasure.h"
#include "kit/gui/ImageLoader.h"
#include "travel/PXInvitationCardParts.h"

namespace {

// A scale of exactly 0 makes no drawable transform.
const kit::AffineTransform kShrunk = kit::AffineTransform::scale(0.001, 0.001);

}  // namespace

PXCircleUserGridCell::PXCircleUserGridCell() : kit::CollectionViewCell(kReuseIdentifier) {
  setBackgroundColor(kit::Color::clear());
  contentView()->setBackgroundColor(kit::Color::clear());
  kit::View& content = *contentView();
  auto avatar = PXInvitationCardParts::imageViewWithFrame(kit::Rect(0, 15, 70, 70));
  avatar->layer()->setCornerRadius(35);
  avatar->setClipsToBounds(true);
  avatar->setBackgroundColor(kit::Color::clear());
  avatarUserImageView_ = content.addSubview(std::move(avatar));
  auto name = std::make_unique<kit::Label>();
  name->setTextColor(kit::Color::fromARGB(0xff5c5c5e));
  name->setFont(kit::Font::system(15));
  name->setTextAlignment(kit::TextAlign::kCenter);
  userNameLabel_ = content.addSubview(std::move(name));
  auto phone = std::make_unique<kit::Label>();
  phone->setTextColor(kit::Color::fromARGB(0xffa1a1a1));
  phone->setFont(kit::Font::named("Helvetica", 12));
  phone->setTextAlignment(kit::TextAlign::kCenter);
  phoneLabel_ = content.addSubview(std::move(phone));
  genderImageView_ = content.addSubview(std::make_unique<kit::ImageView>(kit::Image::named("home_menu_gender_girl")));
  auto remove = std::make_unique<kit::Button>();
  remove->setImage(kit::Image::named("circle_item_delete"), kit::ControlState::kNormal);
  remove->setImage(kit::Image::named("circle_item_delete"), kit::ControlState::kHighlighted);
  remove->setHidden(true);
  // Safe: the button belongs to this cell.
  remove->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) {
    PXCircleUserGridDelegate* d = delegate.get();
    if (d && userData_) d->didClickDeleteButton(*this, *userData_);
  });
  deleteButton_ = content.addSubview(std::move(remove));
}

void PXCircleUserGridCell::setData(const std::optional<PXUser>& user) {
  if (!user) return;
  userData_ = user;
  const bool male = user->gender == 1;
  userNameLabel_->setText(!stringIsNullOrEmpty(user->user_name)    ? user->user_name
                          : !stringIsNullOrEmpty(user->user_phone) ? user->user_phone
                                                                   : "昵称");
  phoneLabel_->setText(!stringIsNullOrEmpty(user->user_phone) ? user->user_phone : "手机号");
  genderImageView_->setHidden(false);
  genderImageView_->setImage(kit::Image::named(male ? "invite_gender_male" : "invite_gender_female"));
  const kit::Image placeholder = kit::Image::named(male ? "login_avatar_male" : "login_avatar_female");
  if (user->avatar.empty()) {
    avatarUserImageView_->setImage(placeholder);
  } else {
    kit::ImageLoader::sharedInstance().setImageWithURL(*avatarUserImageView_, user->avatar, placeholder);
  }
  setNeedsLayout();
}

void PXCircleUserGridCell::layoutSubviews() {
  kit::CollectionViewCell::layoutSubviews();
  double a = bounds().width;
  if (firstItem) a -= 7;
  if (lastItem) a += 7;
  avatarUserImageView_->setFrame(kit::Rect((a - 70) / 2, 15, 70, 70));
  phoneLabel_->setFrame(kit::Rect(0, 116, a, 12));
  // The button keeps its transform while it grows or shrinks: place it by centre.
  deleteButton_->setCenter(kit::Point{avatarUserImageView_->frame().maxX(), 25});
  deleteButton_->setBounds(kit::Rect(0, 0, 20, 20));
  const double t = sizeWithFontAlt(userNameLabel_->text(), userNameLabel_->font(), kit::Size{a - 18, 1e6}).width;
  const double c = (a - t - 18) / 2;
  userNameLabel_->setFrame(kit::Rect(c, 95, t, 18));
  genderImageView_->setFrame(kit::Rect(c + t + 5, 95, 13, 13));
}

void PXCircleUserGridCell::setEdit(bool edit) {
  edit_ = edit;
  auto weak = weakFactory_.weakPtr();
  kit::AnimationOptions options;
  options.curve = kit::AnimationOptions::Curve::kEaseOut;
  if (edit) {
    deleteButton_->setHidden(false);
    deleteButton_->setTransform(kShrunk);
    kit::View::animate(
        kEditDuration, [weak] { if (weak) weak->deleteButton_->setTransform(kit::AffineTransform::identity()); }, {},
        options);
    return;
  }
  deleteButton_->setTransform(kit::AffineTransform::identity());
  kit::View::animate(
      kEditDuration, [weak] { if (weak) weak->deleteButton_->setTransform(kShrunk); },
      [weak](bool finished) {
        // An interrupted shrink (edit turned on again) leaves the button shown.
        if (finished && weak && !weak->edit_) weak->deleteButton_->setHidden(true);
      },
      options);
}

void PXCircleUserGridCell::refreshEditView() {
  deleteButton_->setHidden(true);
  deleteButton_->setTransform(kit::AffineTransform::identity());
}
