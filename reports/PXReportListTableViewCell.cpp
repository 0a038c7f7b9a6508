#include "reports/PXReportListTableViewCell.h"

#include <memory>

#include "core/kit/PXImageResizing.h"
#include "core/kit/PXTextMeasure.h"
#include "core/kit/QKString.h"
#include "core/model/PXUser.h"
#include "kit/gui/Screen.h"

namespace {

constexpr double kCardInset = 10;
constexpr double kCardTop = 15;
constexpr double kCardHeight = 126;
constexpr double kTextLeft = 101;
constexpr double kTextRightGap = 9;
constexpr double kBadgeTop = 95;
constexpr double kBadgeHeight = 20;
constexpr double kBadgeCapWidth = 35;
constexpr double kMarkGap = 4;

}  // namespace

PXReportListTableViewCell::PXReportListTableViewCell()
    : kit::TableViewCell(kit::TableViewCellStyle::kDefault, kIdentifier) {
  setBackgroundColor(kit::Color::clear());
  setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  contentView()->setBackgroundColor(kit::Color::clear());

  auto card = std::make_unique<kit::View>();
  card->setBackgroundColor(kit::Color::clear());
  card->layer()->setCornerRadius(3);
  card->layer()->setBorderWidth(1 / kit::Screen::main().scale());
  card->layer()->setBorderColor(kit::Color::fromARGB(0xFFD8D8D8));
  card->setName("backgroundColorView");
  backgroundColorView_ = contentView()->addSubview(std::move(card));

  auto avatar = std::make_unique<kit::ImageView>(kit::Image::named(kAvatarPlaceholder));
  avatar->setFrame({8, 10, kAvatarWidth, kAvatarHeight});
  avatar->setName("avatarImageView");
  avatarImageView_ = backgroundColorView_->addSubview(std::move(avatar));

  auto name = std::make_unique<kit::Label>();
  name->setFont(kit::Font::system(15));
  name->setTextColor(kit::Color::fromARGB(0xFF5C5C5E));
  name->setNumberOfLines(1);
  // The person's name ends the line and is what the row is for: a line too long loses the
  // start of its title ("通缉…人物："), never the name.
  name->setLineBreakMode(kit::LineBreakMode::kTruncateHead);
  name->setBackgroundColor(kit::Color::clear());
  name->setName("nameLabel");
  nameLabel_ = backgroundColorView_->addSubview(std::move(name));

  auto desc = std::make_unique<kit::Label>();
  desc->setFont(kit::Font::system(14));
  desc->setTextColor(kit::Color::fromARGB(0xFFA1A1A1));
  desc->setLineSpacing(2);
  desc->setVerticalAlignment(kit::VerticalAlignment::kTop);
  desc->setNumberOfLines(3);
  desc->setBackgroundColor(kit::Color::clear());
  desc->setName("descLabel");
  descLabel_ = backgroundColorView_->addSubview(std::move(desc));

  auto badge = std::make_unique<kit::ImageView>(
      kit::Image::named("report_award_bg").resizable(kit::EdgeInsets{5, kBadgeCapWidth, 5, 2}));
  badge->setName("awardImageView");
  badge->setHidden(true);
  awardImageView_ = backgroundColorView_->addSubview(std::move(badge));
  auto award = std::make_unique<kit::Label>();
  award->setFont(kit::Font::named("Helvetica", 18));
  award->setTextColor(kit::Color::fromARGB(0xFFFE434C));
  award->setTextAlignment(kit::TextAlign::kCenter);
  award->setBackgroundColor(kit::Color::clear());
  award->setName("awardLabel");
  awardLabel_ = awardImageView_->addSubview(std::move(award));

  auto reported = std::make_unique<kit::View>(kit::Rect{0, 5, 44, 17});
  reported->setBackgroundColor(kit::Color::fromARGB(0xFFFFE3CC));
  reported->layer()->setCornerRadius(7);
  reported->setHidden(true);
  reported->setName("reportedView");
  auto mark = std::make_unique<kit::Label>(kit::Rect{0, 0, 44, 17});
  mark->setText(kReportedText);
  mark->setFont(kit::Font::named("STHeitiSC-Light", 11));
  mark->setTextColor(kit::Color::fromARGB(0xFFDD8282));
  mark->setTextAlignment(kit::TextAlign::kCenter);
  mark->setBackgroundColor(kit::Color::clear());
  reported->addSubview(std::move(mark));
  reportedView_ = backgroundColorView_->addSubview(std::move(reported));
}

PXReportListTableViewCell::~PXReportListTableViewCell() = default;

void PXReportListTableViewCell::setData(const PXCriminalItem* item) {
  if (!item) return;
  const kit::Image placeholder = kit::Image::named(kAvatarPlaceholder);
  if (qk_isBlank(item->avatar_url)) {
    // Also drops a portrait still loading for the person this row showed before.
    avatarImageView_->setImageWithURL("", placeholder);
  } else {
    // Safe: the load belongs to the avatar view, a part of this row; it ends with the row.
    avatarImageView_->setImageWithURL(
        item->avatar_url, placeholder,
        [this](const kit::Image& image, kit::ImageCacheType cacheType) {
          didLoadAvatar(image, cacheType);
        });
  }

  std::string name = qk_isBlank(item->level) ? "通缉任务：" : "通缉" + item->level + "人物：";
  if (!qk_isBlank(item->item_name)) name += item->item_name;
  nameLabel_->setText(std::move(name));
  descLabel_->setText(qk_isBlank(item->criminal_desc) ? "" : item->criminal_desc);

  awardImageView_->setHidden(item->award_number <= 0);
  if (item->award_number > 0) awardLabel_->setText(PXUser::formatNumber(item->award_number));
  reportedView_->setHidden(item->flag != 1);
  setNeedsLayout();
}

void PXReportListTableViewCell::didLoadAvatar(const kit::Image& image,
                                              kit::ImageCacheType cacheType) {
  // No picture: the placeholder stays.
  if (!image) return;
  kit::Image cut = PXImageResizing::cutToResize(image, {kAvatarWidth, kAvatarHeight});
  avatarImageView_->setImage(cut ? cut : image);
  if (cacheType != kit::ImageCacheType::kNone) return;
  avatarImageView_->setAlpha(0);
  kit::ImageView* avatar = avatarImageView_;
  kit::View::animate(kFadeSeconds, [avatar] { avatar->setAlpha(1); });
}

void PXReportListTableViewCell::layoutSubviews() {
  kit::TableViewCell::layoutSubviews();
  const double width = contentView()->bounds().width - 2 * kCardInset;
  backgroundColorView_->setFrame({kCardInset, kCardTop, width, kCardHeight});
  const double textWidth = width - kTextLeft - kTextRightGap;
  const kit::Rect mark{width - 5 - 44, 5, 44, 17};
  reportedView_->setFrame(mark);
  // The mark shares the name's line: a long name stops short of it rather than run under it.
  const double nameWidth =
      reportedView_->isHidden() ? textWidth : mark.x - kMarkGap - kTextLeft;
  nameLabel_->setFrame({kTextLeft, 10, nameWidth, 15});
  descLabel_->setFrame({kTextLeft, 33, textWidth, 60});

  const double w = sizeWithFontAlt(awardLabel_->text(), awardLabel_->font(), {200, 20}).width;
  awardImageView_->setFrame({kTextLeft, kBadgeTop, w + 51, kBadgeHeight});
  awardLabel_->setFrame({kBadgeCapWidth, 0, w + 16, kBadgeHeight});
}
