#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/home/PXHomeModule.h"

// The home screen, root of the home stack: the seven feature buttons (one
// large, six small) in the order the server names, the profile and message
// buttons on the bar with the unread dot, the newest news item, and the
// violation summary of the first car with a violation binding. Its views are
// laid out in code; the layout's constraints are plain values. Main thread only.
class PXHomeViewController : public PXBaseViewController, public PXRequestDelegate {
 public:
  static constexpr char kLoadingText[] = "数据载入中";
  static constexpr double kDotY = 32;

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

  // Layout elements.
  kit::Button* hotButton() const { return hotButton_; }
  kit::ImageView* hotButtonImage() const { return hotButtonImage_; }
  kit::Label* hotTitleLabel() const { return hotTitleLabel_; }
  kit::Label* hotDescriptionLabel() const { return hotDescriptionLabel_; }
  // Positions 1 to 6 of the small buttons.
  kit::Button* button(int position) const { return buttons_[position - 1]; }
  kit::ImageView* buttonImage(int position) const { return buttonImages_[position - 1]; }
  kit::Label* buttonLabel(int position) const { return buttonLabels_[position - 1]; }
  kit::View* menuListView() const { return menuListView_; }
  double grayLine1Width() const { return grayLine1Width_; }
  double grayLine2Width() const { return grayLine2Width_; }
  // The unread dot on the stack's view; null when it is gone.
  kit::View* menuDotView() const;
  const std::vector<std::string>& buttonOrderArray() const { return buttonOrderArray_; }
  PXGenericRequest* buttonOrderRequest() const { return buttonOrderRequest_.get(); }

 private:
  void buildLayout();
  kit::Button* addFeatureButton(kit::View* parent, const kit::Rect& frame, const PXHomeModule& module,
                                kit::ImageView** image, kit::Label** label);
  double dotX() const;
  void dropMenuDot();
  void handleOrderReply(const kit::Value& data);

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

  kit::View* menuDotView_ = nullptr;
  std::shared_ptr<bool> dotAlive_ = std::make_shared<bool>(false);
  bool hasOrderArray_ = false;
  bool observingLoadNotifications_ = false;
  std::vector<std::string> buttonOrderArray_;
  std::unique_ptr<PXGenericRequest> buttonOrderRequest_;
  kit::OneShotTimer locationTimer_;
  kit::WeakPtrFactory<PXHomeViewController> weakFactory_{this};  // Last member.
};
