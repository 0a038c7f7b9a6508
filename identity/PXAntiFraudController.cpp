#include "identity/PXAntiFraudController.h"

#include "core/PXBuildConstants.h"
#include "identity/PXAntiFraudStyle.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/Keyboard.h"
#include "kit/gui/Screen.h"
#include "kit/gui/TextInput.h"
#include "ui/alerts/PXFastServiceAlertView.h"

using namespace std::chrono_literals;

namespace {

namespace Style = PXAntiFraudStyle;
using Lookup = PXAntiFraudLookup;

bool isVerdict(const std::string& status) {
  return status == Lookup::kStatusSafe || status == Lookup::kStatusFraudOfficial ||
         status == Lookup::kStatusFraudNetwork;
}

}  // namespace

PXAntiFraudController::PXAntiFraudController() : share_(shareTexts()) {
  // Safe: the lookup is a member; its callbacks end with it.
  lookup_.onVerdict = [this](const Lookup::Verdict& verdict) { verdictArrived(verdict); };
  lookup_.onFailure = [this](int code, const std::string& message) { lookupFailed(code, message); };
  lookup_.onMarkAnswered = [this] {
    if (bottomButton_) bottomButton_->setEnabled(true);
  };
  lookup_.onMarkDone = [this](bool reported, const std::string& tip) { markDone(reported, tip); };
}

PXAntiFraudController::~PXAntiFraudController() = default;

PXVehicleShare::Texts PXAntiFraudController::shareTexts() {
  return {
      "Tollan电话防诈骗，任何时候为您护航",
      "中奖，洗黑钱，积分可兑换，动动手指立马分辨",
      kPXDownloadURL,
      "base_share_icon",
      PXVehicleShare::appWeiboText(),
      "weibo_share.jpg",
  };
}

std::string PXAntiFraudController::clearNumberString(const std::string& text) {
  std::string number;
  for (char c : text) {
    if (c != '\0' && std::string_view(kAllowedCharacters).find(c) != std::string_view::npos) number += c;
  }
  return number;
}

void PXAntiFraudController::registerNotifications() {
  // Safe: observations end with the screen.
  observe(kit::Keyboard::kWillShowNotification, [this](const kit::Notification& n) { keyboardWillShow(n); });
  observe(kit::Keyboard::kWillHideNotification, [this](const kit::Notification&) { keyboardWillHide(); });
}

void PXAntiFraudController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  fraudView_ = Style::setUpScreen(*this, "fraudView");
  setRightBarShareButton();
  const kit::Size background = Style::backgroundImageSize();
  backgroundImageWidth_ = background.width;
  backgroundImageHeight_ = background.height;
  buildViews();
  searchFlag_ = false;
  goBackFlag_ = false;
  layoutFraudViews();
}

void PXAntiFraudController::buildViews() {
  kit::View& root = *fraudView_;

  backgroundImage_ = root.addSubview(std::make_unique<kit::ImageView>(kit::Image::named("anti_fraud_bg")));

  mainIcon_ = root.addSubview(std::make_unique<kit::ImageView>(kit::Image::named("anti_fraud_safe")));
  mainIcon_->setName("mainIcon");
  // Safe: the box and the button belong to this screen's view tree.
  searchBox_ = Style::addNumberBox(root, "searchBox", [this] { checkSearchButton(); });
  searchButton_ = Style::addSearchButton(root, *searchBox_, [this] { beginSearch(); });

  animationIcon_ = root.addSubview(std::make_unique<kit::ImageView>(kit::Image::named("anti_fraud_safe")));
  animationIcon_->setName("animationIcon");
  animationIconName_ = "anti_fraud_safe";
  searchingStatusLabel_ = Style::addLabel(root, kit::Font::system(15), Style::kGreyText);
  searchingStatusLabel_->setText(kSearchingText);

  verdict_ = Style::addVerdictViews(root, statusIconName_, liveIconName_);
  topButton_ = Style::addButton(root, kSearchAgainTitle, "invite_btn_green", "invite_btn_green_selected", Style::kResultCaps);
  topButton_->setName("topButton");
  topButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { searchAgain(); });
  bottomButton_ = Style::addButton(root, kReportTitle, "invite_btn_green", "invite_btn_green_selected", Style::kResultCaps);
  bottomButton_->setName("bottomButton");
  bottomButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { markPhoneNumber(); });

  tipLabel_ = Style::addTipLabel(root);
}

void PXAntiFraudController::layoutFraudViews() {
  if (!fraudView_) return;
  const double W = fraudView_->bounds().width;
  const double H = fraudView_->bounds().height;
  const double x = (W - Style::kIconSize) / 2;
  backgroundImage_->setFrame({0, 0, backgroundImageWidth_, backgroundImageHeight_});

  // Number entry: picture, box and button, 217 points from the picture's top.
  mainIcon_->setFrame({x, mainIconMargin_, Style::kIconSize, Style::kIconSize});
  searchBox_->setFrame({30, mainIconMargin_ + 116, W - 60, 44});
  searchButton_->setFrame({30, mainIconMargin_ + 175, W - 60, 40});

  // Searching: the flipping icon around the middle.
  const double iconY = (H - Style::kIconSize) / 2 + animationIconY_;
  animationIcon_->setFrame({x, iconY, Style::kIconSize, Style::kIconSize});
  searchingStatusLabel_->setFrame({0, iconY + Style::kIconSize + 15, W, 20});

  // Verdict.
  verdict_.statusIcon->setFrame({x, 40, Style::kIconSize, Style::kIconSize});
  verdict_.liveIcon->setFrame({x, 40, Style::kIconSize, Style::kIconSize});
  verdict_.phoneNumberLabel->setFrame({20, 148, W - 40, 32});
  verdict_.phoneTypeLabel->setFrame({20, 184, W - 40, 20});
  verdict_.tagLabel->setFrame({(W - tagLabelWidth_) / 2, 214, tagLabelWidth_, Style::kTagHeight});
  topButton_->setFrame({30, 204 + topButtonMargin_, W - 60, 40});
  bottomButton_->setFrame({30, 204 + topButtonMargin_ + 55, W - 60, 40});
  tipLabel_->setFrame({(W - 240) / 2, 92, 240, 44});
}

void PXAntiFraudController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  checkSearchButton();
  if (statusCache_.empty()) setStatus(Lookup::kStatusSearch);
}

void PXAntiFraudController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  stopRotationAnimation();
}

void PXAntiFraudController::touchesBegan(const kit::Touch& /*touch*/) {
  if (searchBox_) searchBox_->resignFirstResponder();
}

void PXAntiFraudController::rightBarButtonItemPressed(kit::Control& /*sender*/) { share_.showSharePanel(); }

void PXAntiFraudController::animate(double duration, const std::function<void()>& changes,
                                    void (PXAntiFraudController::*step)()) {
  std::function<void(bool)> completion;
  if (step) {
    completion = [weak = weakFactory_.weakPtr(), step](bool) {
      if (PXAntiFraudController* self = weak.get()) (self->*step)();
    };
  }
  kit::View::animate(duration, changes, std::move(completion));
}

// Number entry.

void PXAntiFraudController::checkSearchButton() {
  if (searchButton_) searchButton_->setEnabled(!searchBox_->text().empty());
}

void PXAntiFraudController::keyboardWillShow(const kit::Notification& notification) {
  if (!fraudView_) return;
  const double room =
      kit::Screen::main().bounds().height - kit::Keyboard::frameFromUserInfo(notification.userInfo).height;
  if (room >= kEntryRoom) return;
  mainIconMargin_ = kRestMainIconMargin - (kEntryRoom - room);
  animate(Style::kFadeDuration, [this] { layoutFraudViews(); }, nullptr);
}

void PXAntiFraudController::keyboardWillHide() {
  if (searchFlag_) {
    // The lookup's own fade is moving the entry.
    searchFlag_ = false;
    return;
  }
  if (!fraudView_) return;
  mainIconMargin_ = kRestMainIconMargin;
  animate(Style::kFadeDuration, [this] { layoutFraudViews(); }, nullptr);
}

// Lookup start.

void PXAntiFraudController::beginSearch() {
  searchFlag_ = true;
  verdict_.phoneNumberLabel->setText(searchBox_->text());
  fadeoutSearchBox();
  searchBox_->resignFirstResponder();
}

void PXAntiFraudController::fadeoutSearchBox() {
  mainIconMargin_ -= 60;
  animate(
      Style::kFadeDuration,
      [this] {
        mainIcon_->setAlpha(0);
        searchBox_->setAlpha(0);
        searchButton_->setAlpha(0);
        layoutFraudViews();
      },
      &PXAntiFraudController::fadeoutSearchBoxStopped);
}

void PXAntiFraudController::fadeoutSearchBoxStopped() {
  mainIconMargin_ = 80;
  setStatus(Lookup::kStatusSearching);
  startRotationAnimation();
  requestFraudQuery();
}

void PXAntiFraudController::fadeinSearchBox() {
  setStatus(Lookup::kStatusSearch);
  mainIconMargin_ = kRestMainIconMargin;
  animate(
      Style::kFadeDuration,
      [this] {
        mainIcon_->setAlpha(1);
        searchBox_->setAlpha(1);
        searchButton_->setAlpha(1);
        layoutFraudViews();
      },
      nullptr);
}

void PXAntiFraudController::requestFraudQuery() {
  // A report still on its way is for the number before: the button is this
  // lookup's from now on.
  if (bottomButton_) bottomButton_->setEnabled(true);
  lookup_.query(searchBox_->text());
}

// The flip: half-turns of 0.5 s, the picture changed only while the icon is edge-on.

void PXAntiFraudController::startRotationAnimation() {
  animationContinue_ = true;
  animationIcon_->setAlpha(1);
  searchingStatusLabel_->setAlpha(1);
  // A half-turn still running carries the flip on: starting a second chain would double it.
  if (halfTurnRunning_) return;
  animationStateCode_ = 0;
  angle_ = 0.000001;
  Style::setIcon(*animationIcon_, animationIconName_, "anti_fraud_safe");
  continueRotationAnimation();
}

void PXAntiFraudController::continueRotationAnimation() {
  halfTurnRunning_ = true;
  ++halfTurns_;
  const double angle = angle_;
  animate(
      Style::kFadeDuration, [this, angle] { animationIcon_->setTransform(kit::AffineTransform::scale(angle, 1)); },
      &PXAntiFraudController::rotationAnimationStopped);
}

void PXAntiFraudController::rotationAnimationStopped() {
  halfTurnRunning_ = false;
  Style::nextHalfTurn(animationStateCode_, angle_, *animationIcon_, animationIconName_);
  if (animationContinue_) continueRotationAnimation();
}

void PXAntiFraudController::stopRotationAnimation() { animationContinue_ = false; }

// Verdict.

void PXAntiFraudController::verdictArrived(const Lookup::Verdict& verdict) {
  if (verdict.phoneType) verdict_.phoneTypeLabel->setText(*verdict.phoneType);
  if (!verdict.tag.empty()) tagLabelWidth_ = Style::setTagText(*verdict_.tagLabel, verdict.tag);
  statusCache_ = verdict.status;
  kit::MainQueue::postDelayed(100ms, [weak = weakFactory_.weakPtr()] {
    if (PXAntiFraudController* self = weak.get()) self->fadeoutRotation();
  });
}

void PXAntiFraudController::fadeoutRotation() {
  // The icon sinks as it fades.
  animationIconY_ += Style::kSlide;
  animate(
      Style::kFadeDuration,
      [this] {
        animationIcon_->setAlpha(0);
        searchingStatusLabel_->setAlpha(0);
        layoutFraudViews();
      },
      &PXAntiFraudController::fadeoutRotationStopped);
}

void PXAntiFraudController::fadeoutRotationStopped() {
  animationIconY_ -= Style::kSlide;
  stopRotationAnimation();
  setStatus(statusCache_);
  if (goBackFlag_) {
    goBackFlag_ = false;
    fadeinSearchBox();
  } else {
    fadeinResult();
  }
}

void PXAntiFraudController::fadeinResult() {
  layoutFraudViews();
  Style::fadeInResult({verdict_.statusIcon, verdict_.phoneNumberLabel, verdict_.phoneTypeLabel, verdict_.tagLabel, topButton_, bottomButton_});
}

void PXAntiFraudController::searchAgain() { fadeoutResult(); }

void PXAntiFraudController::fadeoutResult() {
  animate(
      Style::kFadeDuration,
      [this] {
        for (kit::View* v : {static_cast<kit::View*>(verdict_.statusIcon), static_cast<kit::View*>(verdict_.liveIcon),
                             static_cast<kit::View*>(verdict_.phoneNumberLabel), static_cast<kit::View*>(verdict_.phoneTypeLabel),
                             static_cast<kit::View*>(verdict_.tagLabel), static_cast<kit::View*>(topButton_),
                             static_cast<kit::View*>(bottomButton_)}) {
          Style::slide(v, Style::kSlide);
          v->setAlpha(0);
        }
      },
      &PXAntiFraudController::fadeoutResultStopped);
}

void PXAntiFraudController::fadeoutResultStopped() {
  searchBox_->setText("");
  checkSearchButton();
  fadeinSearchBox();
}

void PXAntiFraudController::setStatus(const std::string& status) {
  status_ = status;
  if (fraudView_ && (status == Lookup::kStatusSearch || status == Lookup::kStatusSearching || isVerdict(status))) {
    const bool search = status == Lookup::kStatusSearch;
    const bool searching = status == Lookup::kStatusSearching;
    const bool verdict = isVerdict(status);
    const bool official = status == Lookup::kStatusFraudOfficial;
    const bool network = status == Lookup::kStatusFraudNetwork;
    mainIcon_->setHidden(!search);
    searchBox_->setHidden(!search);
    searchButton_->setHidden(!search);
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
    if (verdict) topButtonMargin_ = official || network ? 41 : 10;
    topButton_->setHidden(!verdict);
    bottomButton_->setHidden(!(status == Lookup::kStatusSafe || network));
    layoutFraudViews();
  }
  checkBottomButton();
}

// Report and withdrawal.

void PXAntiFraudController::checkBottomButton() {
  if (bottomButton_) Style::setReportLook(*bottomButton_, /*withdraw=*/lookup_.isMarkedBySelf());
}

void PXAntiFraudController::markPhoneNumber() {
  bottomButton_->setEnabled(false);
  lookup_.mark(searchBox_->text());
}

void PXAntiFraudController::markDone(bool reported, const std::string& tip) {
  checkBottomButton();
  // Safe: the page runs these before it returns (animation changes apply at once).
  Style::markDone({lookup_, *verdict_.statusIcon, *verdict_.liveIcon, liveIconName_, *verdict_.phoneTypeLabel, *verdict_.tagLabel, tagLabelWidth_,
                   topButtonMargin_, [this] { layoutFraudViews(); }, [this] { setStatus(Lookup::kStatusSafe); }},
                  status_, reported);
  showTip(tip);
}

void PXAntiFraudController::showTip(const std::string& text) {
  Style::showTip(*tipLabel_, text, [weak = weakFactory_.weakPtr()]() -> kit::Label* {
    PXAntiFraudController* self = weak.get();
    return self ? self->tipLabel_ : nullptr;
  });
}

// Failures.

void PXAntiFraudController::lookupFailed(int code, const std::string& message) {
  if (Lookup::isNetworkError(code)) {
    showNetworkError();
  } else {
    showServerError(message);
  }
}

void PXAntiFraudController::showNetworkError() {
  stopRotationAnimation();
  baseView()->setHidden(false);
  showDataErrorView();
  if (PXErrorImageView* page = dataErrorView()) page->backgroundImageView()->setHidden(false);
  if (bottomButton_) bottomButton_->setEnabled(true);
}

void PXAntiFraudController::showServerError(const std::string& message) {
  goBackFlag_ = true;
  if (bottomButton_) bottomButton_->setEnabled(true);
  fadeoutRotation();
  if (!message.empty()) PXFastServiceAlertView::show(message);
}

void PXAntiFraudController::retryBtnClicked(void* /*sender*/) {
  animationIcon_->setAlpha(1);
  searchingStatusLabel_->setAlpha(1);
  verdict_.liveIcon->setAlpha(0);
  animationIconY_ = kRestAnimationIconY;
  setStatus(Lookup::kStatusSearching);
  baseView()->setHidden(true);
  startRotationAnimation();
  requestFraudQuery();
}
