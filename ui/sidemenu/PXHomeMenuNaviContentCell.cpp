#include "ui/sidemenu/PXHomeMenuNaviContentCell.h"

#include <algorithm>
#include <limits>

#include "core/PXNotification.h"
#include "core/messages/PXMessageHandler.h"
#include "kit/gui/ImageLibrary.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"

namespace {

constexpr uint32_t kIconBackground = 0xFF474B4D;
constexpr uint32_t kCaptionColor = 0xFF8C8B8B;
constexpr uint32_t kBadgeColor = 0xFFF23F45;

struct Entry {
  const char* text;
  const char* icon;
  const char* chosenIcon;
};

const Entry* entryFor(int64_t index) {
  static const Entry kEntries[] = {
      {"首页", "home_menu_icon_home.png", "home_menu_icon_home_pressed.png"},
      {"圈子", "home_menu_icon_circle.png", "home_menu_icon_circle_pressed.png"},
      {"消息", "home_menu_icon_info.png", "home_menu_icon_info_pressed.png"},
  };
  return index >= 1 && index <= 3 ? &kEntries[index - 1] : nullptr;
}

}  // namespace

PXHomeMenuNaviContentCell::PXHomeMenuNaviContentCell(const kit::Rect& frame, int64_t index) : index_(index) {
  setFrame(frame);
  setBackgroundColor(kit::Color::clear());
  contentView()->setBackgroundColor(kit::Color::clear());
  setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  // Safe: the token belongs to this cell and stops the observation with it.
  newMessageObserver_ = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kNewMessage, [this](const kit::Notification& n) { updateNewMessageStatus(n); });

  auto icon = std::make_unique<kit::ImageView>();
  icon->setBackgroundColor(kit::Color::fromARGB(kIconBackground));
  icon->layer()->setCornerRadius(32.5);
  icon->setContentMode(kit::ContentMode::kCenter);
  auto caption = std::make_unique<kit::Label>();
  caption->setBackgroundColor(kit::Color::clear());
  caption->setTextColor(kit::Color::fromARGB(kCaptionColor));
  caption->setFont(kit::Font::named("STHeitiSC-Light", 16));
  caption->setTextAlignment(kit::TextAlign::kCenter);
  if (const Entry* entry = entryFor(index)) {
    icon->setImage(kit::ImageLibrary::shared().named(entry->icon));
    caption->setText(entry->text);
  }
  iconImageView_ = contentView()->addSubview(std::move(icon));
  titleLabel_ = contentView()->addSubview(std::move(caption));

  if (index == 3) {
    auto badge = std::make_unique<kit::ImageView>();
    badge->setBackgroundColor(kit::Color::fromARGB(kBadgeColor));
    badge->layer()->setCornerRadius(5);
    badgeImageView_ = contentView()->addSubview(std::move(badge));
    showCount(PXMessageHandler::sharedInstance().queryUnreadMessageCount());
  }
}

PXHomeMenuNaviContentCell::~PXHomeMenuNaviContentCell() = default;

void PXHomeMenuNaviContentCell::showCount(int64_t count) {
  newMessageCount_ = static_cast<int32_t>(std::clamp<int64_t>(count, std::numeric_limits<int32_t>::min(),
                                                              std::numeric_limits<int32_t>::max()));
  badgeImageView_->setHidden(newMessageCount_ < 1);
}

void PXHomeMenuNaviContentCell::updateNewMessageStatus(const kit::Notification& notification) {
  if (index_ != 3) return;
  // The message handler posts the notice without a count; the store then knows it.
  if (const kit::Value* count = notification.userInfo.find("message_count")) {
    showCount(count->intValue());
  } else {
    showCount(PXMessageHandler::sharedInstance().queryUnreadMessageCount());
  }
}

void PXHomeMenuNaviContentCell::messageDecrease() {
  if (index_ != 3 || newMessageCount_ <= 0) return;
  showCount(newMessageCount_ - 1);
}

void PXHomeMenuNaviContentCell::setSelected(bool selected, bool animated) {
  kit::TableViewCell::setSelected(selected, animated);
  if (const Entry* entry = entryFor(index_)) {
    iconImageView_->setImage(kit::ImageLibrary::shared().named(selected ? entry->chosenIcon : entry->icon));
  }
  titleLabel_->setTextColor(selected ? kit::Color::white() : kit::Color::fromARGB(kCaptionColor));
}

void PXHomeMenuNaviContentCell::layoutSubviews() {
  kit::TableViewCell::layoutSubviews();
  const double w = bounds().width;
  iconImageView_->setFrame({(w - 65) / 2, 20, 65, 65});
  const kit::Rect icon = iconImageView_->frame();
  titleLabel_->setFrame({0, icon.maxY() + 10, w, 14});
  if (badgeImageView_) badgeImageView_->setFrame({icon.maxX() - 10, icon.y + 5, 10, 10});
}
