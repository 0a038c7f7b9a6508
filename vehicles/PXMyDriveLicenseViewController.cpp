#include "vehicles/PXMyDriveLicenseViewController.h"

#include <utility>
#include <vector>

#include "core/kit/KFExtension.h"
#include "core/kit/PXColor.h"
#include "core/net/PXRequestKeeper.h"
#include "core/storage/PXLiteStorage.h"
#include "core/system/PXFastServiceNetWorkState.h"
#include "kit/gui/NavigationController.h"
#include "ui/alerts/PXFastServiceAlertView.h"

PXMyDriveLicenseViewController::PXMyDriveLicenseViewController() = default;

PXMyDriveLicenseViewController::~PXMyDriveLicenseViewController() {
  stopAskingAgain();
  removeTipsShadowView();
  // Requests in flight are not taken back by leaving; their answers reach
  // this screen only through its weak delegate.
  for (std::unique_ptr<PXGenericRequest>* request : {&licenseInfoRequest_, &licenseInfoResultRequest_, &bindRequest_,
                                                     &bindResultRequest_, &unBindRequest_}) {
    PXRequestKeeper::keep(std::move(*request));
  }
}

void PXMyDriveLicenseViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  // Its title comes with the page it stands for.
  rightButton_ = setRightBarTextButton("");
  rightButton_->setName("rightButton");
  view()->setExclusiveTouch(true);
  view()->setMultipleTouchEnabled(false);
  if (inputView_ || myLicenseView_ || licenseInfoRequest_) return;

  baseView()->setBackgroundColor(PXColor::colorWithHex(0xFFF8F8F8));
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  if (std::optional<kit::Dictionary> cached = store.getMyDriveLicenseInfo()) {
    std::optional<PXDriveLicenseInfo> record = PXJSONModel::fromValue<PXDriveLicenseInfo>(kit::Value(*cached));
    // A cached answer without a licence has nothing for the card to show.
    if (record && record->info) {
      licenseInfoDataModel_ = std::move(record);
      createMyLicenseView();
    }
  } else {
    // Whatever is cached belongs to someone else.
    store.clearMyDriveLicenseInfo();
  }
  if (!licenseInfoDataModel_) {
    if (PXFastServiceNetWorkState::getNetWorkState() == 0) {
      showDataErrorView();
      return;
    }
    showProgressHud();
  }
  licenseInfoWait_.start();
}

void PXMyDriveLicenseViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  setDefaultNavigationBar();
}

void PXMyDriveLicenseViewController::requestLicenseInfo() {
  // Replacing a request destroys the old one, which cancels it.
  licenseInfoRequest_ = PXGenericRequest::create("user/driver/info", std::nullopt, weakFactory_.weakPtr(), std::nullopt);
  licenseInfoRequest_->doGet();
}

void PXMyDriveLicenseViewController::requestLicenseResultInfo() {
  licenseInfoResultRequest_ =
      PXGenericRequest::create("user/driver/info/result", PXParams{{"sid", licenseInfoSid_}, {"force_update", 1}},
                               weakFactory_.weakPtr(), PXDriveLicenseInfo::recordClass());
  licenseInfoResultRequest_->doGet();
}

void PXMyDriveLicenseViewController::requestBindResult() {
  if (bindInfoSid_.empty()) return;
  isEverBind_ = true;
  bindResultRequest_ = PXGenericRequest::create("driver/bind/result", PXParams{{"sid", bindInfoSid_}},
                                                weakFactory_.weakPtr(), std::nullopt);
  bindResultRequest_->doGet();
}

void PXMyDriveLicenseViewController::addMyDriveLicenseWithLicenseID(const std::string& licenseID,
                                                                   const std::string& archiveNumber) {
  if (trim(licenseID).empty() || trim(archiveNumber).empty()) return;
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  store.setLicenseNumber(licenseID);
  store.setlicenseArchiveNumber(archiveNumber);
  rightButton_->setEnabled(false);
  bindInfoSid_.clear();
  licenseInfoSid_.clear();
  licenseInfoDataModel_.reset();
  clearProgressHud();
  showProgressHud(std::string(kBindingText));
  bindRequest_ = PXGenericRequest::create("driver/bind", PXParams{{"jszh", licenseID}, {"dabh", archiveNumber}},
                                          weakFactory_.weakPtr(), std::nullopt);
  bindRequest_->doPost();
}

void PXMyDriveLicenseViewController::requestOnSuccess(PXGenericRequest& request, const PXResult& result) {
  if (&request == licenseInfoRequest_.get()) {
    licenseInfoSid_ = stringValueForKey(result.value(), "sid", "");
    // A ticket that cannot be asked about ends the query as a failure does, so the overlay goes.
    if (licenseInfoSid_.empty()) return queryFailed();
    licenseResultWait_.start();
  } else if (&request == licenseInfoResultRequest_.get()) {
    const auto* answer = result.recordAs<PXDriveLicenseInfo>();
    if (!answer) return queryFailed();
    hideProgressHud(-1);
    licenseInfoDataModel_ = *answer;
    const kit::Value dictionary = answer->toDictionary();
    if (dictionary.isDictionary()) PXLiteStorage::sharedInstance().setMyDriveLicenseInfo(dictionary.asDictionary());
    if (answer->info) {
      if (myLicenseView_) myLicenseView_->removeFromSuperview();
      myLicenseView_ = nullptr;
      createMyLicenseView();
    } else {
      createInputView(true);
    }
    rightButton_->setEnabled(true);
  } else if (&request == bindRequest_.get()) {
    bindInfoSid_ = stringValueForKey(result.value(), "sid", "");
    if (bindInfoSid_.empty()) return bindFailed("");
    bindResultWait_.start();
  } else if (&request == bindResultRequest_.get()) {
    // The "添加中" overlay stays until the licence has been asked for.
    licenseInfoWait_.start();
  } else if (&request == unBindRequest_.get()) {
    hideProgressHud(-1);
    needPreInput_ = false;
    createInputView(true);
    PXLiteStorage::sharedInstance().clearMyDriveLicenseInfo();
  }
}

void PXMyDriveLicenseViewController::requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) {
  if (&request == bindRequest_.get()) {
    bindFailed(msg);
  } else if (&request == bindResultRequest_.get()) {
    if (bindResultWait_.askAgainAfter(err_no)) return;
    bindFailed(msg);
  } else if (&request == licenseInfoRequest_.get()) {
    if (licenseInfoWait_.askAgainAfter(err_no)) return;
    if (err_no == kNoLicense) {
      hideProgressHud(-1);
      createInputView(true);
      PXLiteStorage::sharedInstance().clearMyDriveLicenseInfo();
      return;
    }
    queryFailed();
  } else if (&request == licenseInfoResultRequest_.get()) {
    if (licenseResultWait_.askAgainAfter(err_no)) return;
    queryFailed();
  } else if (&request == unBindRequest_.get()) {
    hideProgressHud(-1);
    if (!msg.empty()) PXFastServiceAlertView::show(msg);
  }
}

void PXMyDriveLicenseViewController::bindFailed(const std::string& msg) {
  hideProgressHud(0);
  if (!msg.empty()) PXFastServiceAlertView::show(msg);
  rightButton_->setEnabled(true);
}

void PXMyDriveLicenseViewController::queryFailed() {
  hideProgressHud(-1);
  if (!licenseInfoDataModel_) createInputView(true);
  rightButton_->setEnabled(true);
}

void PXMyDriveLicenseViewController::createInputView(bool clearLicenseView) {
  rightButton_->setTitle(kAddTitle, kit::ControlState::kNormal);
  rightButton_->setTitle(kAddTitle, kit::ControlState::kHighlighted);
  rightButton_->setHidden(false);
  if (clearLicenseView && myLicenseView_) {
    myLicenseView_->removeFromSuperview();
    myLicenseView_ = nullptr;
  }
  if (inputView_) return;
  auto panel = std::make_unique<PXDriveLicenseInputView>(baseView()->bounds(), needPreInput_);
  panel->delegate = weakFactory_.weakPtr();
  inputView_ = baseView()->addSubview(std::move(panel));
}

void PXMyDriveLicenseViewController::createMyLicenseView() {
  rightButton_->setTitle(kUnbindTitle, kit::ControlState::kNormal);
  rightButton_->setTitle(kUnbindTitle, kit::ControlState::kHighlighted);
  rightButton_->setHidden(false);
  rightButton_->setEnabled(true);
  if (inputView_) {
    inputView_->endEditing(true);
    inputView_->removeFromSuperview();
    inputView_ = nullptr;
  }
  if (!myLicenseView_ && licenseInfoDataModel_) {
    myLicenseView_ = baseView()->addSubview(
        std::make_unique<PXMyDriveLicenseView>(baseView()->bounds(), *licenseInfoDataModel_));
  } else if (myLicenseView_) {
    baseView()->bringSubviewToFront(myLicenseView_);
  }
}

void PXMyDriveLicenseViewController::rightBarButtonItemPressed(kit::Control& /*sender*/) {
  if (inputView_) {
    inputView_->confirmButtonClicked();
    return;
  }
  if (unbindAlertView_) return;
  unbindAlertView_ = PXMaskAlertView::show(std::make_unique<PXMaskAlertView>(
      "", "", kUnbindQuestion, weakFactory_.weakPtr(), "取消", std::vector<std::string>{kUnbindTitle}));
}

void PXMyDriveLicenseViewController::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& /*alert*/, long index) {
  if (index == 0) return;
  clearProgressHud();
  showProgressHud(std::string(kUnbindingText));
  unBindRequest_ = PXGenericRequest::create("driver/unbind", std::nullopt, weakFactory_.weakPtr(), std::nullopt);
  unBindRequest_->doGet();
}

void PXMyDriveLicenseViewController::backBarButtonItemPressed(kit::Control& sender) {
  stopAskingAgain();
  PXBaseViewController::backBarButtonItemPressed(sender);
}

void PXMyDriveLicenseViewController::stopAskingAgain() {
  bindResultWait_.stop();
  licenseInfoWait_.stop();
  licenseResultWait_.stop();
}

void PXMyDriveLicenseViewController::retryBtnClicked(void* /*sender*/) {
  if (PXFastServiceNetWorkState::getNetWorkState() == 0) {
    PXFastServiceAlertView::sharedInstance().alertWithNetworkError();
    return;
  }
  showProgressHud();
  licenseInfoWait_.start();
}

void PXMyDriveLicenseViewController::showTipsShadowView(const kit::Rect& rect, bool isArchive) {
  kit::View* host = navigationController() ? navigationController()->view() : view();
  if (!tipsShadowView_) {
    auto card = std::make_unique<PXTipsCardView>(host->bounds(), "驾驶证示意图", kit::Size{272, 228});
    tipsShadowView_ = host->addSubview(std::move(card))->weakPtr();
  }
  tipsShadowView_->setPicture(isArchive ? "drive_license_archive_tips" : "drive_license_license_tips",
                              {21, 44, 230, 162});
  tipsShadowView_->showFromRect(rect.insetBy(5, 5));
}

void PXMyDriveLicenseViewController::shadowButtonClicked() {
  if (tipsShadowView_) tipsShadowView_->hide();
}

void PXMyDriveLicenseViewController::removeTipsShadowView() {
  if (PXTipsCardView* card = tipsShadowView_.get()) card->removeFromSuperview();
}
