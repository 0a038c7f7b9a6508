#pragma once

#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"
#include "kit/services/AddressBook.h"

// A contact row of the SMS invitation: picture, name and first number.
class PXMessageInviteTableViewCell : public kit::TableViewCell {
 public:
  static constexpr char kReuseIdentifier[] = "addressCellIdentifier";

  PXMessageInviteTableViewCell();

  // The name is family, middle and given name joined; the number the first
  // one as stored; the picture the contact's own or a placeholder.
  void setData(const kit::AddressBookPerson& person);
  static std::string fullName(const kit::AddressBookPerson& person);

  kit::ImageView* avatarImageView() const { return avatarImageView_; }
  kit::Label* userNameLabel() const { return userNameLabel_; }
  kit::Label* phoneLabel() const { return phoneLabel_; }

  void setHighlighted(bool highlighted, bool animated) override;

 protected:
  void layoutSubviews() override;

 private:
  kit::ImageView* avatarImageView_ = nullptr;
  kit::Label* userNameLabel_ = nullptr;
  kit::Label* phoneLabel_ = nullptr;
};
