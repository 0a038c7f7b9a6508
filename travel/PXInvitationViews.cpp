#include "travel/PXInvitationViews.h"

#include <algorithm>

#include "core/kit/KFExtension.h"
#include "core/kit/PXTextMeasure.h"
#include "kit/gui/ImageLoader.h"
#include "kit/gui/Screen.h"
#include "travel/PXInvitationCardParts.h"

namespace parts = PXInvitationCardParts;

PXInvitationViews::PXInvitationViews(kit::Rect frame) : kit::View(frame) {
  const double width = frame.width;
  const double c = kit::Screen::main().scale() == 3 ? 16 : 14;
  backgroundImageView_ = parts::addBackground(*this);
  avatarImageView_ = parts::addAvatar(*this);

  auto name = std::make_unique<kit::Label>(kit::Rect(0, 104, width, 14));
  name->setTextAlignment(kit::TextAlign::kCenter);
  name->setFont(kit::Font::named("STHeitiSC-Light", 13));
  name->setTextColor(kit::Color::fromARGB(0xFF5C5C5E));
  name->setBackgroundColor(kit::Color::clear());
  userNameLabel_ = addSubview(std::move(name));

  genderImageView_ = addSubview(PXInvitationCardParts::imageViewWithFrame(kit::Rect(0, 104, 13, 13)));
  genderImageView_->setHidden(true);

  auto content = std::make_unique<kit::Label>(kit::Rect(45, 135, width - 90, 2 * c + 4));
  content->setFont(kit::Font::named("STHeitiSC-Light", c));
  content->setTextColor(kit::Color::fromARGB(0xFFA1A1A1));
  content->setVerticalAlignment(kit::VerticalAlignment::kCenter);
  content->setLineSpacing(4);
  content->setNumberOfLines(0);
  content->setBackgroundColor(kit::Color::clear());
  contentLabel_ = addSubview(std::move(content));

  comfirmButton_ = parts::addButton(*this, 192, /*green=*/true);
  // Safe: the buttons belong to this card.
  comfirmButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) {
    if (PXInvitationViewDelegate* d = delegate.get()) d->didClickComfirmButton();
  });
  cancelButton_ = parts::addButton(*this, 247, /*green=*/false);
  cancelButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) {
    if (PXInvitationViewDelegate* d = delegate.get()) d->didClickCancelButton();
  });
}

void PXInvitationViews::setData(const PXUserRelation& relation, bool isTarget) {
  if (!relation.user_info) return;
  const PXUser& user = *relation.user_info;
  isTarget_ = isTarget;
  userNameLabel_->setText(parts::displayName(user));

  const bool male = user.gender == 1;
  const kit::Image placeholder = kit::Image::named(male ? parts::kMaleAvatar : parts::kFemaleAvatar);
  if (stringIsNullOrEmpty(user.avatar)) {
    avatarImageView_->setImage(placeholder);
  } else {
    kit::ImageLoader::sharedInstance().setImageWithURL(*avatarImageView_, user.avatar, placeholder);
  }

  // The gender mark stands 10 points after the end of the centred name.
  const double width = bounds().width;
  const double n = sizeWithFontAlt(userNameLabel_->text(), userNameLabel_->font(), kit::Size{1e6, 1e6}).width;
  genderImageView_->setImage(kit::Image::named(male ? parts::kMaleGender : parts::kFemaleGender));
  genderImageView_->setFrame(kit::Rect(n + (width - n) / 2 + 10, 104, 13, 13));
  genderImageView_->setHidden(false);

  contentLabel_->setText(isTarget ? kTargetText : kObserverText);
  // Two lines of the question need more than 2c + 4 points in this
  // machine's fonts: the label grows to its text instead of cutting it off.
  kit::Rect content = contentLabel_->frame();
  const double needed = sizeWithFontAlt(contentLabel_->text(), contentLabel_->font(), kit::Size{content.width, 1e6}).height +
                        4;
  content.height = std::max(content.height, std::min(needed, comfirmButton_->frame().y - 4 - content.y));
  contentLabel_->setFrame(content);
  comfirmButton_->setTitle(isTarget ? "发起" : "接受", kit::ControlState::kNormal);
  cancelButton_->setTitle(isTarget ? "取消" : "拒绝", kit::ControlState::kNormal);
}
