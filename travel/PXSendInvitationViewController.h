#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/net/PXGenericRequest.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "travel/PXInvitationViewDelegate.h"
#include "travel/PXInvitationViews.h"
#include "travel/PXRelationViews.h"
#include "travel/PXUserRelation.h"
#include "ui/alerts/PXProgressOverlay.h"
#include "ui/base/PXBaseViewController.h"

// "我的好友": one other user, fetched with the relations, shown on the
// invitation card (not connected) or the relation card (connected). From the
// invitation card the user asks to watch the shown user (isTarget, through
// name entry) or accepts or refuses the shown user's request; from the
// relation card the user opens the shown user's trips. Without a user id the
// screen shows its error view and sends nothing. Main thread only.
class PXSendInvitationViewController : public PXBaseViewController, public PXInvitationViewDelegate {
 public:
  static constexpr char kTitle[] = "我的好友";
  static constexpr char kLoadingText[] = "  加载中  ";
  static constexpr char kErrorTitle[] = "扫描二维码出错了";
  static constexpr char kErrorDetail[] = "请检查网络是否正常或确认该用户是否存在";
  static constexpr char kTrackListScreen[] = "PXTrackListViewController";

  // No id (nullopt) leads straight to the error view.
  explicit PXSendInvitationViewController(std::optional<std::string> userID = std::nullopt);
  ~PXSendInvitationViewController() override;

  bool isTarget() const { return isTarget_; }
  void setIsTarget(bool isTarget) { isTarget_ = isTarget; }
  const std::optional<std::string>& userID() const { return userID_; }

  void getUserInfo();
  void initDetailView();
  void createUserDataErrorView();
  void showProgressHud(const std::string& text);
  void hideProgressHud(double seconds);
  void viewBack();

  // PXInvitationViewDelegate:
  void didClickComfirmButton() override;
  void didClickCancelButton() override;
  void didClickTrackButton() override;

  const std::optional<PXUserRelation>& userRelation() const { return userRelation_; }
  PXInvitationViews* invitationView() const { return invitationView_; }
  PXRelationViews* relationViews() const { return relationViews_; }
  kit::View* userDataErrorView() const { return userDataErrorView_; }
  PXProgressOverlay* progressHud() const { return progressHud_; }
  // An action succeeded and the screen is about to go back.
  bool isGoingBack() const { return backTimer_.isRunning(); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  // Accepting (audit) or refusing (deny) the shown user's request.
  void sendAnswer(bool accept);

  std::optional<std::string> userID_;
  bool isTarget_ = true;
  std::optional<PXUserRelation> userRelation_;
  std::unique_ptr<PXGenericRequest> request_;
  uint64_t answerSerial_ = 0;  // counts the answers given here
  PXProgressOverlay* progressHud_ = nullptr;
  PXInvitationViews* invitationView_ = nullptr;
  PXRelationViews* relationViews_ = nullptr;
  kit::View* userDataErrorView_ = nullptr;
  kit::OneShotTimer backTimer_;
  kit::WeakPtrFactory<PXSendInvitationViewController> weakFactory_{this};  // Last member.
};
