#pragma once

#include <string>

#include "core/model/PXDriveLicenseInfo.h"
#include "ui/base/PXBaseViewController.h"

// "驾照查分信息": the answer of a licence-points query, a header card with the
// licence (a renewal row only when there is a renewal date, the expired mark
// over an overdue licence). The result is set once and never changes.
class PXDriveSearchResultViewController : public PXBaseViewController {
 public:
  static constexpr char kTitle[] = "驾照查分信息";
  static constexpr double kHeaderHeight = 183;
  static constexpr double kHeaderHeightWithRenewal = 214;

  explicit PXDriveSearchResultViewController(PXDriveLicenseInfo licenseDataModel);
  ~PXDriveSearchResultViewController() override;

  void viewDidLoad() override;

  const PXDriveLicenseInfo& licenseDataModel() const { return licenseDataModel_; }
  // The white header card; none without a licence.
  kit::View* tableBackgroundView() const { return tableBackgroundView_; }
  kit::View* expiredView() const { return expiredView_; }

 private:
  void buildHeader();

  const PXDriveLicenseInfo licenseDataModel_;
  kit::View* tableBackgroundView_ = nullptr;
  kit::View* expiredView_ = nullptr;
};
