#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/messages/PXMessageScreen.h"
#include "core/messages/PXPushMessage.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Button.h"
#include "kit/gui/Controls.h"
#include "kit/gui/PageViewController.h"
#include "movecar/PXMoveCar.h"
#include "movecar/PXMoveCarDelegate.h"
#include "movecar/PXMoveCarStatusContainer.h"
#include "movecar/PXMoveCarStatusViewController.h"
#include "movecar/PXMoveCarViewController.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/alerts/PXMaskAlertViewDelegate.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/share/PXVehicleShare.h"

// The move-car screen. It asks the server for the user's move-car state and
// shows, as the single page of a page view the user cannot swipe, either the
// request form or the status screen of the running request; it switches
// between them when a request is created, given up, finished or runs out of
// time. It owns the navigation bar of both pages (the share button on the
// form, the give-up button on the status page) and the alerts about the free
// allowance, the 30-minute question and leaving an edited form.
//
// Opened from the home screen it observes the car notices; opened from a push
// message about a request it shows that request's status page at once.
// The pages are its children; a page that goes is released after the event
// that replaced it. Main thread only.
class PXMoveCarAndStatusViewController : public PXBaseViewController,
                                         public PXRequestDelegate,
                                         public PXMoveCarDelegate,
                                         public PXMoveCarStatusContainer,
                                         public PXMaskAlertViewDelegate,
                                         public PXMessageScreen {
 public:
  static constexpr char kFormTitle[] = "便捷挪车";
  static constexpr char kStatusTitle[] = "挪车详情";
  static constexpr const char* kStatePath = PXMoveCar::kPath;
  static constexpr const char* kCompletePath = PXMoveCarStatusViewController::kCompletePath;
  static constexpr char kTimesMessage[] = "您的试用机会已用完，请绑定车辆解除限制";
  static constexpr char kBindCarTitle[] = "去绑定车辆";
  static constexpr char kOutOfTimeQuestion[] = "距离上次请求的时间已超过30分钟了，对方挪车了吗？";
  static constexpr char kNotMovedTitle[] = "唉，太糟糕了";
  static constexpr char kMovedTitle[] = "嗯，已经挪了";
  static constexpr char kGiveupQuestion[] = "要取消挪车吗？";
  static constexpr char kGiveupTitle[] = "取消挪车";
  static constexpr char kLeaveQuestion[] = "确定放弃本次挪车吗？";
  static constexpr char kCancelTitle[] = "取消";
  static constexpr char kConfirmTitle[] = "确定";
  static constexpr char kCarBindingScreen[] = "PXCarBindingBaseViewController";

  // From the home screen.
  PXMoveCarAndStatusViewController();
  // From a push message about a request (a status change or a new reply).
  explicit PXMoveCarAndStatusViewController(PXPushMessage message);
  ~PXMoveCarAndStatusViewController() override;

  // State, for tests.
  const std::shared_ptr<PXMoveCar>& moveCarDataModel() const { return moveCarDataModel_; }
  PXMoveCarViewController* moveCarVC() const { return moveCarVC_; }
  PXMoveCarStatusViewController* statusVC() const { return statusVC_; }
  kit::PageViewController* pageViewController() const { return pageViewController_; }
  kit::Button* giveupButton() const { return giveupButton_; }
  kit::ActivityIndicatorView* indicatorView() const;
  kit::WeakPtr<PXMaskAlertView> timesAlertView() const { return timesAlertView_; }
  kit::WeakPtr<PXMaskAlertView> outoftimeAlertView() const { return outoftimeAlertView_; }
  kit::WeakPtr<PXMaskAlertView> giveupAlertView() const { return giveupAlertView_; }
  kit::WeakPtr<PXMaskAlertView> viewBackAlertView() const { return viewBackAlertView_; }
  bool shouldShowAlertView() const { return shouldShowAlertView_; }
  bool needRefresh() const { return needRefresh_; }
  PXGenericRequest* request() const { return request_.get(); }
  PXGenericRequest* handleRequest() const { return handleRequest_.get(); }
  const std::optional<PXPushMessage>& message() const { return message_; }
  PXVehicleShare& share() { return share_; }

  // PXBaseViewController:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void registerNotifications() override;
  void handleMemoryWarning() override;
  void rightBarButtonItemPressed(kit::Control& sender) override;
  void backBarButtonItemPressed(kit::Control& sender) override;
  // PXRequestDelegate: the state request.
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;
  // PXMoveCarDelegate:
  void didCreateNewMoveCar(std::shared_ptr<PXMoveCar> moveCar) override;
  void didGiveupMoveCar() override;
  void didOutOfTime(const std::string& sid, const std::optional<std::string>& message, bool isOutOfTime) override;
  void didFinishRequestProgress() override;
  // PXMoveCarStatusContainer:
  void setGiveupButtonHidden(bool hidden) override;
  // PXMaskAlertViewDelegate:
  void maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) override;
  // PXMessageScreen: a new reply while this screen is on top.
  void showMoveCarCommentWhenNoti() override;
  std::string moveCarSid() const override { return shownSid(); }

 private:
  class Spinner;

  void sendStateRequest();
  void stateRequestDidFail();
  void stopSpinner();

  void showFormPage();
  void showStatusPage(std::shared_ptr<PXMoveCar> record, bool showComment = false);
  // Makes `page` the only page; the old pages lose their delegates and go.
  void showPage(std::unique_ptr<kit::ViewController> page);
  void retirePage(kit::ViewController* page);

  void checkAllowance();
  void showTimesAlert();
  void showOutOfTimeQuestion(const std::string& sid);
  // Tells the server how the request named `sid` ended; the follow-up runs on
  // any answer.
  void sendFinishRequest(const std::string& sid, int succ);
  void finishRequestDidComplete();
  // The request the status page shows, else the state's latest.
  std::string shownSid() const;
  std::string stateSid() const;

  void addCarSuccess();
  void refreshVerifyStatus(const kit::Value& status);

  kit::Button* giveupButton_ = nullptr;
  std::unique_ptr<PXGenericRequest> request_;
  std::shared_ptr<PXMoveCar> moveCarDataModel_;
  PXMoveCarViewController* moveCarVC_ = nullptr;
  PXMoveCarStatusViewController* statusVC_ = nullptr;
  kit::View* contentView_ = nullptr;
  std::unique_ptr<kit::View> unusedBaseView_;
  kit::WeakPtr<PXMaskAlertView> timesAlertView_;
  kit::WeakPtr<PXMaskAlertView> outoftimeAlertView_;
  kit::PageViewController* pageViewController_ = nullptr;
  bool shouldShowAlertView_ = false;
  std::optional<PXPushMessage> message_;
  std::unique_ptr<PXGenericRequest> handleRequest_;
  // The request the shown 30-minute question or notice is about.
  std::string outoftimeSid_;
  // Lives in the navigation controller's view.
  kit::WeakPtr<Spinner> indicatorView_;
  kit::WeakPtr<PXMaskAlertView> giveupAlertView_;
  kit::WeakPtr<PXMaskAlertView> viewBackAlertView_;
  bool needRefresh_ = false;
  PXVehicleShare share_;

  kit::WeakPtrFactory<PXMoveCarAndStatusViewController> weakFactory_{this};  // Last member.
};
