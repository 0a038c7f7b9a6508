#include "ui/messages/PXMessageBoxTableViewCell.h"

#include <memory>

#include "core/kit/QKString.h"
#include "core/kit/Utility.h"
#include "core/messages/PXMessageHandler.h"
#include "kit/gui/Screen.h"
#include "ui/messages/PXMessageTexts.h"

namespace {
constexpr uint32_t kGrey = 0xFFA1A1A1;
}  // namespace

PXMessageBoxTableViewCell::PXMessageBoxTableViewCell()
    : kit::TableViewCell(kit::TableViewCellStyle::kDefault, kIdentifier) {
  setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  kit::View* content = contentView();
  categoryImageView_ = content->addSubview(std::make_unique<kit::ImageView>());
  auto label = [content](const kit::Font& font) {
    auto* made = content->addSubview(std::make_unique<kit::Label>());
    made->setFont(font);
    made->setTextColor(kit::Color::fromARGB(kGrey));
    return made;
  };
  categoryLabel_ = label(kit::Font::named("STHeitiSC-Light", 16));
  messageLabel_ = label(kit::Font::system(15));
  messageLabel_->setNumberOfLines(2);
  messageLabel_->setLineSpacing(2);
  messageLabel_->setVerticalAlignment(kit::VerticalAlignment::kTop);
  timeLabel_ = label(kit::Font::system(13));
  timeLabel_->setTextAlignment(kit::TextAlign::kRight);
  arrowImageView_ = content->addSubview(std::make_unique<kit::ImageView>(kit::Image::named("message_box_arrow")));
  messageSpotImageView_ = content->addSubview(std::make_unique<kit::View>());
  messageSpotImageView_->setBackgroundColor(kit::Color::fromARGB(0xFFFF6521));
  messageSpotImageView_->layer()->setCornerRadius(4);
  lineView_ = content->addSubview(std::make_unique<kit::View>());
  lineView_->setBackgroundColor(kit::Color::fromARGB(0xFFDCDCDC));
}

PXMessageBoxTableViewCell::~PXMessageBoxTableViewCell() = default;

void PXMessageBoxTableViewCell::layoutSubviews() {
  kit::TableViewCell::layoutSubviews();
  const double w = bounds().width;
  const double h = bounds().height;
  const double pixel = 1 / kit::Screen::main().scale();
  categoryImageView_->setFrame({15, 18, 38, 38});
  categoryLabel_->setFrame({63, 12, w - 213, 16});
  messageLabel_->setFrame({63, 32, w - 98, 38});
  timeLabel_->setFrame({w - 165, 12, 150, 13});
  arrowImageView_->setFrame({w - 23, (h - 14) / 2, 8, 14});
  messageSpotImageView_->setFrame({49, 14, 8, 8});
  lineView_->setFrame({0, h - pixel, w, pixel});
}

void PXMessageBoxTableViewCell::setData(const PXPushMessage& message) {
  const std::string icon = PXMessageTexts::categoryIcon(message.category);
  if (!icon.empty()) categoryImageView_->setImage(kit::Image::named(icon));
  categoryLabel_->setText(Utility::messageCategoryNameWithCategoryID(message.category));
  const bool blank = qk_isBlank(message.content);
  messageLabel_->setText(blank ? PXMessageTexts::kEmptyContent : message.content);
  timeLabel_->setText(PXMessageTexts::dateString(message.time));
  messageSpotImageView_->setHidden(
      PXMessageHandler::sharedInstance().queryUnreadCategoryMessageCount(static_cast<int>(message.category)) < 1);
}

void PXMessageBoxTableViewCell::setCellReaded() { messageSpotImageView_->setHidden(true); }
