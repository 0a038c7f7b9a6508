#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/model/PXDriveLicenseInfo.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXNotReadyWait.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/base/NotificationCenter.h"
#include "kit/gui/TextField.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/views/PXTipsCardView.h"
#include "ui/share/PXVehicleShare.h"

class PXDriveSearchResultViewController;

// The form "驾照查分": the archive number and the licence number (shown in
// groups of 6-4-4-4). "查询" checks them, keeps them as the last numbers used,
// sends the query and asks for its result every 3 s while the server is not
// ready, under one "查询中" overlay, then opens the result page. Pushed, it
// has its own title, back and share buttons; embedded in a host's view, the
// host's bar shows and the result page goes on the host's navigation stack.
// Leaving stops the re-asks. Main thread only.
class PXDriveLicenseSearchViewController : public PXBaseViewController, public PXRequestDelegate {
 public:
  static constexpr char kTitle[] = "驾照查分";
  static constexpr char kQueryingText[] = "查询中";
  static constexpr char kNoArchiveText[] = "档案编号不能为空";
  static constexpr char kNoNumberText[] = "驾驶证号不能为空";
  static constexpr char kBadNumberText[] = "驾驶证号不合法或暂不支持";
  static constexpr double kRetrySeconds = 3;
  static constexpr char kResultPath[] = "driver/info/result";

  // What the licence-points screens share.
  static PXVehicleShare::Texts shareTexts();

  PXDriveLicenseSearchViewController();
  ~PXDriveLicenseSearchViewController() override;

  void viewDidLoad() override;
  void touchesBegan(const kit::Touch& touch) override;
  void backBarButtonItemPressed(kit::Control& sender) override;
  void rightBarButtonItemPressed(kit::Control& sender) override;

  void queryButtonClicked();
  void tipsButtonClicked(kit::Button& sender);
  void shadowButtonClicked();
  // The validation: true when the query may start, else false after a toast.
  bool checkButtonStatus();
  void requestLicenseInfo();
  void requestLicenseResultInfo();

  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;

  kit::TextField* archiveTextField() const { return archiveTextField_; }
  kit::TextField* driveLicenseTextField() const { return driveLicenseTextField_; }
  kit::Button* archiveTipsButton() const { return archiveTipsButton_; }
  kit::Button* tipsButton() const { return tipsButton_; }
  kit::Button* queryButton() const { return queryButton_; }
  PXTipsCardView* tipsCard() const { return tipsCard_.get(); }
  const std::optional<PXDriveLicenseInfo>& licenseInfoDataModel() const { return licenseInfoDataModel_; }
  PXVehicleShare& share() { return share_; }
  // A re-ask is due: the server said the result is not ready.
  bool isWaitingToAskAgain() const { return resultWait_.isWaitingToAskAgain(); }

 private:
  kit::View* addRow(double y, const char* caption, double captionWidth);
  kit::TextField* addField(kit::View* row, const char* placeholder, kit::ReturnKeyType returnKey);
  kit::Button* addTipsButton(kit::View* row);
  bool shouldChangeCharacters(kit::TextField& field, kit::TextRange range, const std::string& replacement);
  void returnKeyPressed(kit::TextField& field);
  void didBeginEditing(kit::TextField& field);
  void endEditing();
  // The error path: overlay hidden, button enabled, the message when there is one.
  void queryFailed(const std::string& msg);
  void removeOverlays();

  PXVehicleShare share_;
  int64_t lastNumberLength_ = 0;
  std::unique_ptr<PXGenericRequest> licenseInfoRequest_;
  std::unique_ptr<PXGenericRequest> licenseResultInfoRequest_;
  std::string licenseInfoSid_;
  std::optional<PXDriveLicenseInfo> licenseInfoDataModel_;
  // Safe: the wait is a member of this screen.
  PXNotReadyWait resultWait_{{.interval = kit::seconds(kRetrySeconds)}, [this] { requestLicenseResultInfo(); }};
  kit::ObserverToken textChangeObservation_;

  kit::TextField* archiveTextField_ = nullptr;
  kit::TextField* driveLicenseTextField_ = nullptr;
  kit::Button* archiveTipsButton_ = nullptr;
  kit::Button* tipsButton_ = nullptr;
  kit::Button* queryButton_ = nullptr;
  kit::WeakPtr<PXTipsCardView> tipsCard_;
  kit::WeakPtrFactory<PXDriveLicenseSearchViewController> weakFactory_{this};  // Last member.
};
