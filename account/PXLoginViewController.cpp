#include "account/PXLoginViewController.h"

#include <algorithm>
#include <cmath>

#include "account/PXAboutViewController.h"
#include "account/PXAccountForm.h"
#include "account/PXBindPhoneViewController.h"
#include "account/PXRegisterUserInfoViewController.h"
#include "account/PXSignInCompletion.h"
#include "core/model/PXUser.h"
#include "core/social/PXTencentOpenHandle.h"
#include "core/social/PXWechatOpenHandle.h"
#include "core/social/PXWeiboOpenHandle.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/Application.h"
#include "kit/gui/Keyboard.h"
#include "kit/gui/NavigationBar.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/alerts/PXMaskAlertView.h"

namespace {

constexpr double kStripHeight = 40;
constexpr double kScrollDuration = 0.3;
constexpr int kFirstSignIn = 6003;
constexpr int kNoPhoneBound = 6024;
constexpr double kPlatformButtonSide = 55;

double keyboardDuration(const kit::Notification& notification) {
  return notification.userInfo[kit::Keyboard::kAnimationDurationKey].doubleValue();
}

}  // namespace

PXLoginViewController::PXLoginViewController() = default;
PXLoginViewController::~PXLoginViewController() = default;

void PXLoginViewController::registerNotifications() {
  // Safe: observe() keeps the tokens in the base screen, which removes them when it goes.
  observe(kit::Keyboard::kWillShowNotification, [this](const kit::Notification& n) { keyboardWillShow(n); });
  observe(kit::Keyboard::kWillChangeFrameNotification, [this](const kit::Notification& n) { keyboardWillShow(n); });
  observe(kit::Keyboard::kWillHideNotification, [this](const kit::Notification& n) { keyboardWillHide(n); });
}

void PXLoginViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  // QQ and Weibo are prepared once per process before anything is asked of them.
  if (!PXTencentOpenHandle::sharedInstance().isQQAuth()) PXTencentOpenHandle::sharedInstance().tencentOauth();
  if (!PXWeiboOpenHandle::sharedInstance().isWeiboAuth()) PXWeiboOpenHandle::sharedInstance().weiboAuth();
  // This page lays out the whole screen itself.
  if (baseView() && baseView()->superview()) unusedBaseView_ = baseView()->removeFromSuperview();
  if (naviImageView() && naviImageView()->superview()) unusedNaviImageView_ = naviImageView()->removeFromSuperview();
  view()->setBackgroundColor(kit::Color::white());
  auto scroll = std::make_unique<kit::ScrollView>(view()->bounds());
  scroll->setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleHeight);
  scroll->setBackgroundColor(kit::Color::clear());
  scroll->setShowsVerticalScrollIndicator(false);
  scroll->setShowsHorizontalScrollIndicator(false);
  scroll->setScrollEnabled(false);
  scroll->setName("scrollView");
  scrollView_ = view()->addSubview(std::move(scroll));
  buildForm();
}

void PXLoginViewController::buildForm() {
  const kit::Rect screen = kit::Screen::main().bounds();
  const double W = screen.width;
  const double H = screen.height;
  const double M = PXAccountForm::formWidth();
  const double X = PXAccountForm::formLeft();
  const double P = PXAccountForm::fieldFontSize();
  const double T = H <= 480 ? 30 : 50;

  auto logo = std::make_unique<kit::ImageView>(kit::Image::named("login_logo"));
  logo->setFrame({(W - 110) / 2, T, 96, 121});
  logo->setName("logo");
  scrollView_->addSubview(std::move(logo));

  const double phoneTop = T + 161;
  phoneView_ = PXAccountForm::addFieldBox(*scrollView_, {X, phoneTop, M - 75, 44});
  phoneTextField_ = PXAccountForm::addField(*phoneView_, M - 95, PXAccountForm::kPhonePlaceholder, P);
  phoneTextField_->setName("phoneTextField");
  verifyButton_ = PXAccountForm::addVerifyButton(*scrollView_, {X + M - 75 + 10, phoneTop, 64, 44});
  verifyButton_->setName("verifyButton");

  const double codeTop = phoneTop + 44 + 7;
  passwordView_ = PXAccountForm::addFieldBox(*scrollView_, {X, codeTop, M, 44});
  passwordTextField_ = PXAccountForm::addField(*passwordView_, M - 20, PXAccountForm::kVerifyTitle, P);
  passwordTextField_->setName("passwordTextField");
  setUpField(*phoneTextField_);
  setUpField(*passwordTextField_);

  loginButton_ = PXAccountForm::addPictureButton(*scrollView_, {X, codeTop + 44 + 15, M, 35}, kLoginTitle, P - 1,
                                                 "invite_btn_green_low", "invite_btn_green_low_selected",
                                                 "invite_btn_lightgreen_low");
  loginButton_->setName("loginButton");
  loginButton_->setEnabled(false);

  protocolButton_ =
      PXAccountForm::addAgreementLine(*scrollView_, loginButton_->frame().maxY() + 10, W, kAgreementLine);

  // Safe: the controls belong to this screen's view tree.
  verifyButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { verifyButtonClicked(); });
  loginButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { loginButtonClicked(); });
  protocolButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { protocolButtonClicked(); });
  // Safe: countdown_ is a member of this screen.
  countdown_.onStep = [this](int n) { updateVerifyButtonText(n); };
  buildPlatformRow();
}

void PXLoginViewController::buildPlatformRow() {
  const kit::Rect screen = kit::Screen::main().bounds();
  const double W = screen.width;
  const double H = screen.height;
  const bool wechat = PXWechatOpenHandle::sharedInstance().isWechatAvaliable();
  const bool qq = PXTencentOpenHandle::sharedInstance().isQQAvaliable();
  const bool weibo = PXWeiboOpenHandle::sharedInstance().isWeiboAvaliable();
  if (!wechat && !qq && !weibo) return;

  auto caption = std::make_unique<kit::Label>();
  caption->setText(kPlatformCaption);
  caption->setFont(kit::Font::named("STHeitiSC-Light", 13));
  caption->setTextColor(kit::Color::fromARGB(0xFFCCCCCC));
  caption->setTextAlignment(kit::TextAlign::kCenter);
  const double captionWidth = std::ceil(caption->sizeThatFits({0, 0}).width);
  const double captionTop = std::max(H - 158, protocolButton_->frame().maxY() + 5);
  const double captionLeft = (W - captionWidth) / 2;
  caption->setFrame({captionLeft, captionTop, captionWidth, 13});
  caption->setName("platformCaption");
  platformCaption_ = scrollView_->addSubview(std::move(caption));
  const double hairline = 1 / kit::Screen::main().scale();
  for (const kit::Rect& frame : {kit::Rect{15, captionTop + 6, captionLeft - 5 - 15, hairline},
                                 kit::Rect{captionLeft + captionWidth + 5, captionTop + 6,
                                           W - 15 - (captionLeft + captionWidth + 5), hairline}}) {
    auto line = std::make_unique<kit::View>(frame);
    line->setBackgroundColor(kit::Color::fromARGB(0xFFF4F4F4));
    scrollView_->addSubview(std::move(line));
  }

  // The usable platforms take the slots from the left, in this order.
  const double g = (W - 3 * kPlatformButtonSide) / 6;
  const double slots[] = {g, 3 * g + kPlatformButtonSide, 5 * g + 2 * kPlatformButtonSide};
  const double top = captionTop + (H <= 480 ? 33 : 38);
  size_t slot = 0;
  const auto addButton = [&](bool usable, const char* picture, const char* name, void (PXLoginViewController::*action)()) {
    if (!usable) return static_cast<kit::Button*>(nullptr);
    auto button = std::make_unique<kit::Button>(kit::Rect{slots[slot++], top, kPlatformButtonSide, kPlatformButtonSide});
    button->setImage(kit::Image::named(picture), kit::ControlState::kNormal);
    button->setImage(kit::Image::named(picture), kit::ControlState::kHighlighted);
    button->setName(name);
    // Safe: the button belongs to this screen's view tree.
    button->addAction(kit::ControlEvent::kTouchUpInside, [this, action](kit::Control&) { (this->*action)(); });
    return scrollView_->addSubview(std::move(button));
  };
  wechatButton_ = addButton(wechat, "login_wechat_login", "wechatButton", &PXLoginViewController::wechatButtonClicked);
  qqButton_ = addButton(qq, "login_qq_login", "qqButton", &PXLoginViewController::qqButtonClicked);
  weiboButton_ = addButton(weibo, "login_weibo_login", "weiboButton", &PXLoginViewController::weiboButtonClicked);
}

void PXLoginViewController::setUpField(kit::TextField& field) {
  // Safe: the fields belong to this screen's view tree.
  field.didBeginEditing = [this](kit::TextField& editing) {
    if (kit::Window* window = editing.window(); window && !window->isKeyWindow()) window->makeKeyAndVisible();
    currentPointTextField_ = &editing;
  };
  // The return key (a line feed) is never typed: in the code field it signs in.
  const auto returnKey = [this](kit::TextField& editing) {
    if (&editing == passwordTextField_) loginButtonClicked();
  };
  field.shouldChangeCharacters = [returnKey](kit::TextField& editing, kit::TextRange, const std::string& text) {
    if (text != "\n") return true;
    returnKey(editing);
    return false;
  };
  field.shouldReturn = [returnKey](kit::TextField& editing) {
    returnKey(editing);
    return false;
  };
  // Typing, pasting and the clear button all change the text.
  field.addAction(kit::ControlEvent::kEditingChanged, [this](kit::Control&) { checkConfirmButtonStatus(); });
}

void PXLoginViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  setTranslucentNavigationBar();
  if (kit::NavigationController* navigation = navigationController()) {
    navigation->navigationBar()->setBackgroundColor(kit::Color::clear());
    navigation->navigationBar()->setTranslucent(true);
    navigation->setNavigationBarHidden(false);
  }
  kit::Application::shared().setStatusBarStyle(kit::StatusBarStyle::kDefault);
  // Touches were blocked while the phone binding was on its way in.
  view()->setUserInteractionEnabled(true);
  scrollView_->setContentOffset({0, 0});
}

void PXLoginViewController::viewDidAppear(bool animated) {
  PXBaseViewController::viewDidAppear(animated);
  scrollView_->setContentOffset({0, 0});
}

void PXLoginViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  phoneTextField_->resignFirstResponder();
  passwordTextField_->resignFirstResponder();
  scrollView_->setContentOffset({0, 0});
  kit::Application::shared().setStatusBarStyle(kit::StatusBarStyle::kLightContent);
}

void PXLoginViewController::checkConfirmButtonStatus() {
  if (!loginButton_) return;
  const bool valid = PXUser::isValidPhone(phoneTextField_->text());
  PXAccountForm::tintVerifyButton(*verifyButton_, valid);
  loginButton_->setEnabled(valid && !PXLiteStorage::isEmptyText(passwordTextField_->text()));
}

void PXLoginViewController::updateVerifyButtonText(int n) { PXAccountForm::updateVerifyButtonText(*verifyButton_, n); }

void PXLoginViewController::verifyButtonClicked() {
  const std::string phone = phoneTextField_->text();
  if (!PXUser::isValidPhone(phone)) {
    PXMaskAlertView::showWithTitle("", kInvalidPhoneForCode, "确定");
    return;
  }
  verifyCodeRequest_.reset();
  PXParams params{{"phone_number", phone}, {"cause", 1}};
  PXAccountForm::setParam(params, "udid", PXLiteStorage::sharedInstance().udid());
  verifyCodeRequest_ = PXGenericRequest::create(PXAccountForm::kSmsCodePath, params);
  // Safe: verifyCodeRequest_ is a member; destroying it cancels the request.
  verifyCodeRequest_->onSuccess = [this](const PXResult&) {
    hideLoading();
    countdown_.start();
    passwordTextField_->becomeFirstResponder();
  };
  verifyCodeRequest_->onError = [this](int, const std::string& msg) {
    hideLoading();
    PXFastServiceAlertView::show(msg);
  };
  showLoading();
  verifyCodeRequest_->doPost();
}

void PXLoginViewController::loginButtonClicked() {
  const std::string phone = phoneTextField_->text();
  const std::string code = passwordTextField_->text();
  if (!PXUser::isValidPhone(phone)) {
    PXMaskAlertView::showWithTitle("", kInvalidPhoneForLogin, "确定");
    return;
  }
  if (PXLiteStorage::isEmptyText(code)) {
    PXMaskAlertView::showWithTitle("", kMissingCode, "确定");
    return;
  }
  loginButton_->setEnabled(false);
  phoneTextField_->resignFirstResponder();
  passwordTextField_->resignFirstResponder();
  PXParams params{{"phone_number", phone}, {"code", code}};
  PXAccountForm::setParam(params, "udid", PXLiteStorage::sharedInstance().udid());
  request_.reset();
  request_ = PXGenericRequest::create("v2/user/login", params, nullptr, PXRecordClass::of<PXUser>("PXUser"));
  // Safe: request_ is a member; destroying it cancels the request.
  request_->onComplete = [this](const PXResult& result, int errNo, const std::string& msg) {
    loginDidComplete(result, errNo, msg);
  };
  showLoading();
  request_->doPost();
}

void PXLoginViewController::loginDidComplete(const PXResult& result, int errNo, const std::string& msg) {
  hideLoading();
  if (errNo == 0) {
    if (!handleSegueWithLoginSuccess(result)) checkConfirmButtonStatus();
    return;
  }
  checkConfirmButtonStatus();
  if (errNo == kFirstSignIn) {
    // A number's first sign-in: its profile comes next, with the token the server gave.
    if (!result.value().isDictionary()) return;
    navigationController()->pushViewController(
        kit::ViewController::create<PXRegisterUserInfoViewController>(PXAccountForm::xtokenOf(result.value())),
        /*animated=*/true);
    return;
  }
  PXFastServiceAlertView::show(msg);
}

bool PXLoginViewController::handleSegueWithLoginSuccess(const PXResult& result) {
  return PXSignInCompletion::complete(result);
}

void PXLoginViewController::wechatButtonClicked() {
  PXWechatOpenHandle& wechat = PXWechatOpenHandle::sharedInstance();
  startSocialSignIn(wechat, PXSNSOpenHandle::kShareTypeWechat, [&wechat] { wechat.sendAuthRequest(); });
}

void PXLoginViewController::qqButtonClicked() {
  PXTencentOpenHandle& qq = PXTencentOpenHandle::sharedInstance();
  startSocialSignIn(qq, PXSNSOpenHandle::kShareTypeQQ, [&qq] { qq.setPermissions(); });
}

void PXLoginViewController::weiboButtonClicked() {
  PXWeiboOpenHandle& weibo = PXWeiboOpenHandle::sharedInstance();
  startSocialSignIn(weibo, PXSNSOpenHandle::kShareTypeWeibo, [&weibo] { weibo.ssoAuthLogin(); });
}

void PXLoginViewController::startSocialSignIn(PXSNSOpenHandle& handle, uint64_t shareType,
                                              const std::function<void()>& start) {
  handle.setDelegate(weakFactory_.weakPtr());
  PXSNSOpenHandle::sharedInstance().setShareType(shareType);
  start();
  // Up while the platform's application or page is open.
  showLoading();
}

void PXLoginViewController::loginCancel(PXSNSOpenHandle& /*handle*/) { hideLoading(); }

void PXLoginViewController::loginFail(PXSNSOpenHandle& /*handle*/, const kit::Value& /*error*/) {
  hideLoading();
  PXFastServiceAlertView::show(PXSignInCompletion::kFailedText);
}

void PXLoginViewController::loginSuccess(PXSNSOpenHandle& /*handle*/) {
  PXSNSOpenHandle* handle = PXSNSOpenHandle::getSNSShareHandleWithSNSTyep(PXSNSOpenHandle::sharedInstance().shareType());
  if (!handle) {
    hideLoading();
    return;
  }
  const PXSNSUserInfo& info = handle->userInfo();
  PXParams params;
  PXAccountForm::setParam(params, "openid", PXAccountForm::nonEmpty(info.openID));
  params.set("source", handle->sourceType());
  PXAccountForm::setParam(params, "udid", PXLiteStorage::sharedInstance().udid());
  PXAccountForm::setParam(params, "access_token", PXAccountForm::nonEmpty(info.accessToken));
  if (!PXLiteStorage::isEmptyText(info.unionid)) params.set("unionid", info.unionid);
  thirdPartyRequest_ =
      PXGenericRequest::create("user/login3rd", params, weakFactory_.weakPtr(), PXRecordClass::of<PXUser>("PXUser"));
  // The overlay stays up until the answer.
  thirdPartyRequest_->doPost();
}

void PXLoginViewController::requestOnComplete(PXGenericRequest& request, const PXResult& answer, int err_no,
                                              const std::string& msg) {
  if (&request != thirdPartyRequest_.get()) return;
  hideLoading();
  if (err_no == 0) {
    handleSegueWithLoginSuccess(answer);
    return;
  }
  if (err_no == kNoPhoneBound) {
    // A platform account without a phone: the binding comes next, after a second without touches.
    if (!answer.value().isDictionary()) return;
    view()->setUserInteractionEnabled(false);
    // Safe: the timer is a member of this screen.
    bindPhoneTimer_.start(kit::seconds(1), [this, xtoken = PXAccountForm::xtokenOf(answer.value())] {
      segueBindPhoneVC(xtoken);
    });
    return;
  }
  PXFastServiceAlertView::show(msg);
}

void PXLoginViewController::segueBindPhoneVC(std::optional<std::string> xtoken) {
  navigationController()->pushViewController(kit::ViewController::create<PXBindPhoneViewController>(std::move(xtoken)),
                                             /*animated=*/true);
}

void PXLoginViewController::protocolButtonClicked() {
  navigationController()->pushViewController(kit::ViewController::create<PXAboutViewController>(), /*animated=*/true);
}

void PXLoginViewController::showLoading() { PXAccountForm::showLoading(*view(), progressHub_); }

void PXLoginViewController::hideLoading() { PXAccountForm::hideLoading(progressHub_); }

void PXLoginViewController::keyboardWillShow(const kit::Notification& notification) {
  if (!isViewLoaded()) return;
  const kit::Rect keyboard = kit::Keyboard::frameFromUserInfo(notification.userInfo);
  // The keyboard's top on the screen.
  keyBoardOriginY_ = keyboard.y;
  const double offset = scrollView_->contentOffset().y;
  const double buttonBottom = loginButton_->frame().maxY() - offset;
  if (buttonBottom > keyBoardOriginY_ - kStripHeight) {
    const double target = buttonBottom - keyBoardOriginY_ + 50;
    kit::View::animate(kScrollDuration, [this, target] { scrollView_->setContentOffset({0, target}); });
  }
  createKeyboardDisappearView();
  view()->bringSubviewToFront(keyBoardDisappearView_);
  moveKeyboardStrip(keyBoardOriginY_ - kStripHeight, notification);
}

void PXLoginViewController::keyboardWillHide(const kit::Notification& notification) {
  if (!isViewLoaded()) return;
  if (scrollView_->contentOffset().y > 0) {
    kit::View::animate(kScrollDuration, [this] { scrollView_->setContentOffset({0, 0}); });
  }
  if (keyBoardDisappearView_) moveKeyboardStrip(view()->bounds().height, notification);
  keyBoardOriginY_ = 0;
}

void PXLoginViewController::moveKeyboardStrip(double top, const kit::Notification& notification) {
  const double width = kit::Screen::main().bounds().width;
  kit::View::animate(
      keyboardDuration(notification), [this, top, width] { keyBoardDisappearView_->setFrame({0, top, width, kStripHeight}); },
      // The keyboard's own curve (7) has no public name; it eases in and out.
      {}, kit::AnimationOptions{.curve = kit::AnimationOptions::Curve::kEaseInOut});
}

void PXLoginViewController::createKeyboardDisappearView() {
  if (keyBoardDisappearView_) return;
  const double width = kit::Screen::main().bounds().width;
  auto strip = std::make_unique<kit::View>(kit::Rect{0, view()->bounds().height, width, kStripHeight});
  strip->setBackgroundColor(kit::Color::fromARGB(0xE6494949));
  strip->setName("keyBoardDisappearView");
  auto button = std::make_unique<kit::Button>(kit::Rect{width - 50, 0, 40, 40});
  button->setBackgroundColor(kit::Color::clear());
  const kit::Image picture = kit::Image::named("base_keyboard_disappear_button");
  button->setImage(picture, kit::ControlState::kNormal);
  button->setImage(picture, kit::ControlState::kHighlighted);
  button->setName("keyBoardDisappearButton");
  // Safe: the button belongs to this screen's view tree.
  button->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { keyBoardButtonClicked(); });
  keyBoardDisappearButton_ = strip->addSubview(std::move(button));
  keyBoardDisappearView_ = view()->addSubview(std::move(strip));
}

void PXLoginViewController::keyBoardButtonClicked() {
  if (currentPointTextField_) currentPointTextField_->resignFirstResponder();
}
