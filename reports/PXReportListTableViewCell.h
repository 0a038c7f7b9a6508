#pragma once

#include "core/model/PXCriminalItem.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"

// The row of one wanted person in the lists (the wanted-persons list, the
// keyword search, the user's clues): a card with the portrait, the wanted
// level and name, the crime, the bounty badge and the "已举报" mark. Reused by
// its identifier; a row given a new person drops the portrait still loading
// for the old one. Main thread only.
class PXReportListTableViewCell : public kit::TableViewCell {
 public:
  static constexpr char kIdentifier[] = "ReportListIdentifier";
  static constexpr double kHeight = 141;
  static constexpr char kAvatarPlaceholder[] = "report_avatar_default";
  static constexpr char kReportedText[] = "已举报";
  static constexpr double kAvatarWidth = 85;
  static constexpr double kAvatarHeight = 106;
  static constexpr double kFadeSeconds = 0.3;

  PXReportListTableViewCell();
  ~PXReportListTableViewCell() override;

  // Shows `item`; nothing changes without one.
  void setData(const PXCriminalItem* item);

  kit::View* backgroundColorView() const { return backgroundColorView_; }
  kit::ImageView* avatarImageView() const { return avatarImageView_; }
  kit::Label* nameLabel() const { return nameLabel_; }
  kit::Label* descLabel() const { return descLabel_; }
  kit::ImageView* awardImageView() const { return awardImageView_; }
  kit::Label* awardLabel() const { return awardLabel_; }
  kit::View* reportedView() const { return reportedView_; }

 protected:
  void layoutSubviews() override;

 private:
  void didLoadAvatar(const kit::Image& image, kit::ImageCacheType cacheType);

  kit::View* backgroundColorView_ = nullptr;
  kit::ImageView* avatarImageView_ = nullptr;
  kit::Label* nameLabel_ = nullptr;
  kit::Label* descLabel_ = nullptr;
  kit::ImageView* awardImageView_ = nullptr;
  kit::Label* awardLabel_ = nullptr;
  kit::View* reportedView_ = nullptr;
};
