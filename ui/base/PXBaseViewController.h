#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "kit/base/NotificationCenter.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/Application.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/NavigationItem.h"
#include "kit/gui/ViewController.h"
#include "ui/alerts/PXProgressOverlay.h"
#include "ui/views/PXErrorImageView.h"

class PXSideMenuController;

// The base of every screen pushed onto a navigation stack: a bar-image view
// under the translucent navigation bar and the content view `baseView` below
// it, one progress overlay, one data-error page with a reload hook, the bar
// button factories and their press hooks, and page-view reports to the
// statistics client on every appearance. Portrait only. Main thread only.
//
// Create screens with kit::ViewController::create<T>() (or push them, which
// finishes their creation), so that registerNotifications() runs once the
// screen is complete.
class PXBaseViewController : public kit::ViewController, public PXErrorImageViewDelegate {
 public:
  static constexpr char kDefaultProgressText[] = "加载中";
  static constexpr char kDataErrorTitle[] = "网络请求失败";
  static constexpr char kDataErrorContent[] = "请检查您的手机网络设置";
  static constexpr char kDataErrorImage[] = "base_errorPage_wifi";

  PXBaseViewController();
  ~PXBaseViewController() override;

  // 64 points from the iOS 7 look on, else 44.
  static double barHeight();

  kit::ImageView* naviImageView() const { return naviImageView_; }
  kit::View* baseView() const { return baseView_; }
  // A screen may supply its own content view before its view loads.
  void setBaseView(std::unique_ptr<kit::View> view);
  // A screen may supply its own bar-image view (which it places itself) before its view loads.
  void setNaviImageView(kit::ImageView* view) { naviImageView_ = view; }

  // Sets the title label's text (when the title view is one) and the title.
  void setTitle(std::string title);

  // Progress overlay.
  void showProgressHud(const std::string* text = nullptr);
  void showProgressHud(const std::string& text) { showProgressHud(&text); }
  // delay > 0: after the delay; 0: at once; < 0: after 0.2 s. Always animated.
  void hideProgressHud(double delay);
  void clearProgressHud();
  // For a screen that hides baseView and lays its content in the view
  // itself: baseView comes back over that content with the overlay, so the
  // overlay is seen and the content takes no touches until the hide, which
  // hides baseView again.
  void showProgressHudOverContent(const std::string& text);
  void hideProgressHudOverContent();
  PXProgressOverlay* progressHuds() const { return progressHuds_; }

  // Data-error page.
  void createDataErrorView();
  PXErrorImageView* getDataErrorView();
  PXErrorImageView* dataErrorView() const { return dataErrorView_; }
  void showDataErrorView();
  void hideDataErrorView();
  void PXErrorImageViewDidSelectBtn(PXErrorImageView& view, void* object) override;

  // Hooks.
  virtual void registerNotifications() {}
  virtual void handleMemoryWarning() {}
  virtual void retryBtnClicked(void* /*sender*/) {}
  virtual void backBarButtonItemPressed(kit::Control& sender);
  virtual void leftBarButtonItemPressed(kit::Control& /*sender*/) {}
  virtual void rightBarButtonItemPressed(kit::Control& /*sender*/) {}

  // Coloured strips (top, bottom, left, right) for each non-zero width, as
  // layers of `view`; each call adds strips.
  static void addBorder(kit::View& view, kit::Color color, float top, float right, float bottom, float left);

  // Navigation bar looks. The appearance operations set every bar's
  // background; the instance operations change this screen.
  static void setDefaultNavigationBarAppearance();
  static void setTranslucentNavigationBarAppearance();
  void setDefaultNavigationBar();
  void setTranslucentNavigationBar();
  static std::string defaultNavigationBarImageName();
  // The home screens' look on appearing: the stack's bar shown, translucent
  // and clear over light status-bar text, so that this screen's own bar
  // image shows; whatever a screen pushed earlier did to the bar is undone.
  void showClearNavigationBar();

  // The bar of a screen in one call: `title` in the white title label and,
  // on the left, the back button (pops), the close button or the menu
  // button (both call leftBarButtonItemPressed).
  enum class BarLeft { kBack, kClose, kMenu };
  static constexpr char kShareImage[] = "setting_share";
  void setUpNavigationBar(std::string title, BarLeft left = BarLeft::kBack);
  // The right-hand bar button; each call replaces the one before, and a tap
  // calls rightBarButtonItemPressed. The text button is white system 14 in
  // 60 x 28, dimmer when pressed or disabled; the answer is the button, whose
  // bar wrapper (the control that takes the taps) is its superview. A picture
  // button shows the same picture when pressed.
  kit::Button* setRightBarTextButton(const std::string& title);
  void setRightBarImageButton(const std::string& imageName);
  void setRightBarShareButton() { setRightBarImageButton(kShareImage); }

  // Bar items; the screen puts them into its navigation item.
  std::unique_ptr<kit::Label> createTitleView();
  std::unique_ptr<kit::BarButtonItem> createBackBarButtonItem();
  std::unique_ptr<kit::BarButtonItem> createBlackBackBarButtonItem();
  std::unique_ptr<kit::BarButtonItem> createBackBarButtonItem(const std::string& normalImage,
                                                              const std::string& pressedImage);
  std::unique_ptr<kit::BarButtonItem> createLeftBlackMenuBarButtonItem();
  std::unique_ptr<kit::BarButtonItem> createLeftMenuTransParentBarButtonItem();
  std::unique_ptr<kit::BarButtonItem> createLeftBarButtonItemWithButton(std::unique_ptr<kit::Button> button);
  std::unique_ptr<kit::BarButtonItem> createRightBarButtonItemWithButton(std::unique_ptr<kit::Button> button);
  static std::unique_ptr<kit::BarButtonItem> createLeftBarButtonItemWithView(std::unique_ptr<kit::View> view);
  static std::unique_ptr<kit::BarButtonItem> createRightBarButtonItemWithView(std::unique_ptr<kit::View> view);
  // Control state -> an image or the name of one.
  using ImageInfos = std::map<unsigned, std::variant<kit::Image, std::string>>;
  static std::unique_ptr<kit::Button> buttonWithImageInfos(const ImageInfos& infos);
  std::unique_ptr<kit::BarButtonItem> createLeftBarButtonItemWithImageInfos(const ImageInfos& infos);
  std::unique_ptr<kit::BarButtonItem> createRightBarButtonItemWithImageInfos(const ImageInfos& infos);
  static kit::Image whiteButtonBackground();
  static kit::Image greenButtonBackground();

  // Portrait only.
  bool shouldAutorotate() const { return false; }
  kit::InterfaceOrientation preferredInterfaceOrientationForPresentation() const {
    return kit::InterfaceOrientation::kPortrait;
  }

  // The side-menu container when it is this screen's parent; a screen inside
  // a navigation stack answers null.
  PXSideMenuController* sideMenuController() const;

  // The page name of statistics: the screen's class name.
  std::string pageName() const { return className(); }

  // Observes `name` for as long as the screen lives.
  void observe(const std::string& name, kit::NotificationCenter::Handler handler);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void didReceiveMemoryWarning() override;

 protected:
  void didCreate() override;

 private:
  enum class BarAction { kBack, kLeft, kRight };
  std::unique_ptr<kit::BarButtonItem> imageBarItem(const std::string& normal, const std::string& pressed,
                                                   BarAction action);
  void connect(kit::Button& button, BarAction action);

  kit::ImageView* naviImageView_ = nullptr;
  kit::View* baseView_ = nullptr;
  // baseView while the screen's view is unloaded (or before it loads).
  std::unique_ptr<kit::View> keptBaseView_;
  PXProgressOverlay* progressHuds_ = nullptr;
  PXErrorImageView* dataErrorView_ = nullptr;
  // The error page until it is first placed in baseView.
  std::unique_ptr<PXErrorImageView> keptDataErrorView_;
  std::vector<kit::ObserverToken> observations_;
  kit::WeakPtrFactory<PXBaseViewController> baseWeakFactory_{this};  // Last member.
};
