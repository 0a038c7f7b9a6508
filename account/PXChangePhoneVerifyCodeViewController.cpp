#include "account/PXChangePhoneVerifyCodeViewController.h"

#include "account/PXAccountForm.h"
#include "core/PXNotification.h"
#include "core/net/PXRequestKeeper.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/NotificationCenter.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "ui/alerts/PXMaskAlertView.h"

namespace {

constexpr uint32_t kGrey = 0xFFA1A1A1;
constexpr uint32_t kBlue = 0xFF5897D5;

double fieldFont() { return kit::Screen::main().scale() == 3 ? 18 : 16; }

}  // namespace

PXParams PXChangePhoneVerifyCodeViewController::smsCodeParams(const std::string& phone) {
  PXParams params{{"phone_number", phone}, {"cause", 2}};
  PXAccountForm::setParam(params, "udid", PXLiteStorage::sharedInstance().udid());
  return params;
}

PXChangePhoneVerifyCodeViewController::PXChangePhoneVerifyCodeViewController(std::string phoneNumber)
    : phoneNumber_(std::move(phoneNumber)) {}

PXChangePhoneVerifyCodeViewController::~PXChangePhoneVerifyCodeViewController() {
  if (progressHub_) progressHub_->onWasHidden = nullptr;
  // The server may already have changed the number: its answer is still stored and announced.
  PXRequestKeeper::keep(std::move(request_));
}

void PXChangePhoneVerifyCodeViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  kit::View& base = *baseView();
  base.setBackgroundColor(kit::Color::white());
  const double W = base.bounds().width;
  const double K = fieldFont();
  const double screenWidth = kit::Screen::main().bounds().width;

  const std::string before = "我们已发送", what = "验证码短信", after = "到这个号码";
  kit::AttributedString line(before + what + after, kit::Font::system(12), kit::Color::fromARGB(kGrey));
  line.alignment = kit::TextAlign::kCenter;
  line.addRun({before.size(), what.size(), std::nullopt, kit::Color::fromARGB(kBlue), ""});
  auto sent = std::make_unique<kit::Label>(kit::Rect{0, 5, W, 20});
  sent->setAttributedText(std::move(line));
  sent->setVerticalAlignment(kit::VerticalAlignment::kTop);
  sentLabel_ = base.addSubview(std::move(sent));
  auto number = std::make_unique<kit::Label>(kit::Rect{0, 25, W, 13});
  number->setText(phoneNumber_);
  number->setFont(kit::Font::named("Helvetica", 12));
  number->setTextColor(kit::Color::fromARGB(PXAccountForm::kFieldTextColor));
  number->setTextAlignment(kit::TextAlign::kCenter);
  number->setBackgroundColor(kit::Color::clear());
  base.addSubview(std::move(number));

  kit::View* box = PXAccountForm::addFieldBox(base, {45, 47, screenWidth - 90, 44});
  verifyCodeTextField_ = PXAccountForm::addField(*box, screenWidth - 110, PXAccountForm::kVerifyTitle, K);
  verifyCodeTextField_->setName("verifyCodeTextField");

  confirmButton_ = PXAccountForm::addPictureButton(base, {45, 106, W / 2 - 67, 40}, "确认提交", K - 1,
                                                   "invite_btn_green", "invite_btn_green_selected");
  confirmButton_->setName("confirmButton");
  // Safe: the buttons belong to this screen's view tree.
  confirmButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { confirmButtonClicked(); });
  reSendButton_ = PXAccountForm::addPictureButton(base, {W / 2 + 22, 106, W / 2 - 67, 40}, "重新发送", K - 1,
                                                  "invite_btn_gray", "invite_btn_gray");
  reSendButton_->titleLabel()->setFont(kit::Font::system(K - 1));
  reSendButton_->setName("reSendButton");
  reSendButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { reSendButtonClicked(); });

  // Safe: the countdown is a member; destroying it stops it.
  countdown_.onStep = [this](int n) { updateReSendButtonText(n); };
  // The first code has just been sent.
  countdown_.start();
}

void PXChangePhoneVerifyCodeViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  setDefaultNavigationBar();
}

void PXChangePhoneVerifyCodeViewController::updateReSendButtonText(int n) {
  if (n >= 0) {
    const std::string title = "重新发送(" + std::to_string(n) + ")";
    reSendButton_->setTitle(title, kit::ControlState::kNormal);
    reSendButton_->setTitle(title, kit::ControlState::kDisabled);
    reSendButton_->setTitleColor(kit::Color::fromARGB(kGrey), kit::ControlState::kNormal);
    reSendButton_->setTitleColor(kit::Color::fromARGB(kGrey), kit::ControlState::kDisabled);
    reSendButton_->setEnabled(false);
  } else {
    reSendButton_->setEnabled(true);
    reSendButton_->setTitle("重新发送", kit::ControlState::kNormal);
    reSendButton_->setTitleColor(kit::Color::fromARGB(PXAccountForm::kFieldTextColor), kit::ControlState::kNormal);
  }
}

void PXChangePhoneVerifyCodeViewController::reSendButtonClicked() {
  verifyCodeRequest_.reset();
  verifyCodeRequest_ = PXGenericRequest::create(PXAccountForm::kSmsCodePath, smsCodeParams(phoneNumber_));
  // Safe: verifyCodeRequest_ is a member; destroying it cancels the request.
  verifyCodeRequest_->onSuccess = [this](const PXResult&) { countdown_.start(); };
  verifyCodeRequest_->onError = [](int, const std::string& msg) { PXMaskAlertView::showWithTitle("", msg, "确定"); };
  // Sent like the first code.
  verifyCodeRequest_->doPost();
}

void PXChangePhoneVerifyCodeViewController::confirmButtonClicked() {
  const std::string code = verifyCodeTextField_->text();
  if (PXLiteStorage::isEmptyText(code)) {
    PXMaskAlertView::showWithTitle("", "请输入验证码", "确定");
    return;
  }
  if (request_) PXGenericRequest::discard(std::move(request_));
  request_ = PXGenericRequest::create("user/changephone", PXParams{{"phone_number", phoneNumber_}, {"code", code}});
  // Storing and announcing the number do not need this screen; the rest is for
  // it alone. The number is the asker's: not stored for whoever signed in since.
  // Safe: the request calls this block itself, so it is alive while it runs.
  request_->onComplete = [request = request_.get(), phone = phoneNumber_, weak = weakFactory_.weakPtr()](
                             const PXResult&, int errNo, const std::string&) {
    const bool ownChange = errNo == 0 && request->isForSignedInPerson();
    if (ownChange) {
      kit::NotificationCenter::defaultCenter().post(PXNotification::kChangePhoneNumberSuccess,
                                                    kit::Value{{"phone_number", phone}});
    }
    if (weak) weak->changeFinished(errNo == 0);
    if (ownChange) PXLiteStorage::sharedInstance().setPhone(phone);
  };
  if (progressHub_) {
    progressHub_->setMode(PXProgressOverlay::Mode::kIndeterminate);
    progressHub_->setLabelText("  加载中  ");
  }
  PXAccountForm::showLoading(*baseView(), progressHub_);
  request_->doPost();
}

void PXChangePhoneVerifyCodeViewController::changeFinished(bool success) {
  modifySuccess_ = success;
  progressHub_->setMode(PXProgressOverlay::Mode::kText);
  progressHub_->setLabelText(success ? "修改成功" : "修改失败");
  // Safe: the overlay belongs to this screen's view tree; the destructor clears this.
  progressHub_->onWasHidden = [this](PXProgressOverlay&) {
    if (!modifySuccess_) return;
    progressHub_->onWasHidden = nullptr;
    if (kit::NavigationController* navigation = navigationController()) navigation->popToRootViewController(true);
  };
  progressHub_->show(true);
  baseView()->bringSubviewToFront(progressHub_);
  progressHub_->hide(true, 1.5);
}
