#include "vehicles/PXDriveLicenseBaseController.h"

#include <utility>

#include "core/storage/PXLiteStorage.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/NavigationController.h"
#include "vehicles/PXCarBindingEmbed.h"
#include "vehicles/PXDriveLicenseHistoryViewController.h"
#include "vehicles/PXDriveLicenseSearchViewController.h"
#include "ui/share/PXVehicleShare.h"

PXDriveLicenseBaseController::PXDriveLicenseBaseController()
    : share_(PXDriveLicenseSearchViewController::shareTexts()) {}

PXDriveLicenseBaseController::~PXDriveLicenseBaseController() = default;

void PXDriveLicenseBaseController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  installAddButton();
  historyList_->clear();
  view()->setBackgroundColor(kit::Color::white());
  rightButtonFlag_ = 0;
  requestLicenseHistoryInfo();
}

void PXDriveLicenseBaseController::installAddButton() {
  addButton_ = setRightBarTextButton(kAddTitle);
  addButton_->setHidden(true);
  addButton_->setName("addButton");
  addItem_ = navigationItem().rightBarButtonItem();
}

kit::Button* PXDriveLicenseBaseController::addButton() {
  const kit::BarButtonItem* item = navigationItem().rightBarButtonItem();
  return item && item == addItem_ ? addButton_ : nullptr;
}

void PXDriveLicenseBaseController::showShareButton() {
  addButton_ = nullptr;
  addItem_ = nullptr;
  setRightBarShareButton();
}

void PXDriveLicenseBaseController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  if (kit::Button* button = addButton(); button && historyList_->empty()) button->setHidden(true);
}

void PXDriveLicenseBaseController::requestLicenseHistoryInfo() {
  clearProgressHud();
  showProgressHud();
  historyRequest_ = PXGenericRequest::create(
      PXDriveLicenseHistoryViewController::kListPath, PXParams{{"uid", PXLiteStorage::sharedInstance().user_id().value_or("")}},
      weakFactory_.weakPtr(), std::nullopt);
  historyRequest_->doGet();
}

void PXDriveLicenseBaseController::requestOnSuccess(PXGenericRequest& request, const PXResult& result) {
  if (&request != historyRequest_.get()) return;
  const kit::Value& data = result.value();
  // An answer that is no dictionary is taken as a failed load.
  if (!data.isDictionary()) return requestOnError(request, 0, "");
  hideProgressHud(0);
  const kit::Value& lics = data["lics"];
  if (lics.isArray() && !lics.asArray().empty()) {
    rightButtonFlag_ = 0;
    historyList_->assign(lics.asArray().begin(), lics.asArray().end());
    kit::MainQueue::post([weak = weakFactory_.weakPtr()] {
      if (PXDriveLicenseBaseController* self = weak.get()) self->gotoHistoryViewController();
    });
    return;
  }
  rightButtonFlag_ = 1;
  showShareButton();
  gotoLicenseSearchViewController();
}

void PXDriveLicenseBaseController::requestOnError(PXGenericRequest& request, int /*err_no*/,
                                                  const std::string& /*msg*/) {
  if (&request != historyRequest_.get()) return;
  hideProgressHud(0);
  gotoLicenseSearchViewController();
}

void PXDriveLicenseBaseController::gotoHistoryViewController() {
  if (kit::Button* button = addButton()) button->setHidden(false);
  host(kit::ViewController::create<PXDriveLicenseHistoryViewController>(historyList_));
}

void PXDriveLicenseBaseController::gotoLicenseSearchViewController() {
  kit::MainQueue::post([weak = weakFactory_.weakPtr()] {
    if (PXDriveLicenseBaseController* self = weak.get()) {
      self->host(kit::ViewController::create<PXDriveLicenseSearchViewController>());
    }
  });
}

void PXDriveLicenseBaseController::host(std::unique_ptr<PXBaseViewController> child) {
  hosted_ = PXEmbedChildScreen(*this, std::move(child));
}

void PXDriveLicenseBaseController::rightBarButtonItemPressed(kit::Control& /*sender*/) {
  if (rightButtonFlag_ == 1) {
    share_.showSharePanel();
    return;
  }
  kit::Button* button = addButton();
  if (!button || button->isHidden()) return;
  if (kit::NavigationController* navigation = navigationController()) {
    navigation->pushViewController(kit::ViewController::create<PXDriveLicenseSearchViewController>(),
                                   /*animated=*/true);
  }
}
