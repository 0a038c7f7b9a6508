#include "travel/PXInviteHolderViewController.h"

#include "core/kit/QKBundle.h"
#include "core/net/PXRequestKeeper.h"
#include "core/net/PXRequestPath.h"
#include "core/social/PXTencentOpenHandle.h"
#include "core/social/PXWechatOpenHandle.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "travel/PXInputMyNameViewController.h"
#include "travel/PXQrcodeZbarViewController.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/alerts/PXMaskAlertView.h"

namespace {

bool isPlainId(const std::string& id) {
  if (id.empty()) return false;
  for (char c : id) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool isMale() { return PXLiteStorage::sharedInstance().gender() == 1; }

}  // namespace

PXInviteHolderViewController::PXInviteHolderViewController() = default;

PXInviteHolderViewController::~PXInviteHolderViewController() {
  PXWechatOpenHandle::sharedInstance().delegate = nullptr;
  PXTencentOpenHandle::sharedInstance().delegate = nullptr;
  // A connection the user asked for still reaches the server.
  PXRequestKeeper::keep(std::move(connectRequest_));
}

std::string PXInviteHolderViewController::qrColour() { return isMale() ? kMaleColour : kFemaleColour; }

std::optional<std::string> PXInviteHolderViewController::qrcodeFilePath() {
  const std::string id = PXLiteStorage::sharedInstance().user_id().value_or("");
  if (!isPlainId(id)) return std::nullopt;
  return QKBundle::qk_mainBundlePathForDocuments() + "/" + id + "_" + qrColour();
}

void PXInviteHolderViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  const double s = kit::Screen::main().scale();
  const double f = s == 3 ? 15 : 13;
  const double width = kit::Screen::main().bounds().width;
  kit::View& content = *baseView();
  content.setBackgroundColor(kit::Color::white());

  auto header = std::make_unique<kit::View>(kit::Rect(0, 0, width, 163));
  header->setBackgroundColor(kit::Color::fromARGB(0xFFFAFAFA));
  headerView_ = content.addSubview(std::move(header));
  content.addSubview(std::make_unique<kit::View>(kit::Rect(0, 163 - 1 / s, width, 1 / s)))
      ->setBackgroundColor(kit::Color::fromARGB(0xFFDCDCDC));

  struct Action {
    const char* picture;
    const char* title;
    void (PXInviteHolderViewController::*handler)();
  };
  const Action kActions[] = {
      {"invite_qrcode", "扫一扫", &PXInviteHolderViewController::qrcodeScanButtonClicked},
      {"invite_send_quto", "发暗号", &PXInviteHolderViewController::sendQutoButtonClicked},
      {"invite_check_quto", "对暗号", &PXInviteHolderViewController::checkQutoButtonClicked},
  };
  const double margin = 10 * s;
  const double gap = (width - 2 * margin - 180) / 2;
  for (int i = 0; i < 3; ++i) {
    const double x = margin + i * (60 + gap);
    auto button = std::make_unique<kit::Button>(kit::Rect(x, 40, 60, 60));
    const kit::Image picture = kit::Image::named(kActions[i].picture);
    button->setImage(picture, kit::ControlState::kNormal);
    button->setImage(picture, kit::ControlState::kHighlighted);
    button->setBackgroundColor(kit::Color::clear());
    // Safe: the button belongs to this screen's view tree.
    button->addAction(kit::ControlEvent::kTouchUpInside,
                      [this, handler = kActions[i].handler](kit::Control&) { (this->*handler)(); });
    headerButtons_.push_back(headerView_->addSubview(std::move(button)));
    auto label = std::make_unique<kit::Label>(kit::Rect(x, 110, 60, f));
    label->setText(kActions[i].title);
    label->setTextAlignment(kit::TextAlign::kCenter);
    label->setFont(kit::Font::named("STHeitiSC-Light", f));
    label->setTextColor(kit::Color::fromARGB(0xFFA1A1A1));
    label->setBackgroundColor(kit::Color::clear());
    headerView_->addSubview(std::move(label));
  }
  createBottomView();

  PXTencentOpenHandle& qq = PXTencentOpenHandle::sharedInstance();
  if (!qq.isQQAuth()) qq.tencentOauth();
}

void PXInviteHolderViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  setDefaultNavigationBar();
}

void PXInviteHolderViewController::createBottomView() {
  const double s = kit::Screen::main().scale();
  const double f = s == 3 ? 15 : 13;
  const kit::Rect screen = kit::Screen::main().bounds();
  kit::View& content = *baseView();
  auto frame = std::make_unique<kit::ImageView>(kit::Image::named(
      isMale() ? "invite_holder_qrcode_encolse_male" : "invite_holder_qrcode_encolse_female"));
  frame->setFrame(kit::Rect((screen.width - 170) / 2, (screen.height - 64 - 163 - 200) / 2 + 163, 170, 170));
  frame->setBackgroundColor(kit::Color::clear());
  auto qrcode = std::make_unique<kit::ImageView>();
  qrcode->setFrame(kit::Rect(22, 22, 126, 126));
  qrcode->setBackgroundColor(kit::Color::clear());
  qrcodeImageView_ = frame->addSubview(std::move(qrcode));
  const double bottom = content.addSubview(std::move(frame))->frame().maxY();

  auto label = std::make_unique<kit::Label>(kit::Rect(0, bottom + 16, screen.width, f));
  label->setText("我的二维码");
  label->setTextAlignment(kit::TextAlign::kCenter);
  label->setFont(kit::Font::named("STHeitiSC-Light", f));
  label->setTextColor(kit::Color::fromARGB(0xFFA1A1A1));
  content.addSubview(std::move(label));
  loadQrcode();
}

void PXInviteHolderViewController::loadQrcode() {
  const std::optional<std::string> path = qrcodeFilePath();
  if (path) {
    if (kit::Image stored = kit::Image::fromFile(*path)) {
      qrcodeImageView_->setImage(stored);
      return;
    }
  }
  qrcodeImageView_->setImage(kit::Image::named("invite_qrcode_none"));
  if (!path) return;
  request_ = PXGenericRequest::create("guardian/qrcode?rgb=" + qrColour());
  auto weak = weakFactory_.weakPtr();
  request_->onSuccess = [weak](const PXResult& result) {
    PXInviteHolderViewController* self = weak.get();
    if (!self || !result.value().isString()) return;
    if (kit::Image picture = kit::Image::fromFile(result.value().asString())) self->qrcodeImageView_->setImage(picture);
  };
  request_->doDownloadFile(*path);
}

void PXInviteHolderViewController::qrcodeScanButtonClicked() {
  if (kit::NavigationController* navigation = navigationController()) {
    navigation->pushViewController(kit::ViewController::create<PXQrcodeZbarViewController>(), true);
  }
}

void PXInviteHolderViewController::sendQutoButtonClicked() {
  sendMaskAlertView_ = std::make_unique<PXSendCodeMaskAlertView>();
  sendMaskAlertView_->delegate = weakFactory_.weakPtr();
  sendMaskAlertView_->show();
}

void PXInviteHolderViewController::checkQutoButtonClicked() {
  inputMaskAlertView_ = std::make_unique<PXInputCodeMaskView>();
  inputMaskAlertView_->delegate = weakFactory_.weakPtr();
  inputMaskAlertView_->show();
}

void PXInviteHolderViewController::inputMaskAlertViewClickedButtonAtIndex(PXInputCodeMaskView& /*view*/, long index,
                                                                          const std::string& secretCode) {
  if (index == 0) return;
  connect(secretCode);
}

void PXInviteHolderViewController::connect(const std::string& code) {
  // Its own slot: the QR download goes on, and an earlier connection still on its way is not taken back.
  PXRequestKeeper::keep(std::move(connectRequest_));
  connectRequest_ = PXGenericRequest::create(PXRequestPath::fill("guardian/%@/connect", code));
  // The answer is told wherever the person is by then (the toast needs no
  // screen), but only to the person who asked: not after a sign-out, nor to
  // someone who signed in since.
  const PXLiteStorage::Text asker = PXLiteStorage::sharedInstance().user_id();
  const auto tell = [asker](const std::string& text) {
    if (asker && PXLiteStorage::sharedInstance().user_id() == asker) PXFastServiceAlertView::show(text);
  };
  connectRequest_->onSuccess = [tell](const PXResult&) { tell(kConnectedText); };
  connectRequest_->onError = [tell](int, const std::string& message) { tell(message); };
  connectRequest_->doGet();
}

void PXInviteHolderViewController::sendMaskAlertViewClickedButtonAtIndex(PXSendCodeMaskAlertView& /*view*/, long index,
                                                                         const std::string& secretCode) {
  if (index < 1 || index > 3) return;
  std::unique_ptr<PXInputMyNameViewController> name = PXInputMyNameViewController::initWithSecretID(secretCode);
  name->inviteType = static_cast<unsigned>(index);
  name->delegate = weakFactory_.weakPtr();
  if (kit::NavigationController* navigation = navigationController()) navigation->pushViewController(std::move(name), true);
}

void PXInviteHolderViewController::shareFail(PXSNSOpenHandle& /*handle*/, const kit::Value& /*error*/) {
  PXMaskAlertView::showWithTitle("", kShareFailedText, "确定");
}
