#pragma once

#include <array>
#include <memory>

#include "kit/base/NotificationCenter.h"
#include "kit/base/Timer.h"
#include "kit/base/Value.h"
#include "kit/base/WeakPtr.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/home/PXHomeTipsAlertView.h"

namespace kit {
class AlertView;
class Button;
class ImageView;
class ScrollView;
}  // namespace kit

// A second design of the home screen: a large animated move-car header over
// a white panel of six feature buttons, with the home screen's bar buttons,
// unread-message dot, upgrade prompt and reaction to a lost sign-in. It asks
// the server for nothing: the button order is fixed. Main thread only.
class PXHomeNewViewController : public PXBaseViewController, public PXHomeTipsAlertViewDelegate {
 public:
  PXHomeNewViewController();
  ~PXHomeNewViewController() override;

  // Sizes by screen height: header side, panel height, header top, cell height, icon tops.
  struct Metrics {
    double S, P, T, R, C, Y1, Y2;
  };
  static Metrics metricsFor(kit::Size screen);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidAppear(bool animated) override;

  void buttonClicked(kit::Control& sender);
  void leftBarButtonItemPressed(kit::Control& sender) override;
  void rightBarButtonItemPressed(kit::Control& sender) override;
  void startLocation();
  void kicked2LoginVC();
  void upgradeAlertViewWillShow(const kit::Notification& notification);
  void alertViewClickedButtonAtIndex(int index);
  void showMessageHint();
  void carImageShake();

  kit::ScrollView* scrollView() const { return scrollView_; }
  kit::Button* moveCarButton() const { return moveCarButton_; }
  kit::ImageView* moveImageView() const { return moveImageView_; }
  kit::ImageView* lightImageView() const { return lightImageView_; }
  kit::ImageView* moveMaskImageView() const { return moveMaskImageView_; }
  // Tags 102 to 107.
  kit::Button* panelButton(int tag) const { return panelButtons_[static_cast<size_t>(tag - 102)]; }
  kit::View* menuDotView() const { return menuDotView_; }
  kit::AlertView* upgradeAlertView() const { return upgradeAlertView_; }
  bool isEverShowAnimation() const { return isEverShowAnimation_; }

 // PXHomeTipsAlertViewDelegate: the tips are not shown again.
  void confirmButtonClicked() override;
  PXHomeTipsAlertView* tipsAlertView() const { return tipsAlertView_.get(); }

 protected:
  void registerNotifications() override;
  void handleMemoryWarning() override;

 private:
  void placeDot(double y);
  void buildHeader(const Metrics& m);
  void buildPanel(const Metrics& m);
  void startEntrance();

  kit::ScrollView* scrollView_ = nullptr;
  kit::Button* moveCarButton_ = nullptr;
  kit::ImageView* moveImageView_ = nullptr;
  kit::ImageView* lightImageView_ = nullptr;
  kit::ImageView* moveMaskImageView_ = nullptr;
  std::array<kit::Button*, 6> panelButtons_{};
  kit::View* menuDotView_ = nullptr;
  kit::AlertView* upgradeAlertView_ = nullptr;
  kit::Value upgradeAlertViewContext_;
  bool isEverShowAnimation_ = false;
  kit::OneShotTimer locationTimer_;
  kit::ObserverToken mustLoginObserver_;
  std::unique_ptr<PXHomeTipsAlertView> tipsAlertView_;
  kit::WeakPtrFactory<PXHomeNewViewController> weakFactory_{this};
};
