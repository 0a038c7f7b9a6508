#include "identity/PXAntiFraudStatusController.h"

#include <memory>

#include "identity/PXAntiFraudController.h"
#include "identity/PXAntiFraudStyle.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/NavigationController.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/views/PXErrorImageView.h"

using namespace std::chrono_literals;

namespace {

namespace Style = PXAntiFraudStyle;
using Lookup = PXAntiFraudLookup;

constexpr char kServerErrorPicture[] = "base_errorPage_server";

}  // namespace

PXAntiFraudStatusController::PXAntiFraudStatusController() {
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
  const kit::Size background = Style::backgroundImageSize();
  backgroundImageWidth_ = background.width;
  backgroundImageHeight_ = background.height;
  buildViews();
  verdict_.phoneNumberLabel->setText(phoneNumber_);
  goBackFlag_ = false;
  layoutViews();
  // The flip runs from the start until the screen disappears, a verdict or not.
  animationContinue_ = true;
  animationStateCode_ = 0;
  angle_ = 0.000001;
  startRotationAnimation();
}

void PXAntiFraudStatusController::buildViews() {
  resultView_ = Style::setUpScreen(*this, "resultView");
  kit::View& root = *resultView_;

  backgroundImage_ = root.addSubview(std::make_unique<kit::ImageView>(kit::Image::named("anti_fraud_bg")));
  animationIcon_ = root.addSubview(std::make_unique<kit::ImageView>(kit::Image::named("anti_fraud_safe")));
  animationIcon_->setName("animationIcon");
  animationIconName_ = "anti_fraud_safe";
  searchingStatusLabel_ = Style::addLabel(root, kit::Font::system(15), Style::kGreyText);
  searchingStatusLabel_->setText(PXAntiFraudController::kSearchingText);

  verdict_ = Style::addVerdictViews(root, statusIconName_, liveIconName_);
  topButton_ = Style::addButton(root, PXAntiFraudController::kReportTitle, "invite_btn_green",
                                "invite_btn_green_selected", Style::kResultCaps);
  topButton_->setName("topButton");
  // Safe: the buttons belong to this screen's view tree.
  topButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { markPhoneNumber(); });
  bottomButton_ = Style::addButton(root, PXAntiFraudController::kSearchAgainTitle, "invite_btn_green",
                                   "invite_btn_green_selected", Style::kResultCaps);
  bottomButton_->setName("bottomButton");
  bottomButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { searchAgain(); });

  tipLabel_ = Style::addTipLabel(root);
}

void PXAntiFraudStatusController::layoutViews() {
  if (!resultView_) return;
  const double W = resultView_->bounds().width;
  const double H = resultView_->bounds().height;
  const double x = (W - Style::kIconSize) / 2;
  backgroundImage_->setFrame({0, 0, backgroundImageWidth_, backgroundImageHeight_});

  // Searching: the flipping icon around the middle, the text 15 points below it at rest.
  animationIcon_->setFrame({x, (H - Style::kIconSize) / 2 + animationIconY_, Style::kIconSize, Style::kIconSize});
  const double labelTop = (H + Style::kIconSize) / 2 + kRestAnimationIconY + 3 + searchStatusLabelY_;
  searchingStatusLabel_->setFrame({0, labelTop, W, 20});

  // Verdict; the back button sits below the report button, or moves up where it is hidden.
  verdict_.statusIcon->setFrame({x, 40, Style::kIconSize, Style::kIconSize});
  verdict_.liveIcon->setFrame({x, 40, Style::kIconSize, Style::kIconSize});
  verdict_.phoneNumberLabel->setFrame({20, 148, W - 40, 32});
  verdict_.phoneTypeLabel->setFrame({20, 184, W - 40, 20});
  verdict_.tagLabel->setFrame({(W - tagLabelWidth_) / 2, 214, tagLabelWidth_, Style::kTagHeight});
  const double topY = 204 + buttonMargin_;
  topButton_->setFrame({30, topY, W - 60, 40});
  bottomButton_->setFrame({30, topY + 45 + bottomButtonMargin_, W - 60, 40});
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

void PXAntiFraudStatusController::animate(double duration, const std::function<void()>& changes,
                                          void (PXAntiFraudStatusController::*step)()) {
  std::function<void(bool)> completion;
  if (step) {
    completion = [weak = weakFactory_.weakPtr(), step](bool) {
      if (PXAntiFraudStatusController* self = weak.get()) (self->*step)();
    };
  }
  kit::View::animate(duration, changes, std::move(completion));
}

void PXAntiFraudStatusController::requestFraudQuery() { lookup_.query(phoneNumber_); }

// The flip: half-turns of 0.5 s, the picture changed only while the icon is edge-on.

void PXAntiFraudStatusController::startRotationAnimation() {
  ++halfTurns_;
  const double angle = angle_;
  animate(
      Style::kFadeDuration,
      [this, angle] { animationIcon_->setTransform(kit::AffineTransform::scale(angle, 1)); },
      &PXAntiFraudStatusController::rotationAnimationStopped);
}

void PXAntiFraudStatusController::rotationAnimationStopped() {
  Style::nextHalfTurn(animationStateCode_, angle_, *animationIcon_, animationIconName_);
  if (animationContinue_) startRotationAnimation();
}

// Verdict.

void PXAntiFraudStatusController::verdictArrived(const Lookup::Verdict& verdict) {
  if (verdict.phoneType) verdict_.phoneTypeLabel->setText(*verdict.phoneType);
  if (!verdict.tag.empty()) tagLabelWidth_ = Style::setTagText(*verdict_.tagLabel, verdict.tag);
  statusCache_ = verdict.status;
  kit::MainQueue::postDelayed(100ms, [weak = weakFactory_.weakPtr()] {
    if (PXAntiFraudStatusController* self = weak.get()) self->startFadeoutAnimation();
  });
}

void PXAntiFraudStatusController::startFadeoutAnimation() {
  // Both rise together; they stay raised.
  animationIconY_ -= Style::kSlide;
  searchStatusLabelY_ -= Style::kSlide;
  animate(
      Style::kFadeDuration,
      [this] {
        animationIcon_->setAlpha(0);
        searchingStatusLabel_->setAlpha(0);
        layoutViews();
      },
      &PXAntiFraudStatusController::fadeoutAnimationStopped);
}

void PXAntiFraudStatusController::fadeoutAnimationStopped() {
  setStatus(statusCache_);
  startFadeinAnimation();
}

void PXAntiFraudStatusController::startFadeinAnimation() {
  layoutViews();
  Style::fadeInResult({verdict_.statusIcon, verdict_.phoneNumberLabel, verdict_.phoneTypeLabel, verdict_.tagLabel, topButton_, bottomButton_});
}

void PXAntiFraudStatusController::searchAgain() { navigationController()->popViewController(/*animated=*/true); }

void PXAntiFraudStatusController::setStatus(const std::string& status) {
  status_ = status;
  const bool searching = status == Lookup::kStatusSearching;
  const bool safe = status == Lookup::kStatusSafe;
  const bool official = status == Lookup::kStatusFraudOfficial;
  const bool network = status == Lookup::kStatusFraudNetwork;
  if (!resultView_ || !(searching || safe || official || network)) return;
  const bool verdict = !searching;
  animationIcon_->setHidden(!searching);
  searchingStatusLabel_->setHidden(!searching);
  verdict_.statusIcon->setHidden(!verdict);
  Style::setIcon(*verdict_.statusIcon, statusIconName_, Style::verdictPicture(official, network));
  verdict_.phoneNumberLabel->setHidden(!verdict);
  verdict_.phoneTypeLabel->setHidden(!verdict);
  verdict_.tagLabel->setHidden(!official && !network);
  if (official || network) {
    Style::setTagColor(*verdict_.tagLabel, official ? Style::kOfficialColor : Style::kNetworkColor);
  }
  buttonMargin_ = safe ? 10 : 41;
  topButton_->setHidden(!(safe || network));
  bottomButton_->setHidden(!verdict);
  if (verdict) bottomButtonMargin_ = official ? -35 : 10;
  // Only a number this user reported that the network marks shows the withdrawal look at once.
  if (network && lookup_.isMarkedBySelf()) setReportLook(/*withdraw=*/true);
  layoutViews();
}

void PXAntiFraudStatusController::setReportLook(bool withdraw) { Style::setReportLook(*topButton_, withdraw); }

// Report and withdrawal.

void PXAntiFraudStatusController::markPhoneNumber() {
  topButton_->setEnabled(false);
  // Anything but this user's own report ("1") sends a report.
  lookup_.mark(phoneNumber_);
}

void PXAntiFraudStatusController::markDone(bool reported, const std::string& tip) {
  setReportLook(/*withdraw=*/reported);
  // Safe: the page runs these before it returns (animation changes apply at once).
  Style::markDone({lookup_, *verdict_.statusIcon, *verdict_.liveIcon, liveIconName_, *verdict_.phoneTypeLabel, *verdict_.tagLabel, tagLabelWidth_,
                   buttonMargin_, [this] { layoutViews(); }, [this] { setStatus(Lookup::kStatusSafe); }},
                  status_, reported);
  showTip(tip);
}

void PXAntiFraudStatusController::showTip(const std::string& text) {
  Style::showTip(*tipLabel_, text, [weak = weakFactory_.weakPtr()]() -> kit::Label* {
    PXAntiFraudStatusController* self = weak.get();
    return self ? self->tipLabel_ : nullptr;
  });
}

// Failures.

void PXAntiFraudStatusController::lookupFailed(int code, const std::string& message) {
  if (Lookup::isNetworkError(code)) return showDataError();
  if (code == kDataFormatError) {
    goBackFlag_ = true;
    showDataFormaterError();
  } else {
    showServerError();
  }
  // An answer the lookup could not use has no message to show.
  if (!message.empty()) PXFastServiceAlertView::show(message);
}

void PXAntiFraudStatusController::showErrorPage(const char* picture, const std::string& text) {
  baseView()->setHidden(false);
  showDataErrorView();
  PXErrorImageView* page = dataErrorView();
  page->setImage(kit::Image::named(picture));
  page->setContentString(text);
  page->backgroundImageView()->setHidden(false);
  topButton_->setEnabled(true);
}

void PXAntiFraudStatusController::showDataError() {
  showErrorPage(kDataErrorImage, kDataErrorContent);
}

void PXAntiFraudStatusController::showServerError() { showErrorPage(kServerErrorPicture, ""); }

void PXAntiFraudStatusController::showDataFormaterError() {
  showErrorPage(kServerErrorPicture, "");
  kit::Button* reload = dataErrorView()->button();
  reload->setTitle(kContinueTitle, kit::ControlState::kNormal);
  reload->setTitle(kContinueTitle, kit::ControlState::kHighlighted);
  Style::setBackgrounds(*reload, "invite_btn_green", "invite_btn_green_selected", Style::kResultCaps);
  reload->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  reload->setTitleColor(kit::Color::white(), kit::ControlState::kHighlighted);
}

void PXAntiFraudStatusController::retryBtnClicked(void* /*sender*/) {
  if (goBackFlag_) {
    navigationController()->popViewController(/*animated=*/true);
    return;
  }
  animationIcon_->setAlpha(1);
  searchingStatusLabel_->setAlpha(1);
  verdict_.liveIcon->setAlpha(0);
  animationIconY_ = kRestAnimationIconY;
  searchStatusLabelY_ = kRestSearchStatusLabelY;
  setStatus(Lookup::kStatusSearching);
  baseView()->setHidden(true);
  // The flip is still running.
  requestFraudQuery();
}
