#include "ui/home/PXHomeViewController.h"

#include "core/PXNotification.h"
#include "core/launch/PXFastLaunchService.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/location/PXLocationService.h"
#include "core/messages/PXMessageHandler.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/WorkerQueue.h"
#include "kit/gui/Screen.h"
#include "kit/services/LocationService.h"
#include "ui/base/PXDictionaryText.h"
#include "ui/base/PXNavigationController.h"
#include "ui/base/PXViewControllerScreen.h"
#include "ui/home/PXHomeNotifications.h"

using namespace std::chrono_literals;

namespace {

constexpr uint32_t kBorderColor = 0xFFD4D4D4;
constexpr uint32_t kTextColor = 0xFF5C5C5E;
constexpr uint32_t kDimTextColor = 0xFFA1A1A1;
constexpr uint32_t kDotColor = 0xFFFF6521;
constexpr double kMargin = 10;
constexpr double kNewsTop = 74;
constexpr double kNewsHeight = 60;
constexpr double kPanelTop = 144;
constexpr double kPanelHeight = 150;
constexpr double kMenuTop = 304;
constexpr double kMenuRowHeight = 100;
constexpr double kIconSize = 50;

std::unique_ptr<kit::Label> makeLabel(const kit::Rect& frame, double size, uint32_t color,
                                      kit::TextAlign alignment = kit::TextAlign::kCenter) {
  auto label = std::make_unique<kit::Label>(frame);
  label->setFont(kit::Font::system(size));
  label->setTextColor(kit::Color::fromARGB(color));
  label->setTextAlignment(alignment);
  label->setUserInteractionEnabled(false);
  return label;
}

void setBorder(kit::View* view) {
  view->layer()->setBorderColor(kit::Color::fromARGB(kBorderColor));
  view->layer()->setBorderWidth(0.5);
}

// The unread dot. It lives on the navigation stack's view, which may go
// before or after the home screen; the flag tells the screen whether it is there.
class DotView final : public kit::View {
 public:
  explicit DotView(std::shared_ptr<bool> alive) : alive_(std::move(alive)) { *alive_ = true; }
  ~DotView() override { *alive_ = false; }

 private:
  std::shared_ptr<bool> alive_;
};

}  // namespace

PXHomeViewController::PXHomeViewController() = default;
PXHomeViewController::~PXHomeViewController() { dropMenuDot(); }

kit::View* PXHomeViewController::menuDotView() const { return *dotAlive_ ? menuDotView_ : nullptr; }

void PXHomeViewController::dropMenuDot() {
  if (kit::View* dot = menuDotView()) dot->removeFromSuperview();
  menuDotView_ = nullptr;
}

void PXHomeViewController::registerNotifications() {
  observe(PXHomeNotification::kNewMessage, [this](const kit::Notification&) { showMessageHint(); });
}

void PXHomeViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  view()->setBackgroundColor(kit::Color::fromARGB(0xFFFAFAFA));
  setTitle("Tollan");
  navigationItem().setTitleView(createTitleView());
  navigationItem().setLeftBarButtonItem(createLeftMenuTransParentBarButtonItem());
  navigationItem().setRightBarButtonItem(createRightBarButtonItemWithImageInfos(
      {{kit::ControlState::kNormal, std::string("menu_message")},
       {kit::ControlState::kHighlighted, std::string("menu_message")}}));

  baseView()->setHidden(true);
  buildLayout();
  initUI();

  // The unread dot sits over the message button, on the stack's view.
  if (navigationController()) {
    dropMenuDot();
    auto dot = std::make_unique<DotView>(dotAlive_);
    dot->setFrame({dotX(), kDotY, 6, 6});
    dot->setBackgroundColor(kit::Color::fromARGB(kDotColor));
    dot->layer()->setCornerRadius(3);
    dot->setClipsToBounds(true);
    dot->setName("menuDotView");
    dot->setUserInteractionEnabled(false);
    menuDotView_ = navigationController()->view()->addSubview(std::move(dot));
    menuDotView_->setHidden(PXMessageHandler::sharedInstance().queryUnreadMessageCount() < 1);
  }

  if (PXLiteStorage::sharedInstance().is_user_kicked()) {
    kicked2LoginVC();
    if (kit::View* dot = menuDotView()) dot->setFrame({dotX(), -kDotY, 6, 6});
  } else if (kit::LocationService::current().authorizationStatus() != kit::AuthorizationStatus::kNotDetermined) {
    startLocation();
  } else {
    // Safe: the timer is a member of this screen.
    locationTimer_.start(1s, [this] { startLocation(); });
  }

  // Observed once however often the view loads: the base keeps observations
  // for the screen's life, so only the first load adds them.
  if (!observingLoadNotifications_) {
    observingLoadNotifications_ = true;
    observe(PXNotification::kUserMustLogin, [this](const kit::Notification&) { kicked2LoginVC(); });
  }
}

double PXHomeViewController::dotX() const {
  const kit::Screen& screen = kit::Screen::main();
  return screen.bounds().width - (screen.scale() == 3 ? 20 : 15);
}

void PXHomeViewController::buildLayout() {
  const double width = kit::Screen::main().bounds().width;
  auto content = std::make_unique<kit::View>(kit::Rect{0, 0, width, kit::Screen::main().bounds().height});
  content->setName("homeContent");
  contentView_ = view()->addSubview(std::move(content));

  // The large button and the panel beside it.
  const double half = (width - 3 * kMargin) / 2;
  auto hot = std::make_unique<kit::Button>(kit::Rect{kMargin, kPanelTop, half, kPanelHeight});
  hot->setBackgroundColor(kit::Color::white());
  hot->setName("hotButton");
  hotButton_ = addFeatureButton(contentView_, hot->frame(), PXHomeModule::defaultOrder()[0], &hotButtonImage_,
                                &hotTitleLabel_);
  hotDescriptionLabel_ = hotButton_->addSubview(makeLabel({4, 118, half - 8, 16}, 12, kDimTextColor));
  hotDescriptionLabel_->setName("hotDescriptionLabel");

  auto menu = std::make_unique<kit::View>(
      kit::Rect{kMargin, kMenuTop, width - 2 * kMargin, 2 * kMenuRowHeight});
  menu->setBackgroundColor(kit::Color::white());
  menu->setName("menuListView");
  menuListView_ = contentView_->addSubview(std::move(menu));
  const double cell = (width - 2 * kMargin) / 3;
  for (int i = 0; i < 6; ++i) {
    const kit::Rect frame{cell * (i % 3), kMenuRowHeight * (i / 3), cell, kMenuRowHeight};
    buttons_[i] = addFeatureButton(menuListView_, frame, PXHomeModule::defaultOrder()[i + 1], &buttonImages_[i],
                                   &buttonLabels_[i]);
    buttons_[i]->setName("button" + std::to_string(i + 1));
  }
  auto line = [this](kit::Rect frame) {
    auto made = std::make_unique<kit::View>(frame);
    made->setBackgroundColor(kit::Color::fromARGB(kBorderColor));
    made->setUserInteractionEnabled(false);
    return menuListView_->addSubview(std::move(made));
  };
  grayLine1_ = line({cell, 0, grayLine1Width_, 2 * kMenuRowHeight});
  grayLine2_ = line({2 * cell, 0, grayLine2Width_, 2 * kMenuRowHeight});
  line({0, kMenuRowHeight, width - 2 * kMargin, 0.5});
}

kit::Button* PXHomeViewController::addFeatureButton(kit::View* parent, const kit::Rect& frame,
                                                    const PXHomeModule& module, kit::ImageView** image,
                                                    kit::Label** label) {
  auto made = std::make_unique<kit::Button>(frame);
  made->setTag(module.tag);
  kit::Button* button = parent->addSubview(std::move(made));
  const bool large = parent == contentView_;
  const double iconTop = large ? 30 : 16;
  auto icon = std::make_unique<kit::ImageView>(kit::Image::named(module.icon));
  icon->setFrame({(frame.width - kIconSize) / 2, iconTop, kIconSize, kIconSize});
  icon->setUserInteractionEnabled(false);
  *image = button->addSubview(std::move(icon));
  *label = button->addSubview(makeLabel({0, iconTop + kIconSize + 8, frame.width, 20}, large ? 17 : 14, kTextColor));
  (*label)->setText(module.name);
  // Safe: the button belongs to this screen's view tree.
  button->addAction(kit::ControlEvent::kTouchUpInside,
                    [this](kit::Control& sender) { menuListButtonClicked(sender.tag()); });
  return button;
}

void PXHomeViewController::initUI() {
  for (kit::View* view : {static_cast<kit::View*>(hotButton_), menuListView_}) setBorder(view);
  grayLine1Width_ = 0.5;
  grayLine2Width_ = 0.5;
  grayLine1_->setFrame({grayLine1_->frame().x, 0, grayLine1Width_, grayLine1_->frame().height});
  grayLine2_->setFrame({grayLine2_->frame().x, 0, grayLine2Width_, grayLine2_->frame().height});
  if (!hasOrderArray_) {
    hasOrderArray_ = true;
    buttonOrderArray_.clear();
  }
  requestButtonOrder();
}

void PXHomeViewController::requestButtonOrder() {
  // Replacing the request destroys the old one, which cancels it silently.
  buttonOrderRequest_ = PXGenericRequest::create("common/module/info");
  buttonOrderRequest_->setDelegate(weakFactory_.weakPtr());
  buttonOrderRequest_->doGet();
}

void PXHomeViewController::requestOnSuccess(PXGenericRequest& request, const PXResult& result) {
  if (&request == buttonOrderRequest_.get()) handleOrderReply(result.value());
}

void PXHomeViewController::requestOnError(PXGenericRequest& /*request*/, int /*err_no*/,
                                          const std::string& /*msg*/) {
  // An order error keeps the current order.
}

void PXHomeViewController::handleOrderReply(const kit::Value& data) {
  if (!data.isArray()) return;
  buttonOrderArray_.clear();
  const kit::Value::Array& groups = data.asArray();
  if (groups.size() < 2) return;
  auto funcList = [](const kit::Value& group) -> const kit::Value::Array* {
    if (!group.isDictionary()) return nullptr;
    const kit::Value* list = group.asDictionary().find("func_list");
    return list && list->isArray() ? &list->asArray() : nullptr;
  };
  if (const kit::Value::Array* hot = funcList(groups[0]); hot && !hot->empty()) {
    hotDescriptionLabel_->setText(PXDictionaryTextOrEmpty(hot->front(), "desc"));
    if (auto name = PXDictionaryText(hot->front(), "name")) buttonOrderArray_.push_back(*name);
  } else {
    hotDescriptionLabel_->setText("");
  }
  if (const kit::Value::Array* small = funcList(groups[1])) {
    for (const kit::Value& item : *small) {
      if (auto name = PXDictionaryText(item, "name")) buttonOrderArray_.push_back(*name);
    }
  }
  changeButtonOrder();
}

void PXHomeViewController::changeButtonOrder() {
  if (buttonOrderArray_.size() != 7) return;
  reorderButton(buttonOrderArray_[0], hotButton_, hotButtonImage_, hotTitleLabel_);
  for (size_t i = 0; i < 6; ++i) {
    reorderButton(buttonOrderArray_[i + 1], buttons_[i], buttonImages_[i], buttonLabels_[i]);
  }
}

void PXHomeViewController::reorderButton(const std::string& name, kit::Button* button, kit::ImageView* imageView,
                                         kit::Label* titleLabel) {
  if (const PXHomeModule* module = PXHomeModule::withName(name)) {
    button->setTag(module->tag);
    imageView->setImage(kit::Image::named(module->icon));
  }
  titleLabel->setText(name);
}

void PXHomeViewController::menuListButtonClicked(int tag) {
  const PXHomeModule* module = PXHomeModule::withTag(tag);
  if (!module || !navigationController()) return;
  // app/ fills the registry; home never includes a feature's headers.
  kit::Value options = tag == 107 ? kit::Value{{"isFromHomePage", true}} : kit::Value();
  std::unique_ptr<kit::ViewController> screen =
      PXViewControllerScreen::controllerOf(PXScreenRegistry::sharedInstance().create(module->screen, options));
  if (screen) navigationController()->pushViewController(std::move(screen), /*animated=*/true);
}

void PXHomeViewController::leftBarButtonItemPressed(kit::Control& /*sender*/) {
  std::unique_ptr<kit::ViewController> screen = PXViewControllerScreen::controllerOf(
      PXScreenRegistry::sharedInstance().create("PXModifyUserInfoViewController"));
  if (screen && navigationController()) navigationController()->pushViewController(std::move(screen), true);
}

void PXHomeViewController::rightBarButtonItemPressed(kit::Control& /*sender*/) {
  std::unique_ptr<kit::ViewController> screen =
      PXViewControllerScreen::controllerOf(PXScreenRegistry::sharedInstance().create("PXMessageBoxViewController"));
  if (screen && navigationController()) navigationController()->pushViewController(std::move(screen), true);
}

void PXHomeViewController::kicked2LoginVC() { PXFastLaunchService::sharedInstance().initLoginPage(); }

void PXHomeViewController::startLocation() { PXLocationService::sharedInstance().startLocationOnForeground(); }

void PXHomeViewController::showMessageHint() {
  PXMessageHandler* store = &PXMessageHandler::sharedInstance();
  auto apply = kit::bindToMainQueue(weakFactory_.weakPtr(), [this](int64_t count) {
    // Safe: bindToMainQueue runs this only while the screen lives.
    if (kit::View* dot = menuDotView()) dot->setHidden(count < 1);
  });
  kit::WorkerQueue::post([store, apply] { apply(store->queryUnreadMessageCount()); });
}

void PXHomeViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  if (navigationController()) {
    navigationController()->setNavigationBarHidden(false, false);
  }
  setDefaultNavigationBar();
  if (kit::View* dot = menuDotView()) dot->setFrame({dotX(), kDotY, 6, 6});
}

void PXHomeViewController::viewDidAppear(bool animated) { PXBaseViewController::viewDidAppear(animated); }

void PXHomeViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  if (kit::View* dot = menuDotView()) dot->setFrame({dotX(), -kDotY, 6, 6});
}

void PXHomeViewController::handleMemoryWarning() { dropMenuDot(); }
