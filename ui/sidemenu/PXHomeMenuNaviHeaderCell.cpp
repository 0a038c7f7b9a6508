#include "ui/sidemenu/PXHomeMenuNaviHeaderCell.h"

#include "core/storage/PXLiteStorage.h"
#include "kit/gui/ImageLibrary.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/Text.h"

namespace {

constexpr uint32_t kPlaceholderColor = 0xFF8C8B8B;

// The stored text in white, or the placeholder in grey.
void show(kit::Label* label, const PXLiteStorage::Text& text, const char* placeholder) {
  const bool blank = PXLiteStorage::isEmptyText(text);
  label->setText(blank ? placeholder : *text);
  label->setTextColor(blank ? kit::Color::fromARGB(kPlaceholderColor) : kit::Color::white());
}

kit::Image picture(const char* name) { return kit::ImageLibrary::shared().named(name); }

}  // namespace

PXHomeMenuNaviHeaderCell::PXHomeMenuNaviHeaderCell(std::string reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::kDefault, std::move(reuseIdentifier)) {
  setBackgroundColor(kit::Color::clear());
  contentView()->setBackgroundColor(kit::Color::clear());
  setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);

  auto avatar = std::make_unique<kit::ImageView>();
  avatar->setBackgroundColor(kit::Color::clear());
  avatar->layer()->setCornerRadius(35);
  avatar->setClipsToBounds(true);
  avatarImageView_ = contentView()->addSubview(std::move(avatar));

  auto name = std::make_unique<kit::Label>();
  name->setTextColor(kit::Color::white());
  name->setFont(kit::Font::system(15));
  name->setTextAlignment(kit::TextAlign::kCenter);
  nameLabel_ = contentView()->addSubview(std::move(name));

  auto phone = std::make_unique<kit::Label>();
  phone->setTextColor(kit::Color::fromARGB(kPlaceholderColor));
  phone->setFont(kit::Font::named("Helvetica", 15));
  phone->setTextAlignment(kit::TextAlign::kCenter);
  phoneLabel_ = contentView()->addSubview(std::move(phone));

  genderImageView_ = contentView()->addSubview(std::make_unique<kit::ImageView>(picture("home_menu_gender_girl.png")));
}

PXHomeMenuNaviHeaderCell::~PXHomeMenuNaviHeaderCell() = default;

void PXHomeMenuNaviHeaderCell::setData() {
  PXLiteStorage& settings = PXLiteStorage::sharedInstance();
  show(nameLabel_, settings.user_name(), "昵称");
  show(phoneLabel_, settings.phone(), "手机号");
  genderImageView_->setHidden(false);
  const bool male = settings.gender() == 1;
  genderImageView_->setImage(picture(male ? "invite_gender_male.png" : "invite_gender_female.png"));
  const PXLiteStorage::Text avatar = settings.user_avatar();
  // A blank address shows only the placeholder.
  avatarImageView_->setImageWithURL(PXLiteStorage::isEmptyText(avatar) ? std::string() : *avatar,
                                    picture(male ? "login_avatar_male" : "login_avatar_female"));
  setNeedsLayout();
}

void PXHomeMenuNaviHeaderCell::layoutSubviews() {
  kit::TableViewCell::layoutSubviews();
  const double w = bounds().width;
  avatarImageView_->setFrame({(w - 70) / 2, 20, 70, 70});
  avatarImageView_->layer()->setCornerRadius(35);
  nameLabel_->setFrame({0, 100, w, 16});
  phoneLabel_->setFrame({0, 117, w, 16});
  const double t = kit::TextMeasure::boundingSize(nameLabel_->text(), nameLabel_->font(), {w, 1000}).width;
  genderImageView_->setFrame({(w - t) / 2 + t + 10, 100, 13, 13});
}
