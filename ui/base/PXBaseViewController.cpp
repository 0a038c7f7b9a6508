#include "ui/base/PXBaseViewController.h"

#include "core/system/PXSystemService.h"
#include "kit/gui/Application.h"
#include "kit/gui/Layer.h"
#include "kit/gui/NavigationBar.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/services/StatisticsClient.h"
#include "ui/base/PXNavigationBarButton.h"
#include "ui/base/PXNavigationBarView.h"
#include "ui/sidemenu/PXSideMenuController.h"

namespace {

bool isIOS7() { return PXSystemService::sharedInstance().isGreaterOrEqualThanIOS7(); }

// The bar buttons' picture sits 12 points from the bar's left edge.
constexpr double kBarButtonSize = 40;

kit::Image stretchableBackground(const char* name) {
  return kit::Image::named(name).resizable(kit::EdgeInsets{17, 20, 17, 20});
}

}  // namespace

PXBaseViewController::PXBaseViewController() = default;

PXBaseViewController::~PXBaseViewController() {
  observations_.clear();
  if (progressHuds_) progressHuds_->onWasHidden = nullptr;
}

void PXBaseViewController::didCreate() {
  // Observations start afresh with the screen, before its view exists.
  observations_.clear();
  registerNotifications();
}

void PXBaseViewController::observe(const std::string& name, kit::NotificationCenter::Handler handler) {
  observations_.push_back(kit::NotificationCenter::defaultCenter().addObserver(name, std::move(handler)));
}

double PXBaseViewController::barHeight() { return isIOS7() ? 64 : 44; }

void PXBaseViewController::setBaseView(std::unique_ptr<kit::View> view) {
  if (isViewLoaded() || !view) return;
  baseView_ = view.get();
  keptBaseView_ = std::move(view);
}

void PXBaseViewController::viewDidLoad() {
  kit::ViewController::viewDidLoad();
  const double H = barHeight();
  kit::View* root = view();
  const kit::Rect screen = kit::Screen::main().bounds();
  root->setBackgroundColor(kit::Color::fromWhite(0.5f));
  if (!naviImageView_) {
    auto bar = std::make_unique<kit::ImageView>();
    bar->setFrame({0, 0, screen.width, H});
    bar->setBackgroundColor(kit::Color::clear());
    bar->setName("naviImageView");
    naviImageView_ = root->addSubview(std::move(bar));
  }
  const kit::Rect r = root->bounds();
  if (keptBaseView_) {
    keptBaseView_->setFrame({0, H, r.width, r.height - H});
    keptBaseView_->setClipsToBounds(true);
    keptBaseView_->setBackgroundColor(kit::Color::clear());
    baseView_ = root->addSubview(std::move(keptBaseView_));
  } else {
    auto base = std::make_unique<kit::View>(kit::Rect{0, H, screen.width, r.height - H});
    base->setBackgroundColor(kit::Color::clear());
    base->setName("baseView");
    baseView_ = root->addSubview(std::move(base));
  }
}

void PXBaseViewController::viewWillAppear(bool animated) {
  kit::ViewController::viewWillAppear(animated);
  setDefaultNavigationBar();
  kit::StatisticsClient::sharedInstance().pageviewStartWithName(pageName());
}

void PXBaseViewController::viewWillDisappear(bool animated) {
  kit::ViewController::viewWillDisappear(animated);
  kit::StatisticsClient::sharedInstance().pageviewEndWithName(pageName());
}

void PXBaseViewController::didReceiveMemoryWarning() {
  kit::ViewController::didReceiveMemoryWarning();
  kit::View* root = viewIfLoaded();
  if (!root || root->window()) return;
  if (naviImageView_) {
    if (naviImageView_->superview()) naviImageView_->removeFromSuperview();
    naviImageView_ = nullptr;
  }
  handleMemoryWarning();
  // The content survives: it is placed again under a new bar image on the next load.
  if (baseView_ && baseView_->superview() == root) {
    std::unique_ptr<kit::View> kept = baseView_->removeFromSuperview();
    keptBaseView_ = std::move(kept);
  }
  setView(nullptr);
}

void PXBaseViewController::setTitle(std::string title) {
  if (auto* label = dynamic_cast<kit::Label*>(navigationItem().titleView())) {
    label->setText(title);
    label->sizeToFit();
  }
  kit::ViewController::setTitle(std::move(title));
}

void PXBaseViewController::showProgressHud(const std::string* text) {
  if (!baseView_) view();
  if (!progressHuds_) {
    progressHuds_ = baseView_->addSubview(
        std::make_unique<PXProgressOverlay>(*baseView_, 0, 0, 0, 0, std::vector<kit::View*>{}));
  }
  progressHuds_->setLabelText("  " + (text ? *text : std::string(kDefaultProgressText)) + "  ");
  progressHuds_->show(true);
  baseView_->bringSubviewToFront(progressHuds_);
}

void PXBaseViewController::hideProgressHud(double delay) {
  if (!progressHuds_) return;
  if (delay > 0) {
    progressHuds_->hide(true, delay);
  } else if (delay == 0) {
    progressHuds_->hide(true);
  } else {
    progressHuds_->hide(true, 0.2);
  }
}

void PXBaseViewController::showProgressHudOverContent(const std::string& text) {
  if (!baseView_) view();
  baseView_->setHidden(false);
  if (kit::View* root = baseView_->superview()) root->bringSubviewToFront(baseView_);
  showProgressHud(text);
}

void PXBaseViewController::hideProgressHudOverContent() {
  hideProgressHud(0);
  if (baseView_) baseView_->setHidden(true);
}

void PXBaseViewController::clearProgressHud() {
  if (!progressHuds_) return;
  progressHuds_->onWasHidden = nullptr;
  // Removed now and destroyed after the current task: a hide may be under way.
  kit::MainQueue::deleteSoon(progressHuds_->removeFromSuperview());
  progressHuds_ = nullptr;
}

void PXBaseViewController::createDataErrorView() {
  if (dataErrorView_) return;
  auto page = std::make_unique<PXErrorImageView>(kit::Screen::main().bounds());
  page->setImage(kit::Image::named(kDataErrorImage));
  page->delegate = baseWeakFactory_.weakPtr();
  page->setHidden(true);
  dataErrorView_ = page.get();
  keptDataErrorView_ = std::move(page);
}

PXErrorImageView* PXBaseViewController::getDataErrorView() {
  createDataErrorView();
  return dataErrorView_;
}

void PXBaseViewController::showDataErrorView() {
  if (!isViewLoaded()) return;
  createDataErrorView();
  dataErrorView_->setTitleString(kDataErrorTitle);
  dataErrorView_->setContentString(kDataErrorContent);
  dataErrorView_->setImage(kit::Image::named(kDataErrorImage));
  if (keptDataErrorView_) {
    baseView_->addSubview(std::move(keptDataErrorView_));
  } else if (dataErrorView_->superview() != baseView_) {
    std::unique_ptr<kit::View> page = dataErrorView_->removeFromSuperview();
    baseView_->addSubview(std::move(page));
  }
  baseView_->bringSubviewToFront(dataErrorView_);
  dataErrorView_->setHidden(false);
}

void PXBaseViewController::hideDataErrorView() {
  if (dataErrorView_) dataErrorView_->setHidden(true);
}

void PXBaseViewController::PXErrorImageViewDidSelectBtn(PXErrorImageView& /*view*/, void* object) {
  retryBtnClicked(object);
}

void PXBaseViewController::addBorder(kit::View& view, kit::Color color, float top, float right, float bottom,
                                     float left) {
  const kit::Rect b = view.bounds();
  auto strip = [&](kit::Rect frame) {
    auto layer = std::make_unique<kit::Layer>();
    layer->setFrame(frame);
    layer->setBackgroundColor(color);
    view.layer()->addSublayer(std::move(layer));
  };
  if (top != 0) strip({0, 0, b.width, top});
  if (bottom != 0) strip({0, b.height - bottom, b.width, bottom});
  if (left != 0) strip({0, 0, left, b.height});
  if (right != 0) strip({b.width - right, 0, right, b.height});
}

// Navigation bar looks.

std::string PXBaseViewController::defaultNavigationBarImageName() {
  return isIOS7() ? "px_nav_bar_default_ios7_green" : "px_nav_bar_default_ios6_green";
}

void PXBaseViewController::setDefaultNavigationBarAppearance() {
  if (isIOS7()) {
    kit::NavigationBar::appearanceWhenContainedIn("PXNavigationController").backgroundImage =
        kit::Image::named("px_nav_bar_default_ios7_green");
  } else {
    kit::NavigationBar::appearance().backgroundImage = kit::Image::named("px_nav_bar_default_ios6_green");
  }
}

void PXBaseViewController::setTranslucentNavigationBarAppearance() {
  kit::NavigationBar::appearance().backgroundImage =
      kit::Image::named(isIOS7() ? "px_nav_bar_translucent" : "px_nav_bar_translucent_ios6");
}

void PXBaseViewController::setDefaultNavigationBar() {
  if (naviImageView_) naviImageView_->setImage(kit::Image::named(defaultNavigationBarImageName()));
}

void PXBaseViewController::showClearNavigationBar() {
  if (kit::NavigationController* navigation = navigationController()) {
    kit::NavigationBar* bar = navigation->navigationBar();
    bar->setBackgroundColor(kit::Color::clear());
    kit::Application::shared().setStatusBarStyle(kit::StatusBarStyle::kLightContent);
    navigation->setNavigationBarHidden(false, false);
    bar->setTranslucent(true);
  }
  setDefaultNavigationBar();
}

void PXBaseViewController::setTranslucentNavigationBar() {
  kit::NavigationController* nav = navigationController();
  if (!nav) return;
  kit::Image translucent = kit::Image::named("px_nav_bar_translucent");
  nav->navigationBar()->setBackgroundImage(translucent);
  nav->navigationBar()->setShadowImage(translucent);
}

// Bar items.

std::unique_ptr<kit::Label> PXBaseViewController::createTitleView() {
  auto label = std::make_unique<kit::Label>();
  label->setText(title());
  label->setTextColor(kit::Color::fromARGB(0xFFFFFFFF));
  label->setBackgroundColor(kit::Color::clear());
  label->setFont(kit::Font::system(20));
  label->sizeToFit();
  label->setName("titleView");
  return label;
}

void PXBaseViewController::connect(kit::Button& button, BarAction action) {
  // Safe: the button belongs to this screen's navigation item.
  button.addAction(kit::ControlEvent::kTouchUpInside, [this, action](kit::Control& sender) {
    switch (action) {
      case BarAction::kBack: backBarButtonItemPressed(sender); break;
      case BarAction::kLeft: leftBarButtonItemPressed(sender); break;
      case BarAction::kRight: rightBarButtonItemPressed(sender); break;
    }
  });
}

std::unique_ptr<kit::BarButtonItem> PXBaseViewController::imageBarItem(const std::string& normal,
                                                                       const std::string& pressed,
                                                                       BarAction action) {
  auto button = std::make_unique<kit::Button>(kit::Rect{0, 0, kBarButtonSize, kBarButtonSize});
  if (isIOS7()) button->setImageEdgeInsets({0, 12 - kBarButtonSize, 0, 0});
  button->setImage(kit::Image::named(normal), kit::ControlState::kNormal);
  button->setImage(kit::Image::named(pressed), kit::ControlState::kHighlighted);
  connect(*button, action);
  return std::make_unique<kit::BarButtonItem>(std::move(button));
}

std::unique_ptr<kit::BarButtonItem> PXBaseViewController::createBackBarButtonItem() {
  return imageBarItem("base_navi_back", "base_navi_back", BarAction::kBack);
}

std::unique_ptr<kit::BarButtonItem> PXBaseViewController::createBlackBackBarButtonItem() {
  return imageBarItem("image_titlebar_back_button_black", "image_titlebar_back_button_black", BarAction::kBack);
}

std::unique_ptr<kit::BarButtonItem> PXBaseViewController::createBackBarButtonItem(const std::string& normalImage,
                                                                                  const std::string& pressedImage) {
  return imageBarItem(normalImage, pressedImage, BarAction::kBack);
}

std::unique_ptr<kit::BarButtonItem> PXBaseViewController::createLeftBlackMenuBarButtonItem() {
  return imageBarItem("menu_cancel_back", "menu_cancel_back", BarAction::kLeft);
}

std::unique_ptr<kit::BarButtonItem> PXBaseViewController::createLeftMenuTransParentBarButtonItem() {
  return imageBarItem("menu_list", "menu_list", BarAction::kLeft);
}

std::unique_ptr<kit::BarButtonItem> PXBaseViewController::createLeftBarButtonItemWithButton(
    std::unique_ptr<kit::Button> button) {
  if (!button) return nullptr;
  connect(*button, BarAction::kLeft);
  return std::make_unique<kit::BarButtonItem>(
      PXNavigationBarButton::create(PXNavigationBarButton::Side::kLeft, std::move(button)));
}

std::unique_ptr<kit::BarButtonItem> PXBaseViewController::createRightBarButtonItemWithButton(
    std::unique_ptr<kit::Button> button) {
  if (!button) return nullptr;
  connect(*button, BarAction::kRight);
  return std::make_unique<kit::BarButtonItem>(
      PXNavigationBarButton::create(PXNavigationBarButton::Side::kRight, std::move(button)));
}

std::unique_ptr<kit::BarButtonItem> PXBaseViewController::createLeftBarButtonItemWithView(
    std::unique_ptr<kit::View> view) {
  if (!view) return nullptr;
  return std::make_unique<kit::BarButtonItem>(
      PXNavigationBarView::create(PXNavigationBarView::Side::kLeft, std::move(view)));
}

std::unique_ptr<kit::BarButtonItem> PXBaseViewController::createRightBarButtonItemWithView(
    std::unique_ptr<kit::View> view) {
  if (!view) return nullptr;
  return std::make_unique<kit::BarButtonItem>(
      PXNavigationBarView::create(PXNavigationBarView::Side::kRight, std::move(view)));
}

std::unique_ptr<kit::Button> PXBaseViewController::buttonWithImageInfos(const ImageInfos& infos) {
  if (infos.empty()) return nullptr;
  auto imageOf = [](const std::variant<kit::Image, std::string>& value) {
    if (const kit::Image* image = std::get_if<kit::Image>(&value)) return *image;
    return kit::Image::named(std::get<std::string>(value));
  };
  kit::Size size{kBarButtonSize, kBarButtonSize};
  if (auto normal = infos.find(kit::ControlState::kNormal); normal != infos.end()) {
    if (kit::Image image = imageOf(normal->second)) size = image.size();
  }
  auto button = std::make_unique<kit::Button>(kit::Rect{0, 0, size.width, size.height});
  for (const auto& [state, value] : infos) {
    if (kit::Image image = imageOf(value)) button->setImage(std::move(image), state);
  }
  return button;
}

std::unique_ptr<kit::BarButtonItem> PXBaseViewController::createLeftBarButtonItemWithImageInfos(
    const ImageInfos& infos) {
  return createLeftBarButtonItemWithButton(buttonWithImageInfos(infos));
}

std::unique_ptr<kit::BarButtonItem> PXBaseViewController::createRightBarButtonItemWithImageInfos(
    const ImageInfos& infos) {
  return createRightBarButtonItemWithButton(buttonWithImageInfos(infos));
}

void PXBaseViewController::setUpNavigationBar(std::string title, BarLeft left) {
  setTitle(std::move(title));
  kit::NavigationItem& item = navigationItem();
  item.setTitleView(createTitleView());
  switch (left) {
    case BarLeft::kBack: item.setLeftBarButtonItem(createBackBarButtonItem()); break;
    case BarLeft::kClose: item.setLeftBarButtonItem(createLeftBlackMenuBarButtonItem()); break;
    case BarLeft::kMenu: item.setLeftBarButtonItem(createLeftMenuTransParentBarButtonItem()); break;
  }
}

kit::Button* PXBaseViewController::setRightBarTextButton(const std::string& title) {
  auto button = std::make_unique<kit::Button>(kit::Rect{0, 0, 60, 28});
  button->setTitle(title, kit::ControlState::kNormal);
  button->setTitle(title, kit::ControlState::kHighlighted);
  button->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  button->setTitleColor(kit::Color::fromARGB(0x7FFFFFFF), kit::ControlState::kHighlighted);
  button->setTitleColor(kit::Color::fromARGB(0x88FFFFFF), kit::ControlState::kDisabled);
  button->titleLabel()->setFont(kit::Font::system(14));
  button->setExclusiveTouch(true);
  kit::Button* placed = button.get();
  navigationItem().setRightBarButtonItem(createRightBarButtonItemWithButton(std::move(button)));
  return placed;
}

void PXBaseViewController::setRightBarImageButton(const std::string& imageName) {
  navigationItem().setRightBarButtonItem(createRightBarButtonItemWithImageInfos(
      {{kit::ControlState::kNormal, imageName}, {kit::ControlState::kHighlighted, imageName}}));
}

void PXBaseViewController::backBarButtonItemPressed(kit::Control& /*sender*/) {
  if (kit::NavigationController* nav = navigationController()) nav->popViewController(true);
}

kit::Image PXBaseViewController::whiteButtonBackground() { return stretchableBackground("white_btn_bg"); }

kit::Image PXBaseViewController::greenButtonBackground() { return stretchableBackground("green_btn_bg"); }

PXSideMenuController* PXBaseViewController::sideMenuController() const {
  return dynamic_cast<PXSideMenuController*>(parentViewController());
}
