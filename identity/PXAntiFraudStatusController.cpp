#include "identity/PXAntiFraudStatusController.h"

#include <cmath>

#include "core/kit/PXTextMeasure.h"
#include "identity/PXAntiFraudController.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/views/PXErrorImageView.h"

namespace {

using Lookup = PXAntiFraudLookup;
using namespace std::chrono_literals;

constexpr double kFadeSeconds = 0.5;
constexpr double kSlide = 50;
constexpr double kIconSize = 100;
constexpr double kTagHeight = 22;
constexpr double kTagPadding = 12;
constexpr uint32_t kOfficialColor = 0xFFF26222;
constexpr uint32_t kNetworkColor = 0xFFF29722;
constexpr uint32_t kDarkGrey = 0xFF5C5C5E;
const kit::EdgeInsets kButtonCaps{20, 21.5, 20, 21.5};

kit::Label* addLabel(kit::View& parent, kit::Font font, uint32_t color, const char* name) {
  auto label = std::make_unique<kit::Label>();
  label->setFont(std::move(font));
  label->setTextColor(kit::Color::fromARGB(color));
  label->setTextAlignment(kit::TextAlign::kCenter);
  label->setName(name);
  return parent.addSubview(std::move(label));
}

void setGreen(kit::Button& button, bool green) {
  const char* normal = green ? "invite_btn_green" : "invite_btn_gray";
  const char* pressed = green ? "invite_btn_green_selected" : "invite_btn_gray_selected";
  button.setBackgroundImage(kit::Image::named(normal).resizable(kButtonCaps), kit::ControlState::kNormal);
  button.setBackgroundImage(kit::Image::named(pressed).resizable(kButtonCaps), kit::ControlState::kHighlighted);
  button.setTitleColor(green ? kit::Color::white() : kit::Color::fromARGB(kDarkGrey), kit::ControlState::kNormal);
}

kit::Button* addButton(kit::View& parent, const char* title, const char* name) {
  auto button = std::make_unique<kit::Button>();
  setGreen(*button, true);
  button->setTitle(title, kit::ControlState::kNormal);
  button->titleLabel()->setFont(kit::Font::system(16));
  button->setName(name);
  return parent.addSubview(std::move(button));
}

bool isVerdict(const std::string& status) {
  return status == Lookup::kStatusSafe || status == Lookup::kStatusFraudOfficial || status == Lookup::kStatusFraudNetwork;
}

}  // namespace

PXAntiFraudStatusController::PXAntiFraudStatusController(std::string phoneNumber)
    : phoneNumber_(std::move(phoneNumber)) {
  // Safe: the lookup is a member; its callbacks end with it.
  lookup_.onVerdict = [this](const Lookup::Verdict& verdict) { verdictArrived(verdict); };
  lookup_.onFailure = [this](int code, const std::string& message) { lookupFailed(code, message); };
  lookup_.onMarkAnswered = [this] {
    if (topButton_) topButton_->setEnabled(true);
  };
  lookup_.onMarkDone = [this](bool reported, const std::string& tip) { markDone(reported, tip); };
}

PXAntiFraudStatusController::~PXAntiFraudStatusController() = default;

void PXAntiFraudStatusController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setTitle(PXAntiFraudController::kTitle);
  navigationItem().setTitleView(createTitleView());
  navigationItem().setLeftBarButtonItem(createBackBarButtonItem());
  view()->setBackgroundColor(kit::Color::white());
  view()->setClipsToBounds(true);
  baseView()->setHidden(true);
  buildViews();
  phoneNumberLabel_->setText(phoneNumber_);
  goBackFlag_ = false;
  // The flip starts at once and runs until the screen goes.
  animationContinue_ = true;
  animationStateCode_ = 0;
  angle_ = 0.000001;
  startRotationAnimation();
}

void PXAntiFraudStatusController::buildViews() {
  auto content = std::make_unique<kit::View>(baseView()->frame());
  content->setBackgroundColor(kit::Color::white());
  content->setClipsToBounds(true);
  content->setName("fraudView");
  fraudView_ = view()->insertSubviewBelow(std::move(content), baseView());
  kit::View& root = *fraudView_;
  backgroundImage_ = root.addSubview(std::make_unique<kit::ImageView>(kit::Image::named("anti_fraud_bg")));
  animationIcon_ = root.addSubview(std::make_unique<kit::ImageView>(kit::Image::named("anti_fraud_safe")));
  animationIcon_->setName("animationIcon");
  searchingStatusLabel_ = addLabel(root, kit::Font::system(15), 0xFF8E8E8E, "searchingStatusLabel");
  searchingStatusLabel_->setText(PXAntiFraudController::kSearchingText);
  statusIcon_ = root.addSubview(std::make_unique<kit::ImageView>(kit::Image::named("anti_fraud_safe")));
  statusIcon_->setName("statusIcon");
  liveIcon_ = root.addSubview(std::make_unique<kit::ImageView>(kit::Image::named("anti_fraud_warn")));
  liveIcon_->setAlpha(0);
  phoneNumberLabel_ = addLabel(root, kit::Font::boldSystem(24), 0xFF333333, "phoneNumberLabel");
  phoneTypeLabel_ = addLabel(root, kit::Font::system(15), 0xFF8E8E8E, "phoneTypeLabel");
  tagLabel_ = addLabel(root, kit::Font::system(13), kNetworkColor, "tagLabel");
  tagLabel_->layer()->setBorderWidth(1);
  tagLabel_->layer()->setCornerRadius(3);
  topButton_ = addButton(root, PXAntiFraudController::kReportTitle, "topButton");
  // Safe: the buttons belong to this screen's view tree.
  topButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { markPhoneNumber(); });
  bottomButton_ = addButton(root, kBackTitle, "bottomButton");
  bottomButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { searchAgain(); });
  tipLabel_ = addLabel(root, kit::Font::system(14), 0xFFFFFFFF, "tipLabel");
  tipLabel_->setNumberOfLines(2);
  tipLabel_->layer()->setCornerRadius(5);
  tipLabel_->layer()->setMasksToBounds(true);
  tipLabel_->setAlpha(0);
  tipLabel_->setUserInteractionEnabled(false);
}

void PXAntiFraudStatusController::layoutViews() {
  if (!fraudView_) return;
  const double W = fraudView_->bounds().width;
  const double H = fraudView_->bounds().height;
  const double x = (W - kIconSize) / 2;
  backgroundImage_->setFrame({0, 0, W, W * 338 / 375});
  const double iconY = (H - kIconSize) / 2 + animationIconY_;
  animationIcon_->setFrame({x, iconY, kIconSize, kIconSize});
  searchingStatusLabel_->setFrame({0, iconY + kIconSize + searchStatusLabelY_, W, 20});
  statusIcon_->setFrame({x, 40, kIconSize, kIconSize});
  liveIcon_->setFrame({x, 40, kIconSize, kIconSize});
  phoneNumberLabel_->setFrame({20, 148, W - 40, 32});
  phoneTypeLabel_->setFrame({20, 184, W - 40, 20});
  tagLabel_->setFrame({(W - tagLabelWidth_) / 2, 214, tagLabelWidth_, kTagHeight});
  topButton_->setFrame({30, 204 + buttonMargin_, W - 60, 40});
  const double bottomTop = topButton_->frame().maxY() + bottomButtonMargin_;
  bottomButton_->setFrame({30, bottomTop + (bottomButtonMargin_ < 0 ? 0 : 5), W - 60, 40});
  tipLabel_->setFrame({(W - 240) / 2, 92, 240, 44});
}

void PXAntiFraudStatusController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  if (statusCache_.empty()) setStatus(Lookup::kStatusSearching);
}

void PXAntiFraudStatusController::viewDidAppear(bool animated) {
  PXBaseViewController::viewDidAppear(animated);
  if (statusCache_.empty()) requestFraudQuery();
}

void PXAntiFraudStatusController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  animationContinue_ = false;
}

void PXAntiFraudStatusController::requestFraudQuery() { lookup_.query(phoneNumber_); }

// MARK: - The flip

void PXAntiFraudStatusController::startRotationAnimation() {
  const double angle = angle_;
  auto weak = weakFactory_.weakPtr();
  kit::View::animate(
      kFadeSeconds, [this, angle] { animationIcon_->setTransform(kit::AffineTransform::scale(angle, 1)); },
      [weak](bool) {
        if (PXAntiFraudStatusController* self = weak.get()) self->rotationAnimationStopped();
      });
}

void PXAntiFraudStatusController::rotationAnimationStopped() {
  switch (animationStateCode_) {
    case 0:
      animationStateCode_ = 1;
      angle_ = -1;
      animationIcon_->setImage(kit::Image::named("anti_fraud_warn"));
      break;
    case 1:
      animationStateCode_ = 2;
      angle_ = 0.000001;
      break;
    case 2:
      animationStateCode_ = 3;
      angle_ = 1;
      animationIcon_->setImage(kit::Image::named("anti_fraud_safe"));
      break;
    default:
      animationStateCode_ = 0;
      angle_ = 0.000001;
      break;
  }
  if (animationContinue_) startRotationAnimation();
}

// MARK: - Verdict

void PXAntiFraudStatusController::verdictArrived(const Lookup::Verdict& verdict) {
  if (verdict.phoneType) phoneTypeLabel_->setText(*verdict.phoneType);
  if (!verdict.tag.empty()) setTagText(verdict.tag);
  statusCache_ = verdict.status;
  // Safe: the timer is a member and stops with the screen.
  fadeDelay_.start(100ms, [this] { startFadeoutAnimation(); });
}

void PXAntiFraudStatusController::startFadeoutAnimation() {
  // Raised for the fade; they are not lowered back.
  animationIconY_ -= kSlide;
  searchStatusLabelY_ -= kSlide;
  auto weak = weakFactory_.weakPtr();
  kit::View::animate(
      kFadeSeconds,
      [this] {
        animationIcon_->setAlpha(0);
        searchingStatusLabel_->setAlpha(0);
        layoutViews();
      },
      [weak](bool) {
        if (PXAntiFraudStatusController* self = weak.get()) self->fadeoutAnimationStopped();
      });
}

void PXAntiFraudStatusController::fadeoutAnimationStopped() {
  setStatus(statusCache_);
  startFadeinAnimation();
}

void PXAntiFraudStatusController::startFadeinAnimation() {
  kit::View* views[] = {statusIcon_, phoneNumberLabel_, phoneTypeLabel_, tagLabel_, topButton_, bottomButton_};
  for (kit::View* v : views) v->setAlpha(0);
  kit::View::animate(kFadeSeconds, [&views] {
    for (kit::View* v : views) v->setAlpha(1);
  });
}

void PXAntiFraudStatusController::setStatus(const std::string& status) {
  if (status != Lookup::kStatusSearching && !isVerdict(status)) return;
  status_ = status;
  if (!fraudView_) return;
  const bool searching = status == Lookup::kStatusSearching;
  const bool safe = status == Lookup::kStatusSafe;
  const bool official = status == Lookup::kStatusFraudOfficial;
  const bool network = status == Lookup::kStatusFraudNetwork;
  animationIcon_->setHidden(!searching);
  searchingStatusLabel_->setHidden(!searching);
  statusIcon_->setHidden(searching);
  statusIcon_->setImage(
      kit::Image::named(official ? "anti_fraud_official" : network ? "anti_fraud_warn" : "anti_fraud_safe"));
  phoneNumberLabel_->setHidden(searching);
  phoneTypeLabel_->setHidden(searching);
  tagLabel_->setHidden(!official && !network);
  if (official || network) {
    const kit::Color color = kit::Color::fromARGB(official ? kOfficialColor : kNetworkColor);
    tagLabel_->setTextColor(color);
    tagLabel_->layer()->setBorderColor(color);
  }
  buttonMargin_ = safe ? 10 : 41;
  topButton_->setHidden(!(safe || network));
  bottomButton_->setHidden(searching);
  if (!searching) bottomButtonMargin_ = official ? -35 : 10;
  checkReportButton();
  layoutViews();
}

void PXAntiFraudStatusController::setTagText(const std::string& text) {
  tagLabel_->setText(text);
  tagLabelWidth_ = std::ceil(sizeWithFontAlt(text, tagLabel_->font(), {0, 0}).width) + 2 * kTagPadding;
}

// MARK: - Report and withdrawal

void PXAntiFraudStatusController::checkReportButton() {
  if (!topButton_) return;
  // Grey only where a withdrawal is offered on a reported number.
  const bool withdraw = status_ == Lookup::kStatusFraudNetwork && lookup_.isMarkedBySelf();
  setGreen(*topButton_, !withdraw);
  topButton_->setTitle(withdraw ? PXAntiFraudController::kWithdrawTitle : PXAntiFraudController::kReportTitle,
                       kit::ControlState::kNormal);
}

void PXAntiFraudStatusController::markPhoneNumber() {
  topButton_->setEnabled(false);
  // Anything but "1" reports: only the user's own report can be withdrawn.
  lookup_.mark(phoneNumber_);
}

void PXAntiFraudStatusController::markDone(bool reported, const std::string& tip) {
  if (status_ == Lookup::kStatusSafe) {
    buttonMargin_ = reported ? 41 : 10;
    liveIcon_->setImage(kit::Image::named("anti_fraud_warn"));
    liveIcon_->setAlpha(reported ? 1 : 0);
    statusIcon_->setAlpha(reported ? 0 : 1);
    phoneTypeLabel_->setText(reported ? Lookup::kReportedType : Lookup::kSafeType);
    if (reported) {
      setTagText(Lookup::networkTag("1"));
      tagLabel_->setTextColor(kit::Color::fromARGB(kNetworkColor));
      tagLabel_->layer()->setBorderColor(kit::Color::fromARGB(kNetworkColor));
    }
    tagLabel_->setHidden(!reported);
  } else {
    const int count = lookup_.changeMarkCount(reported ? 1 : -1);
    setTagText(Lookup::networkTag(lookup_.markCount()));
    if (!reported && count == 0) {
      setStatus(Lookup::kStatusSafe);
      phoneTypeLabel_->setText(Lookup::kSafeType);
      buttonMargin_ = 10;
    }
  }
  checkReportButton();
  layoutViews();
  tipLabel_->setBackgroundColor(kit::Color::fromARGB(0x8F000000));
  tipLabel_->setText(tip);
  tipLabel_->setAlpha(1);
  // Safe: the timer is a member and stops with the screen.
  tipTimer_.start(1s, [this] { kit::View::animate(kFadeSeconds, [this] { tipLabel_->setAlpha(0); }); });
}

// MARK: - Failures

void PXAntiFraudStatusController::lookupFailed(int code, const std::string& message) {
  if (topButton_) topButton_->setEnabled(true);
  if (code == 6064) {
    goBackFlag_ = true;
    showErrorPage("base_errorPage_server", "");
    if (PXErrorImageView* page = dataErrorView()) {
      kit::Button* reload = page->button();
      reload->setTitle(kContinueTitle, kit::ControlState::kNormal);
      reload->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
      reload->setTitleColor(kit::Color::white(), kit::ControlState::kHighlighted);
      reload->setBackgroundImage(kit::Image::named("invite_btn_green").resizable(kButtonCaps),
                                 kit::ControlState::kNormal);
      reload->setBackgroundImage(kit::Image::named("invite_btn_green_selected").resizable(kButtonCaps),
                                 kit::ControlState::kHighlighted);
    }
    PXFastServiceAlertView::show(message);
  } else if (Lookup::isNetworkError(code)) {
    showErrorPage(kDataErrorImage, kDataErrorContent);
  } else {
    showErrorPage("base_errorPage_server", "");
    // An answer the lookup cannot go on from comes without a message: nothing to toast.
    if (!message.empty()) PXFastServiceAlertView::show(message);
  }
}

void PXAntiFraudStatusController::showErrorPage(const char* picture, const std::string& text) {
  baseView()->setHidden(false);
  showDataErrorView();
  if (PXErrorImageView* page = dataErrorView()) {
    page->setImage(kit::Image::named(picture));
    page->setContentString(text);
    page->backgroundImageView()->setHidden(false);
  }
}

void PXAntiFraudStatusController::retryBtnClicked(void* /*sender*/) {
  if (goBackFlag_) {
    if (kit::NavigationController* navigation = navigationController()) navigation->popViewController(true);
    return;
  }
  animationIcon_->setAlpha(1);
  searchingStatusLabel_->setAlpha(1);
  liveIcon_->setAlpha(0);
  animationIconY_ = kRestAnimationIconY;
  searchStatusLabelY_ = kRestSearchStatusLabelY;
  setStatus(Lookup::kStatusSearching);
  baseView()->setHidden(true);
  requestFraudQuery();
}

void PXAntiFraudStatusController::searchAgain() {
  if (kit::NavigationController* navigation = navigationController()) navigation->popViewController(true);
}
