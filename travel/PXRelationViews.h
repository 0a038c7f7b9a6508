#pragma once

#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/View.h"
#include "travel/PXInvitationViewDelegate.h"
#include "travel/PXUserRelation.h"

// The relation card (235 points high): a connected user with the button that
// opens the user's trips. Main thread only.
class PXRelationViews : public kit::View {
 public:
  static constexpr double kHeight = 235;
  static constexpr char kTrackTitle[] = "查看轨迹";

  explicit PXRelationViews(kit::Rect frame);

  kit::WeakPtr<PXInvitationViewDelegate> delegate;

  // Fills the card; nothing happens without user_info. The flag is not used.
  void setData(const PXUserRelation& relation, bool isTarget);

  kit::ImageView* avatarImageView() const { return avatarImageView_; }
  kit::Label* targetUserNameLabel() const { return targetUserNameLabel_; }
  kit::ImageView* targetGenderImageView() const { return targetGenderImageView_; }
  kit::Button* trackButton() const { return trackButton_; }

 private:
  kit::ImageView* backgroundImageView_ = nullptr;
  kit::ImageView* avatarImageView_ = nullptr;
  kit::Label* targetUserNameLabel_ = nullptr;
  kit::ImageView* targetGenderImageView_ = nullptr;
  kit::Button* trackButton_ = nullptr;
};
