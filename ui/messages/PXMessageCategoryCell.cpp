#include "ui/messages/PXMessageCategoryCell.h"

#include <memory>

#include "core/kit/QKString.h"
#include "core/messages/PXMessageHandler.h"
#include "kit/gui/Screen.h"
#include "ui/messages/PXMessageTexts.h"

namespace {

constexpr double kDetailHeight = 35;

kit::Font messageFont() { return kit::Font::system(15); }
double screenWidth() { return kit::Screen::main().bounds().width; }

}  // namespace

PXMessageCategoryCell::PXMessageCategoryCell() : kit::TableViewCell(kit::TableViewCellStyle::kDefault, kIdentifier) {
  setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  kit::View* content = contentView();
  textBGImageView_ = content->addSubview(std::make_unique<kit::ImageView>(
      kit::Image::named("message_category_chat").resizable({10, 20, 20, 20})));
  messageLabel_ = content->addSubview(std::make_unique<kit::Label>());
  messageLabel_->setNumberOfLines(0);
  messageLabel_->setFont(messageFont());
  messageLabel_->setTextColor(kit::Color::fromARGB(0xFF5C5C5E));
  detailView_ = content->addSubview(std::make_unique<kit::View>());
  detailView_->setName("detailView");
  const double width = screenWidth() - 110;
  auto line = std::make_unique<kit::View>(kit::Rect{0, 0, width, 1 / kit::Screen::main().scale()});
  line->setBackgroundColor(kit::Color::fromARGB(0xFFDCDCDC));
  detailView_->addSubview(std::move(line));
  auto detail = std::make_unique<kit::Label>(kit::Rect{0, 0, width - 15, kDetailHeight});
  detail->setText(kDetailText);
  detail->setTextAlignment(kit::TextAlign::kRight);
  detail->setFont(kit::Font::named("STHeitiSC-Light", 15));
  detail->setTextColor(kit::Color::fromARGB(0xFF5897D5));
  detailView_->addSubview(std::move(detail));
  auto arrow = std::make_unique<kit::ImageView>(kit::Image::named("message_box_arrow"));
  arrow->setFrame({width - 8, 10.5, 8, 14});
  detailView_->addSubview(std::move(arrow));
  timeLabel_ = content->addSubview(std::make_unique<kit::Label>());
  timeLabel_->setTextAlignment(kit::TextAlign::kRight);
  timeLabel_->setFont(kit::Font::named("Helvetica", 12));
  timeLabel_->setTextColor(kit::Color::fromARGB(0xFFA1A1A1));
}

PXMessageCategoryCell::~PXMessageCategoryCell() = default;

double PXMessageCategoryCell::textHeight(const std::string& text) {
  kit::Label probe;
  probe.setNumberOfLines(0);
  probe.setFont(messageFont());
  probe.setText(text);
  return probe.sizeThatFits({screenWidth() - 110, 1e6}).height;
}

double PXMessageCategoryCell::getCellHeight(const PXPushMessage* message) {
  if (!message) return 0;
  const double h = textHeight(qk_isBlank(message->content) ? "" : message->content);
  return h + 55 + (PXMessageHandler::messageCanRead(*message) ? kDetailHeight : 0);
}

void PXMessageCategoryCell::setData(const PXPushMessage& message) {
  messageData_ = message;
  messageLabel_->setText(qk_isBlank(message.content) ? "" : message.content);
  timeLabel_->setText(PXMessageTexts::dateString(message.time));
  detailView_->setHidden(!PXMessageHandler::messageCanRead(message));
  setNeedsLayout();
}

void PXMessageCategoryCell::layoutSubviews() {
  kit::TableViewCell::layoutSubviews();
  const double s = screenWidth();
  const double h = textHeight(messageLabel_->text());
  const bool canRead = !detailView_->isHidden();
  textBGImageView_->setFrame({15, 15, s - 85, h + (canRead ? 55 : 20)});
  messageLabel_->setFrame({33, 25, s - 110, h});
  detailView_->setFrame({33, messageLabel_->frame().maxY() + 10, s - 110, kDetailHeight});
  timeLabel_->setFrame({15, textBGImageView_->frame().maxY() + 8, s - 85, 12});
}
