#pragma once

#include <memory>
#include <optional>

#include "core/model/PXDriveLicenseInfo.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"
#include "ui/alerts/PXProgressOverlay.h"

// The user's own licence as a card on a dark page: the holder's name and five
// rows (a sixth with the renewal date when there is one), an expiry stamp
// over an overdue licence, and below the card the deductions folded behind
// one row. Built once from a record; a newer record gets a new card. Main
// thread only.
class PXMyDriveLicenseView : public kit::View,
                             public kit::TableViewDataSource,
                             public kit::TableViewDelegate {
 public:
  static constexpr double kCardHeight = 215;
  static constexpr double kCardHeightWithRenewal = 246;

  PXMyDriveLicenseView(const kit::Rect& frame, PXDriveLicenseInfo licenseInfo);
  ~PXMyDriveLicenseView() override;

  // The card's own overlay ("  加载中  "), made on first use.
  void showProgressHud();
  void hideProgressHud();

  const PXDriveLicenseInfo& licenseInfo() const { return licenseInfo_; }
  bool isExpanded() const { return isExpanded_; }
  kit::TableView* tableView() const { return tableView_; }
  kit::View* tableHeaderView() const { return tableHeaderView_; }
  kit::ImageView* tableBackgroundView() const { return tableBackgroundView_; }
  // The renewal caption; none without a renewal date.
  kit::Label* renewalCaptionLabel() const { return renewalCaptionLabel_; }
  kit::ImageView* expireView() const { return expireView_; }
  PXProgressOverlay* progressHud() const { return progressHud_; }

  // kit::TableViewDataSource, kit::TableViewDelegate:
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

 private:
  std::unique_ptr<kit::View> createHeaderView();

  const PXDriveLicenseInfo licenseInfo_;
  bool isExpanded_ = false;
  kit::TableView* tableView_ = nullptr;
  kit::View* tableHeaderView_ = nullptr;
  kit::ImageView* tableBackgroundView_ = nullptr;
  kit::Label* renewalCaptionLabel_ = nullptr;
  kit::ImageView* expireView_ = nullptr;
  PXProgressOverlay* progressHud_ = nullptr;
};
