#pragma once

#include "kit/gui/TableView.h"

namespace kit {
class ImageView;
class Label;
}  // namespace kit

// The menu's first row: the signed-in user's avatar, name, phone number and
// gender mark, from the settings store (setData). Main thread only.
class PXHomeMenuNaviHeaderCell : public kit::TableViewCell {
 public:
  explicit PXHomeMenuNaviHeaderCell(std::string reuseIdentifier = "");
  ~PXHomeMenuNaviHeaderCell() override;

  void setData();

  kit::ImageView* avatarImageView() const { return avatarImageView_; }
  kit::Label* nameLabel() const { return nameLabel_; }
  kit::Label* phoneLabel() const { return phoneLabel_; }
  kit::ImageView* genderImageView() const { return genderImageView_; }

 protected:
  void layoutSubviews() override;

 private:
  kit::ImageView* avatarImageView_ = nullptr;
  kit::Label* nameLabel_ = nullptr;
  kit::Label* phoneLabel_ = nullptr;
  kit::ImageView* genderImageView_ = nullptr;
};
