#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model/PXViolationListItem.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "core/net/PXViolationRebinder.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "ui/alerts/PXAlarmEntrance.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/home/PXHomeModule.h"
#include "ui/home/PXHomeTipsAlertView.h"

namespace kit {
class AlertView;
}

// The home screen, root of the home stack: the seven feature buttons (one
// large, six small) in the order the server names, the profile and message
// buttons on the bar with the unread dot, the newest news item, and the
// violation summary of the first car with a violation binding. Its views are
// laid out in code; the layout's constraints are plain values. Main thread only.
class PXHomeViewController : public PXBaseViewController,
                             public PXRequestDelegate,
                             public PXHomeTipsAlertViewDelegate,
                             public PXAlarmEntrance {
 public:
  static constexpr char kLoadingText[] = "数据载入中";
  static constexpr double kDotY = 32;
  static constexpr char kTipsKey[] = "DriveLicenseTips";
  static constexpr char kUnboundText[] = "违章信息已解绑，请重新绑定";

  PXHomeViewController();
  ~PXHomeViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void registerNotifications() override;
  void handleMemoryWarning() override;
  void leftBarButtonItemPressed(kit::Control& sender) override;
  void rightBarButtonItemPressed(kit::Control& sender) override;

  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;

  void initUI();
  void requestButtonOrder();
  void changeButtonOrder();
  void reorderButton(const std::string& name, kit::Button* button, kit::ImageView* imageView,
                     kit::Label* titleLabel);
  void menuListButtonClicked(int tag);
  void kicked2LoginVC();
  void startLocation();
  void showMessageHint();

  // News strip.
  void beginLoadNews() { requestTypeList(); }
  void requestTypeList();
  void requestNewsList(const std::string& areaCode, const std::string& newsType);
  void beginLoadingAnimation();
  void timerFired();
  void newsListButtonClicked();
  void latestNewsButtonClicked();
  // Car panel.
  void requestBindingList();
  void checkViolationButtonClicked();
  void checkBindingCarButtonClicked();
  void carBindButtonClicked();
  // Upgrade prompt ("UPGRADE_NOTIFICATION").
  void upgradeAlertViewWillShow(const kit::Value& userInfo);
  void upgradeAlertViewClickedButtonAtIndex(int index);
  // PXHomeTipsAlertViewDelegate:
  void confirmButtonClicked() override;

  // Layout elements.
  kit::Button* hotButton() const { return hotButton_; }
  kit::ImageView* hotButtonImage() const { return hotButtonImage_; }
  kit::Label* hotTitleLabel() const { return hotTitleLabel_; }
  kit::Label* hotDescriptionLabel() const { return hotDescriptionLabel_; }
  // Positions 1 to 6 of the small buttons.
  kit::Button* button(int position) const { return buttons_[position - 1]; }
  // PXAlarmEntrance: the button that opens 快速报警, wherever the server's order put it.
  bool isAlarmEntrance(const kit::View& view) const override;
  kit::ImageView* buttonImage(int position) const { return buttonImages_[position - 1]; }
  kit::Label* buttonLabel(int position) const { return buttonLabels_[position - 1]; }
  kit::View* menuListView() const { return menuListView_; }
  double grayLine1Width() const { return grayLine1Width_; }
  double grayLine2Width() const { return grayLine2Width_; }
  // The unread dot on the stack's view; null when it is gone.
  kit::View* menuDotView() const;
  const std::vector<std::string>& buttonOrderArray() const { return buttonOrderArray_; }
  PXGenericRequest* buttonOrderRequest() const { return buttonOrderRequest_.get(); }
  kit::Label* latestNewsTitleLabel() const { return latestNewsTitleLabel_; }
  kit::Label* latestNewsDigestLabel() const { return latestNewsDigestLabel_; }
  kit::Button* latestNewsButton() const { return latestNewsButton_; }
  kit::Button* newsListButton() const { return newsListButton_; }
  kit::View* loadingView() const { return loadingView_; }
  kit::Label* loadingLabel() const { return loadingLabel_; }
  bool isLoadingTimerRunning() const { return timer_.isRunning(); }
  const std::string& newsURLString() const { return newsURLString_; }
  bool* refreshNewsFlag() { return &refreshNews_; }
  kit::View* rightRectView() const { return rightRectView_; }
  kit::Label* carNumberLabel() const { return carNumberLabel_; }
  kit::Label* punishCountLabel() const { return punishCountLabel_; }
  kit::Label* punishMoneyLabel() const { return punishMoneyLabel_; }
  kit::Label* punishPointLabel() const { return punishPointLabel_; }
  int vioBindRequestCount() const { return rebinder_.rebindCount(); }
  kit::AlertView* upgradeAlertView() const { return upgradeAlertView_; }
  PXHomeTipsAlertView* tipsAlertView() const { return tipsAlertView_.get(); }
  // The requests in flight, for tests that wait for their answers.
  bool hasPendingRequests() const;

 private:
  void buildLayout();
  kit::Button* addFeatureButton(kit::View* parent, const kit::Rect& frame, const PXHomeModule& module,
                                kit::ImageView** image, kit::Label** label);
  double dotX() const;
  void dropMenuDot();
  void handleOrderReply(const kit::Value& data);
  void buildNewsStrip(double width);
  void buildCarPanel(const kit::Rect& frame);
  void handleTypeList(const kit::Value& data);
  void handleNewsList(const kit::Value& data);
  void handleCarList(const kit::Value& data);
  void handleViolation(const PXViolationListItem& item);
  void requestViolation(const kit::Value& car, int64_t vioID);
  void pushRegistered(const std::string& name, const kit::Value& options = kit::Value());

  kit::View* contentView_ = nullptr;
  kit::Button* hotButton_ = nullptr;
  kit::ImageView* hotButtonImage_ = nullptr;
  kit::Label* hotTitleLabel_ = nullptr;
  kit::Label* hotDescriptionLabel_ = nullptr;
  std::array<kit::Button*, 6> buttons_{};
  std::array<kit::ImageView*, 6> buttonImages_{};
  std::array<kit::Label*, 6> buttonLabels_{};
  kit::View* menuListView_ = nullptr;
  kit::View* grayLine1_ = nullptr;
  kit::View* grayLine2_ = nullptr;
  double grayLine1Width_ = 1;
  double grayLine2Width_ = 1;

  // News strip.
  kit::Label* latestNewsTitleLabel_ = nullptr;
  kit::Label* latestNewsDigestLabel_ = nullptr;
  kit::Button* latestNewsButton_ = nullptr;
  kit::Button* newsListButton_ = nullptr;
  kit::View* loadingView_ = nullptr;
  kit::Label* loadingLabel_ = nullptr;
  std::unique_ptr<PXGenericRequest> typeListRequest_;
  std::unique_ptr<PXGenericRequest> newsListRequest_;
  std::string newsURLString_;
  kit::Value newsDic_;
  bool refreshNews_ = false;
  std::string loadingText_;
  int32_t loadingAnimationState_ = 0;
  kit::RepeatingTimer timer_;

  // Car panel.
  kit::View* rightRectView_ = nullptr;
  kit::Label* carNumberLabel_ = nullptr;
  kit::Label* punishCountLabel_ = nullptr;
  kit::Label* punishMoneyLabel_ = nullptr;
  kit::Label* punishPointLabel_ = nullptr;
  kit::Button* checkViolationButton_ = nullptr;
  kit::Button* checkBindingCarButton_ = nullptr;
  kit::Button* bindCarButton_ = nullptr;
  std::unique_ptr<PXGenericRequest> bindingListRequest_;
  // The first car's summary; binding errors stay silent here.
  PXViolationRebinder rebinder_;
  std::optional<PXViolationListItem> violationListItem_;

  kit::AlertView* upgradeAlertView_ = nullptr;
  kit::Value upgradeAlertViewContext_;
  std::unique_ptr<PXHomeTipsAlertView> tipsAlertView_;

  kit::View* menuDotView_ = nullptr;
  uint64_t unreadCountsAsked_ = 0;  // reads of the unread count started so far
  std::shared_ptr<bool> dotAlive_ = std::make_shared<bool>(false);
  bool hasOrderArray_ = false;
  bool observingLoadNotifications_ = false;
  std::vector<std::string> buttonOrderArray_;
  std::unique_ptr<PXGenericRequest> buttonOrderRequest_;
  kit::OneShotTimer locationTimer_;
  kit::WeakPtrFactory<PXHomeViewController> weakFactory_{this};  // Last member.
};
