#include "movecar/PXMoveCarAndStatusViewController.h"

#include <utility>
#include <vector>

#include "core/PXBuildConstants.h"
#include "core/PXNotification.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/net/PXRequestKeeper.h"
#include "core/system/PXFastServiceNetWorkState.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/Font.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/base/PXViewControllerScreen.h"

class PXMoveCarAndStatusViewController::Spinner : public kit::ActivityIndicatorView {
 public:
  Spinner() : kit::ActivityIndicatorView(Style::kWhite) {}
  kit::WeakPtr<Spinner> weakPtr() { return weakFactory_.weakPtr(); }

 private:
  kit::WeakPtrFactory<Spinner> weakFactory_{this};  // Last member.
};

namespace {

constexpr uint32_t kBackgroundColor = 0xFFF8F8F8;

PXVehicleShare::Texts shareTexts() {
  return {
      "车子被堵再也不用急了，用Tollan自助挪车",
      "不需要对方号码也可以完成挪车，还可以实时交流哦",
      kPXDownloadURL,
      "base_share_icon",
      PXVehicleShare::appWeiboText(),
      "weibo_share.jpg",
  };
}

std::unique_ptr<PXMaskAlertView> question(const std::string& message, kit::WeakPtr<PXMaskAlertViewDelegate> delegate,
                                          const std::string& cancel, const std::string& other) {
  return std::make_unique<PXMaskAlertView>("", "", message, std::move(delegate), cancel,
                                           std::vector<std::string>{other});
}

}  // namespace

PXMoveCarAndStatusViewController::PXMoveCarAndStatusViewController() : share_(shareTexts()) {}

PXMoveCarAndStatusViewController::PXMoveCarAndStatusViewController(PXPushMessage message)
    : message_(std::move(message)), share_(shareTexts()) {}

PXMoveCarAndStatusViewController::~PXMoveCarAndStatusViewController() {
  if (Spinner* spinner = indicatorView_.get()) spinner->removeFromSuperview();
  // The pages are children and go with this screen; they must not call back into it.
  if (moveCarVC_) moveCarVC_->delegate = {};
  if (statusVC_) {
    statusVC_->delegate = {};
    statusVC_->parentVC = {};
  }
  if (pageViewController_) pageViewController_->clear();
  // The user's answer still reaches the server when they leave at once.
  PXRequestKeeper::keep(std::move(handleRequest_));
}

kit::ActivityIndicatorView* PXMoveCarAndStatusViewController::indicatorView() const { return indicatorView_.get(); }

void PXMoveCarAndStatusViewController::registerNotifications() {
  // A container opened from a push message follows one request and leaves
  // the allowance alone.
  if (message_) return;
  observe(PXNotification::kAddCarSuccess, [this](const kit::Notification&) { addCarSuccess(); });
  observe(PXNotification::kCarVerifyResult, [this](const kit::Notification& n) { refreshVerifyStatus(n.object); });
}

void PXMoveCarAndStatusViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kFormTitle);
  view()->setBackgroundColor(kit::Color::fromARGB(kBackgroundColor));
  // Kept, not destroyed: the base screen still points at it.
  if (baseView() && baseView()->superview()) unusedBaseView_ = baseView()->removeFromSuperview();

  // The view is loaded again after a memory warning unloaded it: the pages
  // and the state carry on.
  const bool reloaded = pageViewController_ != nullptr;
  if (!reloaded) {
    // No data source: the user cannot swipe between the pages.
    pageViewController_ = addChildViewController(kit::ViewController::create<kit::PageViewController>());
  }
  pageViewController_->attachView(view(), 0);
  contentView_ = pageViewController_->view();
  contentView_->setFrame(view()->bounds());
  contentView_->setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleHeight);
  contentView_->setBackgroundColor(kit::Color::clear());
  if (reloaded) {
    kit::ViewController* page = moveCarVC_ ? static_cast<kit::ViewController*>(moveCarVC_) : statusVC_;
    pageViewController_->clear();
    if (page) pageViewController_->setViewController(page, kit::PageDirection::kForward, false);
    return;
  }

  if (message_) {
    auto record = std::make_shared<PXMoveCar>();
    record->last.emplace();
    record->last->sid = message_->sid;
    moveCarDataModel_ = record;
    // A new reply opens the conversation after the first answer.
    showStatusPage(std::move(record), /*showComment=*/message_->msg_type == 2021);
    sendStateRequest();
    return;
  }
  if (kit::NavigationController* navigation = navigationController()) {
    auto spinner = std::make_unique<Spinner>();
    spinner->setFrame({kit::Screen::main().bounds().width - 100, 20, 40, 40});
    indicatorView_ = spinner->weakPtr();
    navigation->view()->addSubview(std::move(spinner))->startAnimating();
  }
  sendStateRequest();
}

void PXMoveCarAndStatusViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  setDefaultNavigationBar();
  if (shouldShowAlertView_) showTimesAlert();
}

void PXMoveCarAndStatusViewController::viewWillDisappear(bool animated) {
  // The base ends the page view the statistics service heard start on appearance.
  PXBaseViewController::viewWillDisappear(animated);
  if (statusVC_) statusVC_->viewWillDisappearFromParent(animated);
}

void PXMoveCarAndStatusViewController::handleMemoryWarning() {
  // The page view stays in the view tree; only the alert is forgotten.
  timesAlertView_ = {};
  shouldShowAlertView_ = false;
}

// MARK: - The state

void PXMoveCarAndStatusViewController::sendStateRequest() {
  request_ = PXGenericRequest::create(kStatePath, std::nullopt, weakFactory_.weakPtr(),
                                      PXRecordClass::of<PXMoveCar>("PXMoveCar"));
  request_->doGet();
}

void PXMoveCarAndStatusViewController::requestOnSuccess(PXGenericRequest& request, const PXResult& result) {
  if (&request != request_.get()) return;
  const PXMoveCar* state = result.recordAs<PXMoveCar>();
  if (!state) {
    // Nothing to choose a page by. A push's status page already follows the
    // message's request and stays; from home it is as good as no answer.
    if (!message_) stateRequestDidFail();
    return;
  }
  moveCarDataModel_ = std::make_shared<PXMoveCar>(*state);
  // The status page already shows the request of the message.
  if (message_) return;
  if (!moveCarDataModel_->last) {
    stopSpinner();
    showFormPage();
    checkAllowance();
    return;
  }
  switch (moveCarDataModel_->last->status.value_or(0)) {
    case 5:
    case 15:
      stopSpinner();
      showFormPage();
      checkAllowance();
      break;
    case 25:
      stopSpinner();
      showFormPage();
      showOutOfTimeQuestion(stateSid());
      break;
    default:
      // The spinner stops when the status page reports its first poll.
      showStatusPage(moveCarDataModel_);
      break;
  }
}

void PXMoveCarAndStatusViewController::requestOnError(PXGenericRequest& request, int /*err_no*/,
                                                      const std::string& /*msg*/) {
  if (&request != request_.get()) return;
  stateRequestDidFail();
}

void PXMoveCarAndStatusViewController::stateRequestDidFail() {
  stopSpinner();
  showFormPage();
}

void PXMoveCarAndStatusViewController::stopSpinner() {
  if (Spinner* spinner = indicatorView_.get()) spinner->stopAnimating();
}

// MARK: - Pages

void PXMoveCarAndStatusViewController::showFormPage() {
  setRightBarShareButton();
  giveupButton_ = nullptr;
  setTitle(kFormTitle);
  auto form = kit::ViewController::create<PXMoveCarViewController>(moveCarDataModel_);
  form->naviController = navigationController();
  form->parentVC = this;
  form->delegate = weakFactory_.weakPtr();
  PXMoveCarViewController* raw = form.get();
  showPage(std::move(form));
  moveCarVC_ = raw;
}

void PXMoveCarAndStatusViewController::showStatusPage(std::shared_ptr<PXMoveCar> record, bool showComment) {
  giveupButton_ = setRightBarTextButton(kGiveupTitle);
  view()->setExclusiveTouch(true);
  view()->setMultipleTouchEnabled(false);
  setTitle(kStatusTitle);
  auto status = kit::ViewController::create<PXMoveCarStatusViewController>(std::move(record));
  status->naviController = navigationController();
  status->delegate = weakFactory_.weakPtr();
  status->parentVC = weakFactory_.weakPtr();
  status->needShowCommentImmediately = showComment;
  PXMoveCarStatusViewController* raw = status.get();
  showPage(std::move(status));
  statusVC_ = raw;
}

void PXMoveCarAndStatusViewController::showPage(std::unique_ptr<kit::ViewController> page) {
  if (moveCarVC_) moveCarVC_->delegate = {};
  if (statusVC_) {
    statusVC_->delegate = {};
    statusVC_->parentVC = {};
  }
  kit::ViewController* oldForm = moveCarVC_;
  kit::ViewController* oldStatus = statusVC_;
  moveCarVC_ = nullptr;
  statusVC_ = nullptr;
  kit::ViewController* raw = addChildViewController(std::move(page));
  pageViewController_->setViewController(raw, kit::PageDirection::kForward, false);
  if (isVisible()) {
    raw->beginAppearanceTransition(true, false);
    raw->endAppearanceTransition();
  }
  retirePage(oldForm);
  retirePage(oldStatus);
}

void PXMoveCarAndStatusViewController::retirePage(kit::ViewController* page) {
  if (!page) return;
  page->beginAppearanceTransition(false, false);
  page->endAppearanceTransition();
  // The page may be the one whose report replaced it: it goes after this event.
  kit::MainQueue::deleteSoon(page->removeFromParentViewController());
}

// MARK: - The page reports

void PXMoveCarAndStatusViewController::didCreateNewMoveCar(std::shared_ptr<PXMoveCar> moveCar) {
  if (!moveCar) return;
  if (moveCarDataModel_) {
    moveCar->times = moveCarDataModel_->times;
    moveCar->attest_status = moveCarDataModel_->attest_status;
    moveCar->tips = moveCarDataModel_->tips;
  } else {
    moveCar->times = PXMoveCar::kUnlimitedTimes;
    moveCar->attest_status = false;
  }
  moveCarDataModel_ = moveCar;
  showStatusPage(std::move(moveCar));
}

void PXMoveCarAndStatusViewController::didGiveupMoveCar() { showFormPage(); }

void PXMoveCarAndStatusViewController::didOutOfTime(const std::string& sid,
                                                    const std::optional<std::string>& message, bool isOutOfTime) {
  needRefresh_ = true;
  showFormPage();
  if (isOutOfTime) {
    showOutOfTimeQuestion(sid);
    return;
  }
  if (PXMaskAlertView* older = outoftimeAlertView_.get()) older->hide();
  outoftimeSid_ = sid;
  outoftimeAlertView_ = PXMaskAlertView::show(std::make_unique<PXMaskAlertView>(
      "", "", message.value_or(""), weakFactory_.weakPtr(), kConfirmTitle));
}

void PXMoveCarAndStatusViewController::didFinishRequestProgress() { stopSpinner(); }

void PXMoveCarAndStatusViewController::setGiveupButtonHidden(bool hidden) {
  if (giveupButton_) giveupButton_->setHidden(hidden);
}

void PXMoveCarAndStatusViewController::showMoveCarCommentWhenNoti() {
  if (statusVC_) statusVC_->showCommentViewWhenNoti();
}

// MARK: - Alerts

void PXMoveCarAndStatusViewController::checkAllowance() {
  if (moveCarDataModel_ && moveCarDataModel_->times == 0 && !moveCarDataModel_->attest_status) showTimesAlert();
}

void PXMoveCarAndStatusViewController::showTimesAlert() {
  if (PXMaskAlertView* older = timesAlertView_.get()) older->hide();
  timesAlertView_ = PXMaskAlertView::show(question(kTimesMessage, weakFactory_.weakPtr(), kCancelTitle, kBindCarTitle));
}

void PXMoveCarAndStatusViewController::showOutOfTimeQuestion(const std::string& sid) {
  if (PXMaskAlertView* older = outoftimeAlertView_.get()) older->hide();
  outoftimeSid_ = sid;
  outoftimeAlertView_ =
      PXMaskAlertView::show(question(kOutOfTimeQuestion, weakFactory_.weakPtr(), kNotMovedTitle, kMovedTitle));
}

void PXMoveCarAndStatusViewController::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) {
  if (&alert == timesAlertView_.get()) {
    if (index == 0) {
      if (kit::NavigationController* navigation = navigationController()) navigation->popViewController(true);
    } else if (index == 1) {
      if (kit::NavigationController* navigation = navigationController()) {
        navigation->pushViewController(
            PXViewControllerScreen::controllerOf(PXScreenRegistry::sharedInstance().create(kCarBindingScreen)), true);
      }
      shouldShowAlertView_ = true;
    }
  } else if (&alert == outoftimeAlertView_.get()) {
    sendFinishRequest(outoftimeSid_, index == 1 ? 1 : 0);
  } else if (&alert == giveupAlertView_.get() && index == 1) {
    if (PXFastServiceNetWorkState::getNetWorkState() == 0) {
      PXFastServiceAlertView::sharedInstance().alertWithNetworkError();
      return;
    }
    sendFinishRequest(shownSid(), 0);
    showFormPage();
  } else if (&alert == viewBackAlertView_.get() && index == 1) {
    if (kit::NavigationController* navigation = navigationController()) navigation->popViewController(true);
  }
}

// MARK: - Completion

std::string PXMoveCarAndStatusViewController::stateSid() const {
  return moveCarDataModel_ && moveCarDataModel_->last ? moveCarDataModel_->last->sid : std::string();
}

std::string PXMoveCarAndStatusViewController::shownSid() const {
  // The state answer may name a later request than the one on screen (a
  // message about an older one): the user gives up what they see.
  if (statusVC_ && statusVC_->moveCarDataModel() && statusVC_->moveCarDataModel()->last) {
    return statusVC_->moveCarDataModel()->last->sid;
  }
  return stateSid();
}

void PXMoveCarAndStatusViewController::sendFinishRequest(const std::string& sid, int succ) {
  handleRequest_ = PXGenericRequest::create(kCompletePath, PXParams{{"sid", sid}, {"succ", succ}});
  // Outlives this screen (see the destructor): the follow-up is this screen's only.
  handleRequest_->onComplete = [weak = weakFactory_.weakPtr()](const PXResult&, int, const std::string&) {
    if (PXMoveCarAndStatusViewController* self = weak.get()) self->finishRequestDidComplete();
  };
  handleRequest_->doPost();
}

void PXMoveCarAndStatusViewController::finishRequestDidComplete() {
  if (needRefresh_) {
    sendStateRequest();
  } else {
    checkAllowance();
  }
}

// MARK: - Bar buttons

void PXMoveCarAndStatusViewController::rightBarButtonItemPressed(kit::Control& /*sender*/) {
  if (title() == kFormTitle) {
    share_.showSharePanel();
    return;
  }
  if (PXMaskAlertView* older = giveupAlertView_.get()) older->hide();
  giveupAlertView_ =
      PXMaskAlertView::show(question(kGiveupQuestion, weakFactory_.weakPtr(), kCancelTitle, kConfirmTitle));
}

void PXMoveCarAndStatusViewController::backBarButtonItemPressed(kit::Control& sender) {
  if (moveCarVC_ && moveCarVC_->checkEditStatus()) {
    if (PXMaskAlertView* older = viewBackAlertView_.get()) older->hide();
    viewBackAlertView_ =
        PXMaskAlertView::show(question(kLeaveQuestion, weakFactory_.weakPtr(), kCancelTitle, kConfirmTitle));
    return;
  }
  PXBaseViewController::backBarButtonItemPressed(sender);
}

// MARK: - Notices

void PXMoveCarAndStatusViewController::addCarSuccess() {
  // The alert comes back on appearance only after the user went to bind a car.
  shouldShowAlertView_ = false;
  timesAlertView_ = {};
}

void PXMoveCarAndStatusViewController::refreshVerifyStatus(const kit::Value& status) {
  if (status.isNumber() && status.intValue() == 1 && moveCarDataModel_) {
    moveCarDataModel_->times = PXMoveCar::kUnlimitedTimes;
  }
}
