#include "account/PXChangePhoneNumberViewController.h"

#include "account/PXAccountForm.h"
#include "account/PXChangePhoneVerifyCodeViewController.h"
#include "core/model/PXUser.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"

namespace {

constexpr uint32_t kGrey = 0xFFA1A1A1;

double lineFont() { return kit::Screen::main().scale() == 3 ? 18 : 16; }

}  // namespace

PXChangePhoneNumberViewController::PXChangePhoneNumberViewController() = default;

PXChangePhoneNumberViewController::~PXChangePhoneNumberViewController() = default;

void PXChangePhoneNumberViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  rightFinishButton_ = setRightBarTextButton("下一步");
  rightFinishButton_->setName("rightFinishButton");
  view()->setExclusiveTouch(true);
  view()->setMultipleTouchEnabled(false);

  kit::View& base = *baseView();
  base.setBackgroundColor(kit::Color::white());
  const double W = base.bounds().width;
  const double h = lineFont();
  const double screenWidth = kit::Screen::main().bounds().width;

  auto hint = std::make_unique<kit::Label>(kit::Rect{15, 10, W - 30, h - 3});
  hint->setText("更换手机号，下次登录可使用新手机号登录。");
  hint->setTextColor(kit::Color::fromARGB(kGrey));
  hint->setFont(kit::Font::system(h - 4));
  hint->setTextAlignment(kit::TextAlign::kCenter);
  hint->setVerticalAlignment(kit::VerticalAlignment::kTop);
  hint->setNumberOfLines(0);
  hint->setLineSpacing(3);
  hintLabel_ = base.addSubview(std::move(hint));

  // With no stored number the line reads the prefix alone.
  const std::string prefix = "当前手机号：";
  const std::string phone = PXLiteStorage::sharedInstance().phone().value_or("");
  kit::AttributedString line(prefix + phone, kit::Font::system(h - 4), kit::Color::fromARGB(kGrey));
  line.alignment = kit::TextAlign::kCenter;
  line.addRun({prefix.size(), phone.size(), std::nullopt,
               kit::Color::fromARGB(PXAccountForm::kFieldTextColor), ""});
  auto current = std::make_unique<kit::Label>(kit::Rect{0, h + 9, W, h + 2});
  current->setAttributedText(std::move(line));
  current->setVerticalAlignment(kit::VerticalAlignment::kTop);
  currentPhoneLabel_ = base.addSubview(std::move(current));

  kit::View* box = PXAccountForm::addFieldBox(base, {45, 2 * h + 19, screenWidth - 90, 44});
  box->setAutoresizingMask(kit::kFlexibleTopMargin);
  phoneTextField_ = PXAccountForm::addField(*box, screenWidth - 110, PXAccountForm::kPhonePlaceholder, h);
  phoneTextField_->setName("phoneTextField");
}

void PXChangePhoneNumberViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  setDefaultNavigationBar();
}

void PXChangePhoneNumberViewController::viewDidAppear(bool animated) {
  PXBaseViewController::viewDidAppear(animated);
  phoneTextField_->becomeFirstResponder();
}

void PXChangePhoneNumberViewController::rightBarButtonItemPressed(kit::Control&) {
  const std::string phone = phoneTextField_->text();
  if (!PXUser::isValidPhone(phone)) {
    PXMaskAlertView::showWithTitle("", "手机号不正确", "确定");
    return;
  }
  if (PXLiteStorage::sharedInstance().phone() == phone) {
    PXMaskAlertView::showWithTitle("", "新手机号和旧手机号一致", "确定");
    return;
  }
  phoneAlertView_ = PXMaskAlertView::show(std::make_unique<PXMaskAlertView>(
      "确认手机号码", "", "我们将发送验证码短信到这个号码：" + phone, weakFactory_.weakPtr(), "取消",
      std::vector<std::string>{"确定"}));
}

void PXChangePhoneNumberViewController::maskAlertViewClickedButtonAtIndex(PXMaskAlertView&, long index) {
  if (index == 1) sendVerifyCode(phoneTextField_->text());
}

void PXChangePhoneNumberViewController::sendVerifyCode(const std::string& phone) {
  verifyCodeRequest_.reset();
  verifyCodeRequest_ =
      PXGenericRequest::create(PXAccountForm::kSmsCodePath, PXChangePhoneVerifyCodeViewController::smsCodeParams(phone));
  // Safe: verifyCodeRequest_ is a member; destroying it cancels the request.
  verifyCodeRequest_->onSuccess = [this, phone](const PXResult&) {
    hideProgressHud(-1);
    if (kit::NavigationController* navigation = navigationController()) {
      navigation->pushViewController(kit::ViewController::create<PXChangePhoneVerifyCodeViewController>(phone), true);
    }
  };
  verifyCodeRequest_->onError = [this](int, const std::string& msg) {
    hideProgressHud(-1);
    PXMaskAlertView::showWithTitle("", msg, "确定");
  };
  showProgressHud();
  verifyCodeRequest_->doPost();
}
