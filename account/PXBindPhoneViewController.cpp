#include "account/PXBindPhoneViewController.h"

#include "account/PXAboutViewController.h"
#include "account/PXAccountForm.h"
#include "account/PXSignInCompletion.h"
#include "core/model/PXUser.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/gui/TextInput.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/alerts/PXMaskAlertView.h"

namespace {

constexpr int kPictureCodeNeeded = 6017;

}  // namespace

PXBindPhoneViewController::PXBindPhoneViewController(std::optional<std::string> xtoken) : xtoken_(std::move(xtoken)) {}

PXBindPhoneViewController::~PXBindPhoneViewController() = default;

void PXBindPhoneViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  baseView()->setBackgroundColor(kit::Color::white());
  askForProfile();
  buildForm();
}

void PXBindPhoneViewController::askForProfile() {
  PXSNSOpenHandle* handle = PXSNSOpenHandle::getSNSShareHandleWithSNSTyep(PXSNSOpenHandle::sharedInstance().shareType());
  // A profile answer ends the platform's operation; a form built again asks the same platform.
  if (!handle) handle = openHandle_;
  if (!handle) return;
  handle->setDelegate(weakFactory_.weakPtr());
  openHandle_ = handle;
  handle->requestUserInfo();
}

void PXBindPhoneViewController::buildForm() {
  kit::View& content = *baseView();
  const double W = kit::Screen::main().bounds().width;
  const double M = PXAccountForm::formWidth();
  const double X = PXAccountForm::formLeft();
  const double K = kit::Screen::main().scale() == 3 ? 50 : 44;
  const double P = PXAccountForm::fieldFontSize();

  kit::View* phoneBox = PXAccountForm::addFieldBox(content, {X, 15, M - 75, K});
  phoneTextField_ = PXAccountForm::addField(*phoneBox, M - 95, PXAccountForm::kPhonePlaceholder, P);
  phoneTextField_->setName("phoneTextField");
  verifyCodeButton_ = PXAccountForm::addVerifyButton(content, {X + M - 75 + 10, 15, 64, K});
  verifyCodeButton_->setName("verifyCodeButton");
  kit::View* codeBox = PXAccountForm::addFieldBox(content, {X, K + 30, M, K});
  verifyCodeTextField_ = PXAccountForm::addField(*codeBox, M - 20, PXAccountForm::kVerifyTitle, P);
  verifyCodeTextField_->setName("verifyCodeTextField");
  confirmButton_ = PXAccountForm::addPictureButton(content, {X, 2 * K + 45, M, 40}, "确定", P - 1,
                                                   "invite_btn_green", "invite_btn_green_selected");
  confirmButton_->setName("confirmButton");
  confirmButton_->setEnabled(false);
  protocolButton_ = PXAccountForm::addAgreementLine(content, 2 * K + 95, W, kAgreementLine);

  // A number has 11 digits: once there are that many, nothing more is typed (deleting still is).
  phoneTextField_->shouldChangeCharacters = [](kit::TextField& field, kit::TextRange, const std::string& text) {
    return text.empty() || kit::utf16Length(field.text()) < kPhoneLength;
  };
  for (kit::TextField* field : {phoneTextField_, verifyCodeTextField_}) {
    field->didBeginEditing = [](kit::TextField& editing) {
      if (kit::Window* window = editing.window(); window && !window->isKeyWindow()) window->makeKeyAndVisible();
    };
    // Safe: the fields belong to this screen's view tree.
    field->addAction(kit::ControlEvent::kEditingChanged, [this](kit::Control&) { textDidChange(); });
  }
  // Safe: the buttons belong to this screen's view tree.
  verifyCodeButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { verifyCodeButtonClicked(); });
  confirmButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { confirmButtonClicked(); });
  protocolButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { protocolButtonClicked(); });
  // Safe: countdown_ is a member of this screen.
  countdown_.onStep = [this](int n) { updateVerifyButtonText(n); };
  // A form built again after a memory warning shows the running countdown.
  if (countdown_.isRunning()) updateVerifyButtonText(countdown_.secondsLeft());
}

void PXBindPhoneViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  if (phoneTextField_) phoneTextField_->resignFirstResponder();
  if (verifyCodeTextField_) verifyCodeTextField_->resignFirstResponder();
}

void PXBindPhoneViewController::handleMemoryWarning() {
  // The form goes with the view; it is built again, and the profile asked for again, on the next load.
  clearProgressHud();
  baseView()->removeAllSubviews();
  phoneTextField_ = nullptr;
  verifyCodeButton_ = nullptr;
  verifyCodeTextField_ = nullptr;
  confirmButton_ = nullptr;
  protocolButton_ = nullptr;
}

void PXBindPhoneViewController::textDidChange() {
  if (!phoneTextField_) return;
  const bool valid = PXUser::isValidPhone(phoneTextField_->text());
  PXAccountForm::tintVerifyButton(*verifyCodeButton_, valid);
  confirmButton_->setEnabled(valid && !PXLiteStorage::isEmptyText(verifyCodeTextField_->text()));
}

void PXBindPhoneViewController::updateVerifyButtonText(int n) {
  if (verifyCodeButton_) PXAccountForm::updateVerifyButtonText(*verifyCodeButton_, n);
}

void PXBindPhoneViewController::verifyCodeButtonClicked() {
  const std::string phone = phoneTextField_->text();
  if (!PXUser::isValidPhone(phone)) {
    PXMaskAlertView::showWithTitle("", kInvalidPhone, "确定");
    return;
  }
  if (needVerifyCode_ && PXLiteStorage::isEmptyText(verifyCode_)) {
    showVerifyCodeAlert(phone);
    return;
  }
  verifyCodeRequest_.reset();
  PXParams params{{"phone_number", phone}, {"cause", 3}};
  PXAccountForm::setParam(params, "udid", PXLiteStorage::sharedInstance().udid());
  if (needVerifyCode_) PXAccountForm::setParam(params, kPictureCodeParam, verifyCode_);
  verifyCodeRequest_ = PXGenericRequest::create(PXAccountForm::kSmsCodePath, params);
  // Safe: verifyCodeRequest_ is a member; destroying it cancels the request.
  verifyCodeRequest_->onSuccess = [this](const PXResult&) { smsCodeSent(); };
  verifyCodeRequest_->onError = [this, phone](int errNo, const std::string& msg) { smsCodeFailed(errNo, msg, phone); };
  showProgressHud();
  verifyCodeRequest_->doPost();
}

void PXBindPhoneViewController::smsCodeFailed(int errNo, const std::string& msg, const std::string& phone) {
  hideProgressHud(-1);
  if (errNo == kPictureCodeNeeded) {
    // A picture code is wanted (again): the one typed before, if any, was not it.
    needVerifyCode_ = true;
    verifyCode_.reset();
    showVerifyCodeAlert(phone);
    return;
  }
  PXMaskAlertView::showWithTitle("", msg, "确定");
}

void PXBindPhoneViewController::smsCodeSent() {
  hideProgressHud(-1);
  if (needVerifyCode_ && verifyCodeAlertView_) verifyCodeAlertView_->hide();
  needVerifyCode_ = false;
  verifyCode_.reset();
  countdown_.start();
  if (verifyCodeTextField_) verifyCodeTextField_->becomeFirstResponder();
}

void PXBindPhoneViewController::showVerifyCodeAlert(const std::string& phone) {
  if (!verifyCodeAlertView_) verifyCodeAlertView_ = std::make_unique<PXVerifyCodeAlertView>();
  verifyCodeAlertView_->delegate = weakFactory_.weakPtr();
  verifyCodeAlertView_->setPhoneNumber(phone);
  verifyCodeAlertView_->show();
}

void PXBindPhoneViewController::verifyCodeAlertView(PXVerifyCodeAlertView& /*alert*/, int buttonIndex,
                                                    const std::string& verifyCode) {
  if (buttonIndex != 1 || PXLiteStorage::isEmptyText(verifyCode)) return;
  verifyCode_ = verifyCode;
  verifyCodeButtonClicked();
}

void PXBindPhoneViewController::confirmButtonClicked() {
  const std::string phone = phoneTextField_->text();
  std::optional<std::string> userName = phone;
  std::optional<std::string> avatar;
  int32_t gender = 1;
  if (request3rdInfoSuccess_) {
    userName = PXAccountForm::nonEmpty(thirdUserinfo_.nickName);
    avatar = PXAccountForm::nonEmpty(thirdUserinfo_.avatarImageUrl);
    gender = thirdUserinfo_.gender;
  }
  phoneTextField_->resignFirstResponder();
  verifyCodeTextField_->resignFirstResponder();
  PXParams params{{"phone_number", phone}, {"code", verifyCodeTextField_->text()}};
  PXAccountForm::setParam(params, "xtoken", xtoken_);
  PXAccountForm::setParam(params, "user_name", userName);
  params.set("gender", gender);
  PXAccountForm::setParam(params, "avatar", avatar);
  if (!otherInfo_.isNull()) params.set("other", otherInfo_);
  registerRequest_.reset();
  registerRequest_ =
      PXGenericRequest::create("user/register3rd", params, nullptr, PXRecordClass::of<PXUser>("PXUser"));
  // Safe: registerRequest_ is a member; destroying it cancels the request.
  registerRequest_->onComplete = [this](const PXResult& result, int errNo, const std::string& msg) {
    hideProgressHud(0);
    if (errNo == 0) {
      PXSignInCompletion::complete(result);
    } else {
      PXFastServiceAlertView::show(msg);
    }
  };
  showProgressHud();
  registerRequest_->doPost();
}

void PXBindPhoneViewController::protocolButtonClicked() {
  navigationController()->pushViewController(kit::ViewController::create<PXAboutViewController>(), /*animated=*/true);
}

void PXBindPhoneViewController::getUserInfoSuccess(PXSNSOpenHandle& handle, const kit::Value& userJson) {
  request3rdInfoSuccess_ = true;
  openHandle_ = &handle;
  thirdUserinfo_ = handle.userInfo();
  otherInfo_ = userJson;
}

void PXBindPhoneViewController::getUserInfoFailed(PXSNSOpenHandle& handle, const kit::Value& /*error*/) {
  request3rdInfoSuccess_ = false;
  openHandle_ = &handle;
  thirdUserinfo_ = handle.userInfo();
}
