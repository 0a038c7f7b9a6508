#include "travel/PXInputMyNameViewController.h"

#include "core/PXBuildConstants.h"
#include "core/kit/KFExtension.h"
#include "core/kit/PXTextMeasure.h"
#include "core/kit/QKURL.h"
#include "core/kit/QKUTF8.h"
#include "core/net/PXRequestKeeper.h"
#include "core/social/PXSNSOpenHandle.h"
#include "core/social/PXTencentOpenHandle.h"
#include "core/social/PXWechatOpenHandle.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "travel/PXGuardianRequests.h"
#include "travel/PXMessageInviteViewController.h"
#include "ui/alerts/PXMaskAlertView.h"

namespace {

const kit::Color kNameTextColor = kit::Color::fromARGB(0xff5c5c5e);
const kit::Color kNameLineColor = kit::Color::fromARGB(0xffe0e0e0);

std::string format2(std::string pattern, const std::string& first, const std::string& second) {
  for (const std::string* value : {&first, &second}) {
    const size_t at = pattern.find("%@");
    if (at == std::string::npos) break;
    pattern.replace(at, 2, *value);
  }
  return pattern;
}

}  // namespace

std::unique_ptr<PXInputMyNameViewController> PXInputMyNameViewController::initWithSecretID(std::string secretCode) {
  return kit::ViewController::create<PXInputMyNameViewController>(std::move(secretCode), std::string(), 0u);
}

std::unique_ptr<PXInputMyNameViewController> PXInputMyNameViewController::initWithUserID(std::string userID) {
  return kit::ViewController::create<PXInputMyNameViewController>(std::string(), std::move(userID),
                                                                  static_cast<unsigned>(kApply));
}

PXInputMyNameViewController::PXInputMyNameViewController(std::string secretCode, std::string userID, unsigned type)
    : inviteType(type), secretCode_(std::move(secretCode)), userID_(std::move(userID)) {}

PXInputMyNameViewController::~PXInputMyNameViewController() {
  // The base tears the view down after this class is gone: the field must not call back then.
  if (nameTextField_) nameTextField_->clearCallbacks();
  // A request to watch is not taken back by leaving; its answer reaches this screen weakly.
  PXRequestKeeper::keep(std::move(inviteRequest_));
}

std::string PXInputMyNameViewController::shortName(const std::string& name) {
  std::u16string units = QKUTF16FromUTF8(name);
  if (units.size() <= kShortNameUnits) return name;
  size_t keep = kShortNameUnits;
  if (units[keep - 1] >= 0xD800 && units[keep - 1] <= 0xDBFF) --keep;
  units.resize(keep);
  return QKUTF8FromUTF16(units);
}

std::string PXInputMyNameViewController::shareLink(const std::string& base, const std::string& code,
                                                   const std::string& name) {
  return base + "?signal=" + qk_URLEncodedString(code) + "&nickname=" + qk_URLEncodedString(name);
}

std::string PXInputMyNameViewController::sharePageURL() {
  return std::string("https://") + kPXShareHost + "/tollan.shtml";
}

void PXInputMyNameViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  rightFinishButton_ = setRightBarTextButton("发送");

  const bool big = kit::Screen::main().scale() == 3;
  const double f = big ? 18 : 16;
  const double r = big ? 50 : 40;
  const double width = baseView()->bounds().width;
  const double screenWidth = kit::Screen::main().bounds().width;
  const double pixel = 1 / kit::Screen::main().scale();
  const kit::Font light = kit::Font::named("STHeitiSC-Light", f);
  kit::View& content = *baseView();
  content.setBackgroundColor(kit::Color::white());

  auto tip = std::make_unique<kit::Label>(kit::Rect(15, 10, screenWidth - 25, f));
  tip->setTextColor(kit::Color::fromARGB(0xffa1a1a1));
  tip->setFont(light);
  tip->setText("您需要发送验证申请，等对方通过");
  content.addSubview(std::move(tip));

  const double h = f + 20;
  content.addSubview(std::make_unique<kit::View>(kit::Rect(0, h, width, pixel)))->setBackgroundColor(kNameLineColor);

  const std::string me = "我是";
  const double meWidth = sizeWithFontAlt(me, light, kit::Size{1e6, 1e6}).width;
  auto meLabel = std::make_unique<kit::Label>(kit::Rect(15, h + (r - f) / 2, meWidth, f));
  meLabel->setTextColor(kNameTextColor);
  meLabel->setFont(light);
  meLabel->setText(me);
  const double fieldX = content.addSubview(std::move(meLabel))->frame().maxX();

  auto highlight = std::make_unique<kit::View>(kit::Rect(fieldX, h + (r - f - 4) / 2, 0, f + 4));
  highlight->setBackgroundColor(kit::Color::fromARGB(0xffdae4ee));
  textHighlightView_ = content.addSubview(std::move(highlight));

  auto field = std::make_unique<kit::TextField>(kit::Rect(fieldX, h, width - fieldX - 10, r));
  field->setTextColor(kNameTextColor);
  field->setFont(kit::Font::system(f));
  field->setAutoresizingMask(kit::kFlexibleWidth);
  field->setReturnKeyType(kit::ReturnKeyType::kDone);
  field->setKeyboardAppearance(kit::KeyboardAppearance::kDark);
  field->setClearButtonMode(kit::ClearButtonMode::kWhileEditing);
  field->setPlaceholder("昵称");
  field->setPlaceholderColor(kit::Color::fromARGB(0xffcccccc));
  // Safe: the field belongs to this screen's view tree.
  field->shouldChangeCharacters = [this](kit::TextField&, kit::TextRange, const std::string& replacement) {
    if (replacement == "\n") {
      send();
      return false;
    }
    return true;
  };
  field->shouldReturn = [this](kit::TextField&) {
    send();
    return false;
  };
  field->didBeginEditing = [this](kit::TextField&) {
    textChange_ = kit::NotificationCenter::defaultCenter().addObserver(
        kit::TextField::kTextDidChangeNotification, [this](const kit::Notification&) { setHighlightViewRect(); });
  };
  field->didEndEditing = [this](kit::TextField&) { textChange_ = kit::ObserverToken(); };
  nameTextField_ = content.addSubview(std::move(field));
  if (PXLiteStorage::Text name = PXLiteStorage::sharedInstance().user_name(); name && !name->empty()) {
    nameTextField_->setText(*name);
  }
  content.addSubview(std::make_unique<kit::View>(kit::Rect(0, h + r, width, pixel)))->setBackgroundColor(kNameLineColor);
  nameTextField_->becomeFirstResponder();
  setHighlightViewRect();
}

void PXInputMyNameViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  setDefaultNavigationBar();
}

void PXInputMyNameViewController::setHighlightViewRect() {
  const double textWidth =
      sizeWithFontAlt(nameTextField_->text(), nameTextField_->font(), kit::Size{1e6, 20}).width;
  kit::Rect frame = textHighlightView_->frame();
  frame.width = std::min(textWidth, nameTextField_->frame().width);
  textHighlightView_->setFrame(frame);
}

void PXInputMyNameViewController::rightBarButtonItemPressed(kit::Control& /*sender*/) { send(); }

void PXInputMyNameViewController::send() {
  const std::string name = nameTextField_->text();
  if (stringIsNullOrEmpty(name)) {
    PXMaskAlertView::showWithTitle("", kEmptyNameText, "确定");
    return;
  }
  view()->endEditing(true);
  const std::string shortened = shortName(name);
  kit::NavigationController* navigation = navigationController();
  switch (inviteType) {
    case kWechat: {
      PXSNSOpenHandle::sharedInstance().setShareType(PXSNSOpenHandle::kShareTypeWechat);
      PXWechatOpenHandle& wechat = PXWechatOpenHandle::sharedInstance();
      wechat.delegate = delegate;
      wechat.shareWebPageStart(shareLink(kPXDownloadURL, secretCode_, name), kWechatTitle,
                               format2("我是%@，输入暗号 %@，加我为好友，关心我的出行安全吧。", shortened, secretCode_),
                               kit::Image::named("base_share_icon"));
      if (navigation) navigation->popViewController(false);
      break;
    }
    case kQQ: {
      PXSNSOpenHandle::sharedInstance().setShareType(PXSNSOpenHandle::kShareTypeQQ);
      PXTencentOpenHandle& qq = PXTencentOpenHandle::sharedInstance();
      qq.delegate = delegate;
      qq.shareNewsMessageWithNetworkImage(format2("我是%@，输入暗号 %@，关心我的出行安全吧。", shortened, secretCode_),
                                          kQQTitle, shareLink(sharePageURL(), secretCode_, name),
                                          kit::Image::named("base_share_icon"));
      if (navigation) navigation->popViewController(false);
      break;
    }
    case kSms: {
      auto sms = kit::ViewController::create<PXMessageInviteViewController>(secretCode_);
      sms->setUserName(name);
      if (navigation) navigation->pushViewController(std::move(sms), true);
      break;
    }
    case kApply: {
      inviteRequest_ = PXGuardianRequests::apply(userID_, name);
      auto weak = weakFactory_.weakPtr();
      inviteRequest_->onSuccess = [weak](const PXResult&) {
        PXInputMyNameViewController* self = weak.get();
        if (!self) return;
        self->hideProgressHud(1);
        // Safe: the timer is a member of this screen.
        self->backTimer_.start(kit::seconds(1.1), [self] { self->viewBack(); });
      };
      inviteRequest_->onError = [weak](int, const std::string&) {
        if (PXInputMyNameViewController* self = weak.get()) self->hideProgressHud(0);
      };
      // Shown before the send: without a network the send fails inside it and must find the overlay up.
      showProgressHud();
      inviteRequest_->doPost();
      break;
    }
    default: break;
  }
}

void PXInputMyNameViewController::viewBack() {
  kit::NavigationController* navigation = navigationController();
  if (!navigation) return;
  const std::vector<kit::ViewController*> stack = navigation->viewControllers();
  if (stack.size() > 2) {
    navigation->popToViewController(stack[stack.size() - 3], true);
  } else {
    navigation->popToRootViewController(true);
  }
}
