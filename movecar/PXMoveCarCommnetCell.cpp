#include "movecar/PXMoveCarCommnetCell.h"

#include <cmath>

#include "core/kit/PXTextMeasure.h"
#include "core/kit/QKString.h"
#include "kit/gui/Screen.h"

namespace {

constexpr double kAvatarSide = 45;
constexpr double kFirstRowTop = 23;
constexpr double kRowTop = 10;
// The bubble is the text plus these margins; the text sits 8 points down.
constexpr double kBubbleExtraWidth = 37;
constexpr double kBubbleExtraHeight = 16;
constexpr double kTextTop = 8;
constexpr double kSpinnerSide = 25;
constexpr double kFailedMarkWidth = 50;

double screenWidth() { return kit::Screen::main().bounds().width; }
double rowTop(bool isFirstCell) { return isFirstCell ? kFirstRowTop : kRowTop; }
bool isOwnReply(const PXMoveCarCommentItem& item) { return item.me != 0; }
double maxTextWidth(const PXMoveCarCommentItem& item) {
  return screenWidth() / 2 - (isOwnReply(item) ? 42 : 37);
}

}  // namespace

PXMoveCarCommnetCell::PXMoveCarCommnetCell() : kit::TableViewCell(kit::TableViewCellStyle::kDefault, kIdentifier) {
  setBackgroundColor(kit::Color::clear());
  setOpaque(false);
  kit::View* content = contentView();
  content->setBackgroundColor(kit::Color::clear());

  avatarImageView_ = content->addSubview(std::make_unique<kit::ImageView>());
  avatarImageView_->setBackgroundColor(kit::Color::clear());
  avatarImageView_->layer()->setCornerRadius(kAvatarSide / 2);
  avatarImageView_->setClipsToBounds(true);
  avatarImageView_->setHidden(true);

  const kit::EdgeInsets caps{10, 10, 10, 10};
  auto bubble = [content, caps](const char* image) {
    return content->addSubview(std::make_unique<kit::ImageView>(kit::Image::named(image).resizable(caps)));
  };
  auto bubbleLabel = [](kit::ImageView* bubbleView) {
    kit::Label* label = bubbleView->addSubview(std::make_unique<kit::Label>());
    label->setBackgroundColor(kit::Color::clear());
    label->setNumberOfLines(0);
    return label;
  };
  leftTextBGImageView_ = bubble("movecar_comment_left");
  leftTextLabel_ = bubbleLabel(leftTextBGImageView_);
  rightTextBGImageView_ = bubble("movecar_comment_right");
  rightTextLabel_ = bubbleLabel(rightTextBGImageView_);

  indicatorView_ = content->addSubview(
      std::make_unique<kit::ActivityIndicatorView>(kit::ActivityIndicatorView::Style::kWhite));
  indicatorView_->setHidden(true);

  sendFailedButton_ = content->addSubview(std::make_unique<kit::Button>());
  const kit::Image warn = kit::Image::named("movecar_comment_warn");
  sendFailedButton_->setImage(warn, kit::ControlState::kNormal);
  sendFailedButton_->setImage(warn, kit::ControlState::kHighlighted);
  sendFailedButton_->setHidden(true);
  // Safe: the button belongs to this row.
  sendFailedButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { sendFailedButtonClicked(); });
}

PXMoveCarCommnetCell::~PXMoveCarCommnetCell() = default;

kit::AttributedString PXMoveCarCommnetCell::attributedText(const PXMoveCarCommentItem& item) {
  kit::AttributedString text(item.content.value_or(""), kit::Font::system(15), kit::Color::white());
  text.lineSpacing = 2;
  return text;
}

kit::Size PXMoveCarCommnetCell::textSize(const PXMoveCarCommentItem& item) {
  // Whole points: a bubble and the rows below it then start and end on whole pixels, and the
  // bubble picture's stretched middle meets its caps without a seam of the backdrop between them.
  const kit::Size size = sizeWithConstrainedToSize(attributedText(item), {maxTextWidth(item), 0});
  return {std::ceil(size.width), std::ceil(size.height)};
}

void PXMoveCarCommnetCell::setData(std::shared_ptr<PXMoveCarCommentItem> item, int64_t sex, bool isFirstCell,
                                   const std::string& avatarString) {
  if (!item) return;
  dataModel_ = std::move(item);
  isFirstCell_ = isFirstCell;
  if (!isOwnReply(*dataModel_)) {
    leftTextLabel_->setAttributedText(attributedText(*dataModel_));
    showAvatar(*avatarImageView_, sex, avatarString);
    avatarImageView_->setHidden(false);
    leftTextBGImageView_->setHidden(false);
    rightTextBGImageView_->setHidden(true);
  } else {
    rightTextLabel_->setAttributedText(attributedText(*dataModel_));
    avatarImageView_->setHidden(true);
    leftTextBGImageView_->setHidden(true);
    rightTextBGImageView_->setHidden(false);
    if (dataModel_->send_status == PXMoveCarCommentItem::kSending) {
      indicatorView_->setHidden(false);
      indicatorView_->startAnimating();
      sendFailedButton_->setHidden(true);
    } else {
      indicatorView_->stopAnimating();
      indicatorView_->setHidden(true);
      sendFailedButton_->setHidden(dataModel_->send_status != PXMoveCarCommentItem::kFailed);
    }
  }
  setNeedsLayout();
}

double PXMoveCarCommnetCell::getCellHeightWithData(const PXMoveCarCommentItem* item, int64_t /*sex*/,
                                                   bool isFirstCell) {
  if (!item) return 0;
  const double top = rowTop(isFirstCell);
  const kit::Size text = textSize(*item);
  // The other party's picture is taller than a short reply.
  if (!isOwnReply(*item) && text.height < 29) return top + kAvatarSide;
  return top + text.height + kBubbleExtraHeight;
}

void PXMoveCarCommnetCell::layoutSubviews() {
  kit::TableViewCell::layoutSubviews();
  if (!dataModel_) return;
  const double top = rowTop(isFirstCell_);
  const kit::Size text = textSize(*dataModel_);
  const kit::Size bubble{text.width + kBubbleExtraWidth, text.height + kBubbleExtraHeight};
  if (!isOwnReply(*dataModel_)) {
    avatarImageView_->setFrame({15, top, kAvatarSide, kAvatarSide});
    leftTextBGImageView_->setFrame({58, top, bubble.width, bubble.height});
    leftTextLabel_->setFrame({15, kTextTop, text.width, text.height});
    return;
  }
  const double left = screenWidth() - text.width - 52;
  rightTextBGImageView_->setFrame({left, top, bubble.width, bubble.height});
  rightTextLabel_->setFrame({9, kTextTop, text.width, text.height});
  indicatorView_->setFrame({left - 30, top + (bubble.height - kSpinnerSide) / 2, kSpinnerSide, kSpinnerSide});
  sendFailedButton_->setFrame({left - 55, top, kFailedMarkWidth, bubble.height});
}

void PXMoveCarCommnetCell::showAvatar(kit::ImageView& view, int64_t sex, const std::string& avatarString) {
  const kit::Image placeholder = kit::Image::named(sex == 2 ? "login_avatar_female" : "login_avatar_male");
  if (qk_isBlank(avatarString)) {
    view.setImage(placeholder);
  } else {
    view.setImageWithURL(avatarString, placeholder);
  }
}

void PXMoveCarCommnetCell::sendFailedButtonClicked() {
  if (PXMoveCarCommentCellDelegate* d = delegate.get()) d->reSendComment(dataModel_);
}
