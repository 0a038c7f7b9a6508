#pragma once

#include <memory>
#include <string>

#include "core/model/PXDriveLicenseInfo.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/share/PXVehicleShare.h"

// "驾照查分", the licence-points area: it loads the user's saved queries once
// and hosts them with "添加" (a new query form) on the right; with none it
// hosts the query form and offers sharing on the right; when the list cannot
// be loaded it hosts the form with nothing on the right. The saved-query list
// is one object shared with the screens that show or change it.
class PXDriveLicenseBaseController : public PXBaseViewController, public PXRequestDelegate {
 public:
  static constexpr char kTitle[] = "驾照查分";
  static constexpr char kAddTitle[] = "添加";

  PXDriveLicenseBaseController();
  ~PXDriveLicenseBaseController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void rightBarButtonItemPressed(kit::Control& sender) override;

  void requestLicenseHistoryInfo();
  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;

  const PXDriveLicenseQueryList& historyList() const { return historyList_; }
  // 1 while the share button is the right item.
  int rightButtonFlag() const { return rightButtonFlag_; }
  // The "添加" button while it is the right item (the saved-queries screen
  // removes it when the list empties); none otherwise.
  kit::Button* addButton();
  // The hosted screen: the saved queries or a query form; none while loading.
  kit::ViewController* hostedController() const { return hosted_; }
  PXVehicleShare& share() { return share_; }

 private:
  void installAddButton();
  void showShareButton();
  void gotoLicenseSearchViewController();
  void gotoHistoryViewController();
  void host(std::unique_ptr<PXBaseViewController> child);

  PXVehicleShare share_;
  PXDriveLicenseQueryList historyList_ = std::make_shared<std::vector<kit::Value>>();
  int rightButtonFlag_ = 0;
  std::unique_ptr<PXGenericRequest> historyRequest_;
  kit::Button* addButton_ = nullptr;
  const kit::BarButtonItem* addItem_ = nullptr;
  kit::ViewController* hosted_ = nullptr;
  kit::WeakPtrFactory<PXDriveLicenseBaseController> weakFactory_{this};  // Last member.
};
