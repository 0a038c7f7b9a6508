#include "ui/althome/PXHomeNewViewController.h"

#include "core/PXNotification.h"
#include "core/kit/KFExtension.h"
#include "core/launch/PXFastLaunchService.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/location/PXLocationService.h"
#include "core/messages/PXMessageHandler.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/UserDefaults.h"
#include "kit/base/WorkerQueue.h"
#include "kit/gui/AlertView.h"
#include "kit/gui/Animation.h"
#include "kit/gui/Application.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageLibrary.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/NavigationBar.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/gui/ScrollView.h"
#include "kit/services/LocationManager.h"
#include "core/kit/PXDictionaryText.h"
#include "ui/base/PXViewControllerScreen.h"
#include "ui/home/PXHomeViewController.h"

namespace {

constexpr uint32_t kBackground = 0xFFF8F8F8;
constexpr uint32_t kCaptionColor = 0xFF5C5C5E;
constexpr uint32_t kDotColor = 0xFFFF6521;
constexpr char kIndexKey[] = "animationIndex";
constexpr double kDotShown = 32;
constexpr double kDotAway = -32;

struct PanelEntry {
  int tag;
  int column;
  int row;
  const char* icon;
  const char* text;
};

constexpr PanelEntry kPanel[] = {
    {102, 0, 0, "home_button_icon_id", "身份验证"},       {103, 1, 0, "home_button_icon_vehicle", "违章查询"},
    {104, 2, 0, "home_button_icon_drive_card", "驾照查分"}, {105, 0, 1, "home_button_icon_fraud", "电话防诈骗"},
    {106, 1, 1, "home_button_icon_travel", "安全出行"},     {107, 2, 1, "home_button_icon_police", "快速报警"},
};

const char* screenForTag(int tag) {
  switch (tag) {
    case 101: return "PXMoveCarAndStatusViewController";
    case 102: return "PXIdentityRecogViewController";
    case 103: return "PXVehicleListViewController";
    case 104: return "PXDriveLicenseBaseController";
    case 105: return "PXAntiFraudController";
    case 106: return "PXMoveHomeViewController";
    case 107: return "PXAlarmViewController";
    default: return nullptr;
  }
}

kit::Image picture(const char* name) { return kit::ImageLibrary::shared().named(name); }

// The controller of the registered screen `name`: a placeholder page naming it while its part is not built.
std::unique_ptr<kit::ViewController> screenNamed(const std::string& name, const kit::Value& options = kit::Value()) {
  return PXViewControllerScreen::controllerOf(PXScreenRegistry::sharedInstance().create(name, options));
}

}  // namespace

PXHomeNewViewController::PXHomeNewViewController() = default;

PXHomeNewViewController::~PXHomeNewViewController() {
  if (menuDotView_ && menuDotView_->superview()) menuDotView_->removeFromSuperview();
}

PXHomeNewViewController::Metrics PXHomeNewViewController::metricsFor(kit::Size screen) {
  const double W = screen.width;
  const double H = screen.height;
  Metrics m{};
  double offset = 0;
  m.Y1 = (2 * W / 2.5 - 125) / 3;
  if (H > 568) {
    m.S = 230, m.P = W / 1.25, offset = 10, m.R = W / 2.5;
  } else if (H > 480) {
    m.S = 210, m.P = W / 1.25, offset = 6, m.R = W / 2.5;
  } else {
    m.S = 180, m.P = W / 1.25 - 40, offset = 3, m.R = W / 2.5 - 20, m.Y1 -= 14;
  }
  m.T = offset + (H - 64 - m.P - m.S) / 2;
  m.C = W / 3;
  m.Y2 = m.R - 60 - m.Y1;
  return m;
}

void PXHomeNewViewController::registerNotifications() {
  // Safe: observations end with the screen.
  observe(PXNotification::kUpgradeNotification, [this](const kit::Notification& n) { upgradeAlertViewWillShow(n); });
  observe(PXNotification::kNewMessage, [this](const kit::Notification&) { showMessageHint(); });
}

void PXHomeNewViewController::loadView() {
  PXBaseViewController::loadView();
  setUpNavigationBar("Tollan", BarLeft::kMenu);
  setRightBarImageButton("menu_message");
}

void PXHomeNewViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  const kit::Size screen = kit::Screen::main().bounds().size();
  view()->setBackgroundColor(kit::Color::fromARGB(kBackground));
  auto scroll = std::make_unique<kit::ScrollView>();
  scroll->setFrame({0, 0, screen.width, view()->bounds().height});
  scroll->setBackgroundColor(kit::Color::clear());
  scroll->setAutoresizingMask(kit::kFlexibleHeight);
  scroll->setShowsHorizontalScrollIndicator(false);
  scroll->setShowsVerticalScrollIndicator(false);
  scrollView_ = baseView()->addSubview(std::move(scroll));
  const Metrics m = metricsFor(screen);
  buildHeader(m);
  buildPanel(m);

  if (!menuDotView_) {
    auto dot = std::make_unique<kit::View>(kit::Rect{0, 0, 6, 6});
    dot->setBackgroundColor(kit::Color::fromARGB(kDotColor));
    dot->layer()->setCornerRadius(3);
    dot->setClipsToBounds(true);
    menuDotView_ = dot.get();
    if (kit::NavigationController* navigation = navigationController()) {
      navigation->view()->addSubview(std::move(dot));
    } else {
      view()->addSubview(std::move(dot));
    }
  }
  placeDot(kDotShown);
  menuDotView_->setHidden(PXMessageHandler::sharedInstance().queryUnreadMessageCount() < 1);

  if (PXLiteStorage::sharedInstance().is_user_kicked()) {
    kicked2LoginVC();
  } else if (kit::LocationManager::authorizationStatus() != kit::AuthorizationStatus::kNotDetermined) {
    startLocation();
  } else {
    // Safe: the timer is a member of this screen.
    locationTimer_.start(kit::seconds(1), [this] { startLocation(); });
  }
  // One observation, however often the view loads.
  // Safe: the token is a member of this screen.
  mustLoginObserver_ = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kUserMustLogin, [this](const kit::Notification&) { kicked2LoginVC(); });
}

void PXHomeNewViewController::buildHeader(const Metrics& m) {
  const double W = kit::Screen::main().bounds().width;
  auto header = std::make_unique<kit::Button>(kit::Rect{(W - m.S) / 2, m.T, m.S, m.S});
  header->setBackgroundColor(kit::Color::clear());
  header->setBackgroundImage(picture("home_header_move_car_bg"), kit::ControlState::kNormal);
  header->setBackgroundImage(picture("home_header_move_car_bg"), kit::ControlState::kHighlighted);
  header->setClipsToBounds(true);
  header->setTag(101);
  header->setHidden(true);
  // Safe: the button belongs to this screen's view tree.
  header->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control& sender) { buttonClicked(sender); });
  moveCarButton_ = scrollView_->addSubview(std::move(header));

  auto car = std::make_unique<kit::ImageView>(picture("home_header_move_car"));
  car->setFrame({(m.S - 91) / 2, (m.S - 106) / 2, 93, 68});
  car->setBackgroundColor(kit::Color::clear());
  moveImageView_ = moveCarButton_->addSubview(std::move(car));
  auto label = std::make_unique<kit::Label>(kit::Rect{0, moveImageView_->frame().maxY() + 15, m.S, 23});
  label->setBackgroundColor(kit::Color::clear());
  label->setTextColor(kit::Color::white());
  label->setFont(kit::Font::named("STHeitiSC-Light", 23));
  label->setTextAlignment(kit::TextAlign::kCenter);
  label->setText("便捷挪车");
  moveCarButton_->addSubview(std::move(label));
  auto light = std::make_unique<kit::ImageView>(picture("home_header_light"));
  light->setFrame({m.S, 0, 173, 245});
  light->setBackgroundColor(kit::Color::clear());
  lightImageView_ = moveCarButton_->addSubview(std::move(light));

  auto mask = std::make_unique<kit::ImageView>(picture("home_header_move_car_bg_mask"));
  mask->setFrame(moveCarButton_->frame());
  mask->setBackgroundColor(kit::Color::clear());
  mask->setHidden(true);
  moveMaskImageView_ = scrollView_->addSubview(std::move(mask));
}

void PXHomeNewViewController::buildPanel(const Metrics& m) {
  const kit::Size screen = kit::Screen::main().bounds().size();
  auto panel = std::make_unique<kit::ImageView>();
  panel->setFrame({0, screen.height - 64 - m.P, screen.width, m.P});
  panel->setBackgroundColor(kit::Color::white());
  panel->setUserInteractionEnabled(true);
  kit::ImageView* rawPanel = scrollView_->addSubview(std::move(panel));
  for (const PanelEntry& e : kPanel) {
    auto button = std::make_unique<kit::Button>(kit::Rect{m.C * e.column, m.R * e.row, m.C, m.R});
    button->setBackgroundColor(kit::Color::clear());
    button->setTag(e.tag);
    // Safe: the button belongs to this screen's view tree.
    button->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control& sender) { buttonClicked(sender); });
    auto icon = std::make_unique<kit::ImageView>(picture(e.icon));
    icon->setFrame({(m.C - 45) / 2, e.row == 0 ? m.Y1 : m.Y2, 45, 40});
    icon->setBackgroundColor(kit::Color::clear());
    const double iconBottom = icon->frame().maxY();
    button->addSubview(std::move(icon));
    auto caption = std::make_unique<kit::Label>(kit::Rect{0, iconBottom + 10, m.C, 15});
    caption->setBackgroundColor(kit::Color::clear());
    caption->setTextColor(kit::Color::fromARGB(kCaptionColor));
    caption->setFont(kit::Font::named("STHeitiSC-Light", 15));
    caption->setTextAlignment(kit::TextAlign::kCenter);
    caption->setText(e.text);
    button->addSubview(std::move(caption));
    panelButtons_[static_cast<size_t>(e.tag - 102)] = rawPanel->addSubview(std::move(button));
  }
}

void PXHomeNewViewController::placeDot(double y) {
  if (!menuDotView_) return;
  const double W = kit::Screen::main().bounds().width;
  const double x = kit::Screen::main().scale() == 3 ? W - 20 : W - 15;
  menuDotView_->setFrame({x, y, 6, 6});
  if (kit::View* parent = menuDotView_->superview()) parent->bringSubviewToFront(menuDotView_);
}

void PXHomeNewViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  showClearNavigationBar();
  placeDot(kDotShown);
}

void PXHomeNewViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  placeDot(kDotAway);
}

void PXHomeNewViewController::viewDidAppear(bool animated) {
  PXBaseViewController::viewDidAppear(animated);
  // The tips come back on every appearance until the user confirms them.
  if (!kit::UserDefaults::standard().boolForKey(PXHomeViewController::kTipsKey)) {
    tipsAlertView_ = std::make_unique<PXHomeTipsAlertView>();
    tipsAlertView_->delegate = weakFactory_.weakPtr();
    tipsAlertView_->show();
  }
  if (!isEverShowAnimation_) startEntrance();
}

void PXHomeNewViewController::confirmButtonClicked() {
  kit::UserDefaults::standard().setBool(PXHomeViewController::kTipsKey, true);
}

void PXHomeNewViewController::startEntrance() {
  if (!moveCarButton_) return;
  moveCarButton_->setHidden(false);
  auto group = std::make_unique<kit::AnimationGroup>();
  auto rise = std::make_unique<kit::BasicAnimation>("transform.translation.y");
  rise->fromValue = 50.0;
  rise->toValue = 0.0;
  rise->duration = 0.5;
  rise->timingFunction = kit::TimingFunction::kEaseOut;
  auto fade = std::make_unique<kit::BasicAnimation>("opacity");
  fade->fromValue = 0.2;
  fade->toValue = 1.0;
  fade->duration = 0.5;
  fade->timingFunction = kit::TimingFunction::kEaseOut;
  group->animations.push_back(std::move(rise));
  group->animations.push_back(std::move(fade));
  group->duration = 0.5;
  group->timingFunction = kit::TimingFunction::kEaseInEaseOut;
  group->fillMode = kit::FillMode::kForwards;
  group->repeatCount = 1;
  group->setValue(kIndexKey, 1);
  kit::WeakPtr<PXHomeNewViewController> weak = weakFactory_.weakPtr();
  group->onStop = [weak](kit::Animation&, bool finished) {
    if (finished && weak) weak->carImageShake();
  };
  moveCarButton_->layer()->addAnimation(std::move(group), "");
  isEverShowAnimation_ = true;
}

void PXHomeNewViewController::carImageShake() {
  if (!moveImageView_) return;
  moveMaskImageView_->setHidden(false);
  auto shake = std::make_unique<kit::BasicAnimation>("transform.translation.y");
  shake->fromValue = 0.0;
  shake->toValue = -10.0;
  shake->duration = 0.3;
  shake->autoreverses = true;
  shake->repeatCount = 3;
  shake->timingFunction = kit::TimingFunction::kEaseInEaseOut;
  shake->setValue(kIndexKey, 2);
  kit::WeakPtr<PXHomeNewViewController> weak = weakFactory_.weakPtr();
  shake->onStop = [weak](kit::Animation&, bool finished) {
    if (!finished || !weak || !weak->lightImageView_) return;
    // The light streak sweeps across; the property engine leaves it where it ends.
    kit::ImageView* light = weak->lightImageView_;
    const double x = light->layer()->position().x;
    auto sweep = std::make_unique<kit::BasicAnimation>("position.x");
    sweep->fromValue = x;
    sweep->toValue = x - 400;
    sweep->duration = 0.5;
    sweep->timingFunction = kit::TimingFunction::kEaseIn;
    light->setCenter({x - 400, light->center().y});
    light->layer()->addAnimation(std::move(sweep), "");
  };
  moveImageView_->layer()->addAnimation(std::move(shake), "");
}

void PXHomeNewViewController::buttonClicked(kit::Control& sender) {
  const char* name = screenForTag(sender.tag());
  if (!name) return;
  kit::Value options;
  if (sender.tag() == 107) options = kit::Value({{"isFromHomePage", true}});
  if (kit::NavigationController* navigation = navigationController()) {
    navigation->pushViewController(screenNamed(name, options), true);
  }
}

void PXHomeNewViewController::leftBarButtonItemPressed(kit::Control&) {
  if (menuDotView_) menuDotView_->setHidden(true);
  if (kit::NavigationController* navigation = navigationController()) {
    navigation->pushViewController(screenNamed("PXModifyUserInfoViewController"), true);
  }
}

void PXHomeNewViewController::rightBarButtonItemPressed(kit::Control&) {
  if (kit::NavigationController* navigation = navigationController()) {
    navigation->pushViewController(screenNamed("PXMessageBoxViewController"), true);
  }
}

void PXHomeNewViewController::startLocation() { PXLocationService::sharedInstance().startLocationOnForeground(); }

void PXHomeNewViewController::kicked2LoginVC() {
  placeDot(kDotAway);
  PXFastLaunchService::sharedInstance().initLoginPage();
}

void PXHomeNewViewController::showMessageHint() {
  // The notice's own count is not used: the store decides, read off the main thread.
  PXMessageHandler* store = &PXMessageHandler::sharedInstance();
  auto apply = kit::bindToMainQueue(weakFactory_.weakPtr(), [this](int64_t count) {
    // Safe: bindToMainQueue runs this only while the screen lives.
    if (menuDotView_) menuDotView_->setHidden(count < 1);
  });
  kit::WorkerQueue::post([store, apply] { apply(store->queryUnreadMessageCount()); });
}

void PXHomeNewViewController::upgradeAlertViewWillShow(const kit::Notification& notification) {
  if (upgradeAlertView_) return;
  const kit::Value* version = notification.userInfo.find("version");
  if (!version || version->type() != kit::Value::Type::kDictionary) return;
  const kit::Value* force = notification.userInfo.find("force_upgrade");
  const bool forced = force && force->type() == kit::Value::Type::kBool && force->boolValue();
  std::vector<std::string> others;
  if (!forced) others.push_back("不再提示");
  auto alert = std::make_unique<kit::AlertView>("升级提示", stringValueForKey(*version, "features", ""), "前往更新",
                                                others);
  kit::WeakPtr<PXHomeNewViewController> weak = weakFactory_.weakPtr();
  alert->onClick = [weak](int index) {
    if (weak) weak->alertViewClickedButtonAtIndex(index);
  };
  upgradeAlertViewContext_ = *version;
  upgradeAlertView_ = static_cast<kit::AlertView*>(kit::SystemSheet::show(std::move(alert)));
}

void PXHomeNewViewController::alertViewClickedButtonAtIndex(int index) {
  const kit::Value version = upgradeAlertViewContext_;
  upgradeAlertView_ = nullptr;
  upgradeAlertViewContext_ = kit::Value();
  if (index == 0) {
    const std::string url = stringValueForKey(version, "url", "");
    if (!url.empty()) kit::Application::shared().openURL(url);
  } else if (index == 1) {
    // A notice without a version leaves the one the user chose to skip before.
    if (std::optional<std::string> latest = PXDictionaryText(version, "latest")) {
      PXLiteStorage& settings = PXLiteStorage::sharedInstance();
      settings.setIgnore_upgrade_version(*latest);
      settings.synchronize();
    }
  }
}

void PXHomeNewViewController::handleMemoryWarning() {
  moveImageView_ = moveMaskImageView_ = lightImageView_ = nullptr;
  moveCarButton_ = nullptr;
  panelButtons_.fill(nullptr);
  upgradeAlertView_ = nullptr;
  if (menuDotView_ && menuDotView_->superview()) menuDotView_->removeFromSuperview();
  menuDotView_ = nullptr;
  if (scrollView_ && scrollView_->superview()) scrollView_->removeFromSuperview();
  scrollView_ = nullptr;
  isEverShowAnimation_ = false;
}
