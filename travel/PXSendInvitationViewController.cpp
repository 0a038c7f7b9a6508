#include "travel/PXSendInvitationViewController.h"

#include <utility>

#include "core/launch/PXScreenRegistry.h"
#include "core/net/PXOwedRequests.h"
#include "core/net/PXRequestKeeper.h"
#include "kit/gui/NavigationController.h"
#include "travel/PXGuardianRequests.h"
#include "travel/PXInvitationCardParts.h"
#include "travel/PXInputMyNameViewController.h"
#include "ui/base/PXViewControllerScreen.h"

namespace {

std::unique_ptr<kit::Label> centredLine(kit::Rect frame, double size, uint32_t argb, const char* text) {
  auto label = std::make_unique<kit::Label>(frame);
  label->setFont(kit::Font::named("STHeitiSC-Medium", size));
  label->setTextColor(kit::Color::fromARGB(argb));
  label->setTextAlignment(kit::TextAlign::kCenter);
  label->setBackgroundColor(kit::Color::clear());
  label->setText(text);
  return label;
}

}  // namespace

PXSendInvitationViewController::PXSendInvitationViewController(std::optional<std::string> userID)
    : userID_(std::move(userID)) {}

PXSendInvitationViewController::~PXSendInvitationViewController() {
  if (invitationView_) invitationView_->delegate = nullptr;
  if (relationViews_) relationViews_->delegate = nullptr;
  // Requests in flight are not taken back by leaving; their answers reach this screen weakly.
  PXRequestKeeper::keep(std::move(request_));
}

void PXSendInvitationViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  baseView()->setBackgroundColor(kit::Color::white());
  if (userID_) {
    getUserInfo();
  } else {
    createUserDataErrorView();
  }
}

void PXSendInvitationViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  setDefaultNavigationBar();
}

void PXSendInvitationViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  kit::Application::shared().setStatusBarStyle(kit::StatusBarStyle::kLightContent);
}

void PXSendInvitationViewController::getUserInfo() {
  if (!userID_) return;
  showProgressHud(kLoadingText);
  request_ = PXGuardianRequests::fetchUser(*userID_);
  auto weak = weakFactory_.weakPtr();
  request_->onSuccess = [weak](const PXResult& result) {
    PXSendInvitationViewController* self = weak.get();
    if (!self) return;
    self->hideProgressHud(0);
    const auto* record = result.recordAs<PXUserRelation>();
    if (!record) return;  // an empty answer: the screen stays empty
    self->userRelation_ = *record;
    if (record->user_info) {
      self->initDetailView();
    } else {
      self->createUserDataErrorView();
    }
  };
  request_->onError = [weak](int, const std::string&) {
    PXSendInvitationViewController* self = weak.get();
    if (!self) return;
    self->hideProgressHud(0);
    self->createUserDataErrorView();
  };
  request_->doGet();
}

void PXSendInvitationViewController::initDetailView() {
  if (!userRelation_) return;
  const PXRelation relation = userRelation_->relationOrEmpty();
  const int32_t status = isTarget_ ? relation.target_status : relation.observer_status;
  const double width = baseView()->bounds().width;
  if (status == 0 || status == 1) {
    auto card = std::make_unique<PXInvitationViews>(kit::Rect(15, 14, width - 30, PXInvitationViews::kHeight));
    card->delegate = weakFactory_.weakPtr();
    card->setData(*userRelation_, isTarget_);
    invitationView_ = baseView()->addSubview(std::move(card));
  } else if (status == PXRelation::kConnected) {
    auto card = std::make_unique<PXRelationViews>(kit::Rect(15, 14, width - 30, PXRelationViews::kHeight));
    card->delegate = weakFactory_.weakPtr();
    card->setData(*userRelation_, isTarget_);
    relationViews_ = baseView()->addSubview(std::move(card));
  }
}

void PXSendInvitationViewController::createUserDataErrorView() {
  if (userDataErrorView_) return;
  const kit::Rect bounds = baseView()->bounds();
  auto container = std::make_unique<kit::View>(kit::Rect(0, (bounds.height - 140) / 2 - 115, bounds.width, 140));
  container->setBackgroundColor(kit::Color::clear());
  auto picture = PXInvitationCardParts::imageViewWithFrame(kit::Rect((bounds.width - 88) / 2, 0, 88, 78));
  picture->setImage(kit::Image::named("invite_error_no_user"));
  container->addSubview(std::move(picture));
  container->addSubview(centredLine(kit::Rect(0, 106, bounds.width, 17), 16, 0xff5c5c5e, kErrorTitle));
  container->addSubview(centredLine(kit::Rect(0, 132, bounds.width, 14), 13, 0xffa1a1a1, kErrorDetail));
  userDataErrorView_ = baseView()->addSubview(std::move(container));
}

void PXSendInvitationViewController::showProgressHud(const std::string& text) {
  if (!progressHud_) {
    auto hud = std::make_unique<PXProgressOverlay>(*baseView(), 0, 0, 0, 0, std::vector<kit::View*>{});
    progressHud_ = baseView()->addSubview(std::move(hud));
  }
  progressHud_->setLabelText(text);
  baseView()->bringSubviewToFront(progressHud_);
  progressHud_->show(/*animated=*/true);
}

void PXSendInvitationViewController::hideProgressHud(double seconds) {
  if (!progressHud_) return;
  if (seconds <= 0) {
    progressHud_->hide(/*animated=*/false);
  } else {
    progressHud_->hide(/*animated=*/false, seconds);
  }
}

void PXSendInvitationViewController::viewBack() {
  if (kit::NavigationController* navigation = navigationController()) navigation->popViewController(true);
}

void PXSendInvitationViewController::didClickComfirmButton() {
  if (isTarget_) {
    if (!userID_) return;
    std::unique_ptr<PXInputMyNameViewController> name = PXInputMyNameViewController::initWithUserID(*userID_);
    if (kit::NavigationController* navigation = navigationController()) {
      navigation->pushViewController(std::move(name), true);
    }
    return;
  }
  sendAnswer(/*accept=*/true);
}

void PXSendInvitationViewController::didClickCancelButton() {
  if (isTarget_) {
    viewBack();
    return;
  }
  sendAnswer(/*accept=*/false);
}

void PXSendInvitationViewController::sendAnswer(bool accept) {
  if (!userID_) return;
  backTimer_.stop();
  std::unique_ptr<PXGenericRequest> answer =
      accept ? PXGuardianRequests::accept(*userID_) : PXGuardianRequests::refuse(*userID_);
  answer->setMethod(PXGenericRequest::kPost);
  answer->captureIdentity();
  // Only the newest answer counts, from whichever screen it was given: an
  // older one not yet delivered is dropped, and this one waits for an older
  // attempt still on its way, so that the older never lands after it.
  PXOwedRequests& owed = PXOwedRequests::sharedInstance();
  const auto sameInvitation = PXGuardianRequests::sameInvitationAs(*answer);
  owed.dropIf(sameInvitation);
  // The screen hears the first outcome of its newest answer; the answer is
  // owed to the one who asked and goes on being sent, as the person who gave
  // it, while delivery is open, whatever becomes of this screen.
  const uint64_t serial = ++answerSerial_;
  auto reportsTo = [weak = weakFactory_.weakPtr(), serial,
                    told = std::make_shared<bool>(false)]() -> PXSendInvitationViewController* {
    PXSendInvitationViewController* self = weak.get();
    if (!self || self->answerSerial_ != serial || *told) return nullptr;
    *told = true;
    return self;
  };
  PXOwedRequests::Handlers handlers;
  handlers.follows = sameInvitation;
  handlers.onRetrying = [reportsTo](int, const std::string&) {
    if (PXSendInvitationViewController* self = reportsTo()) self->hideProgressHud(0);
  };
  handlers.onEnded = [reportsTo](const PXResult&, int errNo, const std::string&) {
    PXSendInvitationViewController* self = reportsTo();
    if (!self) return;
    if (errNo != 0) {
      self->hideProgressHud(0);
      return;
    }
    self->hideProgressHud(1);
    // Safe: the timer is a member of this screen.
    self->backTimer_.start(kit::seconds(1.1), [self] { self->viewBack(); });
  };
  showProgressHud("");
  // The person waits on its first attempt: it goes at once, whatever else is owed.
  owed.sendNow(std::move(answer), PXGuardianRequests::kAnswerLevel, std::move(handlers));
}

void PXSendInvitationViewController::didClickTrackButton() {
  kit::Value options = kit::Value(kit::Dictionary());
  if (userRelation_ && userRelation_->user_info && !userRelation_->user_info->user_id.empty()) {
    options = kit::Value{{"userId", userRelation_->user_info->user_id}};
  }
  std::unique_ptr<kit::ViewController> list =
      PXViewControllerScreen::controllerOf(PXScreenRegistry::sharedInstance().create(kTrackListScreen, options));
  if (kit::NavigationController* navigation = navigationController()) {
    navigation->pushViewController(std::move(list), true);
  }
}
