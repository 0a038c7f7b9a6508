#include "travel/PXRelationViews.h"

#include "core/kit/KFExtension.h"
#include "core/kit/PXTextMeasure.h"
#include "kit/gui/ImageLoader.h"
#include "travel/PXInvitationCardParts.h"

namespace parts = PXInvitationCardParts;

PXRelationViews::PXRelationViews(kit::Rect frame) : kit::View(frame) {
  const double width = frame.width;
  backgroundImageView_ = parts::addBackground(*this);
  avatarImageView_ = parts::addAvatar(*this);

  const kit::Font nameFont = kit::Font::system(14);
  auto name = std::make_unique<kit::Label>(kit::Rect(0, 111, width, parts::nameLabelHeight(nameFont)));
  name->setFont(nameFont);
  name->setTextColor(kit::Color::fromARGB(0xFF5C5C5E));
  name->setTextAlignment(kit::TextAlign::kCenter);
  name->setVerticalAlignment(kit::VerticalAlignment::kTop);
  name->setNumberOfLines(0);
  name->setBackgroundColor(kit::Color::clear());
  targetUserNameLabel_ = addSubview(std::move(name));

  targetGenderImageView_ = addSubview(PXInvitationCardParts::imageViewWithFrame(kit::Rect(0, 113, 13, 13)));
  targetGenderImageView_->setHidden(true);

  trackButton_ = parts::addButton(*this, 160, /*green=*/true);
  trackButton_->setTitle(kTrackTitle, kit::ControlState::kNormal);
  // Safe: the button belongs to this card.
  trackButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) {
    if (PXInvitationViewDelegate* d = delegate.get()) d->didClickTrackButton();
  });
}

void PXRelationViews::setData(const PXUserRelation& relation, bool /*isTarget*/) {
  if (!relation.user_info) return;
  const PXUser& user = *relation.user_info;
  targetUserNameLabel_->setText(parts::displayName(user));

  const bool male = user.gender == 1;
  if (stringIsNullOrEmpty(user.avatar)) {
    avatarImageView_->setImage(kit::Image::named(male ? parts::kMaleAvatar : parts::kFemaleAvatar));
  } else {
    kit::ImageLoader::sharedInstance().setImageWithURL(*avatarImageView_, user.avatar);
  }

  const kit::Rect label = targetUserNameLabel_->frame();
  const kit::AttributedString text(targetUserNameLabel_->text(), targetUserNameLabel_->font());
  const double n = sizeWithConstrainedToSize(text, label.size()).width;
  targetGenderImageView_->setImage(kit::Image::named(male ? parts::kMaleGender : parts::kFemaleGender));
  targetGenderImageView_->setFrame(kit::Rect(label.x + n + (label.width - n) / 2 + 5, 113, 13, 13));
  targetGenderImageView_->setHidden(false);

  // Shown for a user the signed-in user watches; hidden for one who only
  // watches the signed-in user; otherwise left as it was.
  const PXRelation status = relation.relationOrEmpty();
  if (status.target_status == PXRelation::kConnected) {
    trackButton_->setHidden(false);
  } else if (status.observer_status == PXRelation::kConnected) {
    trackButton_->setHidden(true);
  }
}
