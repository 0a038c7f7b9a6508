#pragma once

#include <optional>

#include "core/model/PXUser.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/CollectionView.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"

class PXCircleUserGridCell;

class PXCircleUserGridDelegate {
 public:
  virtual void didClickDeleteButton(PXCircleUserGridCell& /*cell*/, const PXUser& /*user*/) {}

 protected:
  ~PXCircleUserGridDelegate() = default;
};

// One member of the guardian circle: round picture, name with the gender
// mark, phone, and the delete button of the circle's delete mode, which grows
// in and shrinks away. Main thread only.
class PXCircleUserGridCell : public kit::CollectionViewCell {
 public:
  static constexpr char kReuseIdentifier[] = "circleGridViewIdentifier";
  static constexpr double kEditDuration = 0.3;

  PXCircleUserGridCell();

  kit::WeakPtr<PXCircleUserGridDelegate> delegate;
  bool firstItem = false;
  bool lastItem = false;

  // Fills the cell; nothing changes without a user.
  void setData(const std::optional<PXUser>& user);
  void setEdit(bool edit);
  bool edit() const { return edit_; }
  // Hides the delete button at once.
  void refreshEditView();

  kit::ImageView* avatarUserImageView() const { return avatarUserImageView_; }
  kit::Label* userNameLabel() const { return userNameLabel_; }
  kit::Label* phoneLabel() const { return phoneLabel_; }
  kit::ImageView* genderImageView() const { return genderImageView_; }
  kit::Button* deleteButton() const { return deleteButton_; }
  const std::optional<PXUser>& userData() const { return userData_; }

 protected:
  void layoutSubviews() override;

 private:
  kit::ImageView* avatarUserImageView_ = nullptr;
  kit::Label* userNameLabel_ = nullptr;
  kit::Label* phoneLabel_ = nullptr;
  kit::ImageView* genderImageView_ = nullptr;
  kit::Button* deleteButton_ = nullptr;
  std::optional<PXUser> userData_;
  bool edit_ = false;
  kit::WeakPtrFactory<PXCircleUserGridCell> weakFactory_{this};  // Last member.
};
