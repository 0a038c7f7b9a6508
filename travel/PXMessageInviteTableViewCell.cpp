#include "travel/PXMessageInviteTableViewCell.h"

#include <algorithm>

#include "kit/gui/Screen.h"

namespace {

double nameSize() { return kit::Screen::main().scale() == 3 ? 16 : 14; }

}  // namespace

PXMessageInviteTableViewCell::PXMessageInviteTableViewCell()
    : kit::TableViewCell(kit::TableViewCellStyle::kDefault, kReuseIdentifier) {
  setBackgroundColor(kit::Color::white());
  kit::View& content = *contentView();
  auto avatar = std::make_unique<kit::ImageView>();
  avatar->layer()->setCornerRadius(3);
  avatar->setClipsToBounds(true);
  avatar->setBackgroundColor(kit::Color::clear());
  avatarImageView_ = content.addSubview(std::move(avatar));
  auto name = std::make_unique<kit::Label>();
  name->setFont(kit::Font::named("STHeitiSC-Light", nameSize()));
  name->setTextColor(kit::Color::fromARGB(0xff5c5c5e));
  name->setBackgroundColor(kit::Color::clear());
  userNameLabel_ = content.addSubview(std::move(name));
  auto phone = std::make_unique<kit::Label>();
  phone->setFont(kit::Font::named("Helvetica", 14));
  phone->setTextColor(kit::Color::fromARGB(0xffa1a1a1));
  phone->setBackgroundColor(kit::Color::clear());
  phoneLabel_ = content.addSubview(std::move(phone));
}

std::string PXMessageInviteTableViewCell::fullName(const kit::AddressBookPerson& person) {
  // Chinese names run together, family name first; Latin names are written
  // given name first, with blanks between their parts.
  const auto latin = [](const std::string& part) {
    return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  if (!latin(person.familyName) && !latin(person.givenName)) {
    return person.familyName + person.middleName + person.givenName;
  }
  std::string name;
  for (const std::string* part : {&person.givenName, &person.middleName, &person.familyName}) {
    if (part->empty()) continue;
    if (!name.empty()) name += ' ';
    name += *part;
  }
  return name;
}

void PXMessageInviteTableViewCell::setData(const kit::AddressBookPerson& person) {
  userNameLabel_->setText(fullName(person));
  phoneLabel_->setText(person.phoneNumbers.empty() ? "" : person.phoneNumbers.front());
  kit::Image picture = person.image();
  avatarImageView_->setImage(picture ? picture : kit::Image::named("invite_message_nonepeople"));
}

void PXMessageInviteTableViewCell::setHighlighted(bool highlighted, bool animated) {
  kit::TableViewCell::setHighlighted(highlighted, animated);
  const kit::Color color = highlighted ? kit::Color::fromARGB(0xfff1f1f1) : kit::Color::white();
  setBackgroundColor(color);
  contentView()->setBackgroundColor(color);
}

void PXMessageInviteTableViewCell::layoutSubviews() {
  kit::TableViewCell::layoutSubviews();
  const double h = bounds().height;
  const double a = nameSize();
  avatarImageView_->setFrame(kit::Rect(15, 10, h - 20, h - 20));
  const double x = avatarImageView_->frame().maxX() + 10;
  const double width = bounds().width - x - 10;
  userNameLabel_->setFrame(kit::Rect(x, (h - 2 * a - 5) / 2, width, a));
  phoneLabel_->setFrame(kit::Rect(x, userNameLabel_->frame().maxY() + 5, width, a));
}
