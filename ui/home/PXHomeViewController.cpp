#include "ui/home/PXHomeViewController.h"

#include <algorithm>

#include "core/PXNotification.h"
#include "core/kit/KFExtension.h"
#include "core/launch/PXFastLaunchService.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/model/PXViolationListItem.h"
#include "core/location/PXLocationService.h"
#include "core/messages/PXMessageHandler.h"
#include "core/move/PXMoveContext.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/UserDefaults.h"
#include "kit/base/WorkerQueue.h"
#include "kit/gui/AlertView.h"
#include "kit/gui/Application.h"
#include "kit/gui/Screen.h"
#include "kit/services/LocationService.h"
#include "core/kit/PXDictionaryText.h"
#include "ui/alerts/PXAlarmYieldingAlertView.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/base/PXNavigationController.h"
#include "ui/base/PXViewControllerScreen.h"
#include "ui/news/PXNewsContentViewController.h"
#include "ui/news/PXNewsListController.h"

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
  observe(PXNotification::kNewMessage, [this](const kit::Notification&) { showMessageHint(); });
  observe(PXNotification::kUpgradeNotification,
          [this](const kit::Notification& notification) { upgradeAlertViewWillShow(notification.userInfo); });
}

void PXHomeViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  view()->setBackgroundColor(kit::Color::fromARGB(0xFFFAFAFA));
  setUpNavigationBar("Tollan", BarLeft::kMenu);
  setRightBarImageButton("menu_message");

  loadingText_ = kLoadingText;
  loadingAnimationState_ = 0;
  baseView()->setHidden(true);
  buildLayout();
  loadingLabel_->setText(loadingText_);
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
    ++unreadCountsAsked_;  // a count still being read from before is older than this one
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

  beginLoadNews();
  refreshNews_ = false;

  // Observed once however often the view loads: the base keeps observations
  // for the screen's life, so only the first load adds them.
  if (!observingLoadNotifications_) {
    observingLoadNotifications_ = true;
    observe(PXNotification::kUserMustLogin, [this](const kit::Notification&) { kicked2LoginVC(); });
    observe(PXNotification::kHomeNewsLoad, [this](const kit::Notification&) { beginLoadNews(); });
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
  hotButton_ = addFeatureButton(contentView_, {kMargin, kPanelTop, half, kPanelHeight}, PXHomeModule::defaultOrder()[0],
                                &hotButtonImage_, &hotTitleLabel_);
  hotButton_->setBackgroundColor(kit::Color::white());
  hotButton_->setName("hotButton");
  hotDescriptionLabel_ = hotButton_->addSubview(makeLabel({4, 118, half - 8, 16}, 12, kDimTextColor));
  hotDescriptionLabel_->setName("hotDescriptionLabel");
  buildCarPanel({2 * kMargin + half, kPanelTop, half, kPanelHeight});
  buildNewsStrip(width);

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

void PXHomeViewController::buildNewsStrip(double width) {
  const double w = width - 2 * kMargin;
  auto strip = std::make_unique<kit::Button>(kit::Rect{kMargin, kNewsTop, w, kNewsHeight});
  strip->setBackgroundColor(kit::Color::white());
  strip->setName("latestNewsButton");
  latestNewsButton_ = contentView_->addSubview(std::move(strip));
  // Safe: the buttons belong to this screen's view tree.
  latestNewsButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { latestNewsButtonClicked(); });
  latestNewsTitleLabel_ =
      latestNewsButton_->addSubview(makeLabel({10, 10, w - 80, 20}, 15, kTextColor, kit::TextAlign::kLeft));
  latestNewsDigestLabel_ =
      latestNewsButton_->addSubview(makeLabel({10, 34, w - 80, 16}, 12, kDimTextColor, kit::TextAlign::kLeft));
  auto more = std::make_unique<kit::Button>(kit::Rect{w - 60, 0, 60, kNewsHeight});
  more->setTitle("更多", kit::ControlState::kNormal);
  more->setTitleColor(kit::Color::fromARGB(0xFF5897D5), kit::ControlState::kNormal);
  more->setName("newsListButton");
  newsListButton_ = latestNewsButton_->addSubview(std::move(more));
  newsListButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { newsListButtonClicked(); });
  auto loading = std::make_unique<kit::View>(kit::Rect{kMargin, kNewsTop, w, kNewsHeight});
  loading->setBackgroundColor(kit::Color::white());
  loading->setName("loadingView");
  loadingView_ = contentView_->addSubview(std::move(loading));
  loadingLabel_ = loadingView_->addSubview(makeLabel({0, 20, w, 20}, 14, kDimTextColor));
}

void PXHomeViewController::buildCarPanel(const kit::Rect& frame) {
  auto panel = std::make_unique<kit::View>(frame);
  panel->setBackgroundColor(kit::Color::white());
  panel->setName("rightRectView");
  rightRectView_ = contentView_->addSubview(std::move(panel));
  const double w = frame.width;
  carNumberLabel_ = rightRectView_->addSubview(makeLabel({0, 10, w, 20}, 16, kTextColor));
  const double third = w / 3;
  punishCountLabel_ = rightRectView_->addSubview(makeLabel({0, 40, third, 20}, 15, kDotColor));
  punishMoneyLabel_ = rightRectView_->addSubview(makeLabel({third, 40, third, 20}, 15, kDotColor));
  punishPointLabel_ = rightRectView_->addSubview(makeLabel({2 * third, 40, third, 20}, 15, kDotColor));
  const char* captions[] = {"违章", "罚款", "扣分"};
  for (int i = 0; i < 3; ++i) {
    rightRectView_->addSubview(makeLabel({third * i, 62, third, 16}, 11, kDimTextColor))->setText(captions[i]);
  }
  auto button = [this](kit::Rect rect, const char* title, const char* name) {
    auto made = std::make_unique<kit::Button>(rect);
    made->setTitle(title, kit::ControlState::kNormal);
    made->setTitleColor(kit::Color::fromARGB(0xFF5897D5), kit::ControlState::kNormal);
    made->titleLabel()->setFont(kit::Font::system(13));
    made->setName(name);
    return rightRectView_->addSubview(std::move(made));
  };
  checkViolationButton_ = button({0, 86, w, 28}, "查看违章", "checkViolationButton");
  checkBindingCarButton_ = button({0, 118, w / 2, 28}, "我的车辆", "checkBindingCarButton");
  bindCarButton_ = button({w / 2, 118, w / 2, 28}, "绑定车辆", "bindCarButton");
  // Safe: the buttons belong to this screen's view tree.
  checkViolationButton_->addAction(kit::ControlEvent::kTouchUpInside,
                                   [this](kit::Control&) { checkViolationButtonClicked(); });
  checkBindingCarButton_->addAction(kit::ControlEvent::kTouchUpInside,
                                    [this](kit::Control&) { checkBindingCarButtonClicked(); });
  bindCarButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { carBindButtonClicked(); });
}

void PXHomeViewController::initUI() {
  for (kit::View* view : {static_cast<kit::View*>(hotButton_), static_cast<kit::View*>(bindCarButton_),
                          rightRectView_, static_cast<kit::View*>(checkBindingCarButton_), menuListView_,
                          static_cast<kit::View*>(latestNewsButton_)}) {
    setBorder(view);
  }
  rightRectView_->setHidden(true);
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
  const kit::Value& data = result.value();
  if (&request == buttonOrderRequest_.get()) {
    handleOrderReply(data);
  } else if (&request == typeListRequest_.get()) {
    handleTypeList(data);
  } else if (&request == newsListRequest_.get()) {
    handleNewsList(data);
  } else if (&request == bindingListRequest_.get()) {
    handleCarList(data);
  }
}

void PXHomeViewController::requestOnError(PXGenericRequest& request, int /*err_no*/, const std::string& /*msg*/) {
  // An order error keeps the current order.
  if (&request == typeListRequest_.get() || &request == newsListRequest_.get()) {
    if (!loadingView_->isHidden()) loadingLabel_->setHidden(true);
    timer_.stop();
  }
}

bool PXHomeViewController::hasPendingRequests() const {
  for (const auto* request : {&buttonOrderRequest_, &typeListRequest_, &newsListRequest_, &bindingListRequest_}) {
    if (*request && !(*request)->isFinished()) return true;
  }
  return rebinder_.isPending();
}

void PXHomeViewController::requestTypeList() {
  if (!loadingView_->isHidden()) beginLoadingAnimation();
  typeListRequest_ = PXGenericRequest::create(PXNewsListController::kTypeListPath, PXParams{{"pos", PXMoveContext::sharedInstance().recentPositionParameter()}});
  typeListRequest_->setDelegate(weakFactory_.weakPtr());
  typeListRequest_->doGet();
}

void PXHomeViewController::handleTypeList(const kit::Value& data) {
  if (!data.isDictionary()) return;
  const kit::Value* types = data.asDictionary().find("news_type");
  const kit::Value* first = types && types->isArray() && !types->asArray().empty() ? &types->asArray().front() : nullptr;
  const std::string areaCode = stringValueForKey(data, "area_code", "");
  const std::string typeId = first ? stringValueForKey(*first, "id", "") : std::string();
  if (!areaCode.empty() && !typeId.empty()) {
    requestNewsList(areaCode, typeId);
    return;
  }
  // No type, or one the news path cannot be made from: the load ends here.
  loadingLabel_->setHidden(true);
  timer_.stop();
}

void PXHomeViewController::requestNewsList(const std::string& areaCode, const std::string& newsType) {
  newsListRequest_ =
      PXGenericRequest::create(PXNewsListController::newsListPath(areaCode, newsType), PXParams{{"num", 1}, {"page", 0}});
  newsListRequest_->setDelegate(weakFactory_.weakPtr());
  newsListRequest_->doGet();
}

void PXHomeViewController::handleNewsList(const kit::Value& data) {
  loadingView_->setHidden(true);
  timer_.stop();
  if (!data.isDictionary()) return;
  const kit::Value* list = data.asDictionary().find("news_list");
  if (!list || !list->isArray() || list->asArray().empty()) return;
  newsDic_ = list->asArray().front();
  newsURLString_ = stringValueForKey(newsDic_, "content", "");
  const std::string title = stringValueForKey(newsDic_, "title", "");
  const std::string keywords = stringValueForKey(newsDic_, "keywords", "");
  kit::MainQueue::post([weak = weakFactory_.weakPtr(), title, keywords] {
    if (PXHomeViewController* self = weak.get()) {
      self->latestNewsTitleLabel_->setText(title);
      self->latestNewsDigestLabel_->setText(keywords);
    }
  });
}

void PXHomeViewController::beginLoadingAnimation() {
  timer_.stop();
  // Safe: timer_ is a member and stops in its destructor.
  timer_.start(1s, [this] { timerFired(); });
  timerFired();
}

void PXHomeViewController::timerFired() {
  static const char* const kTexts[] = {"数据载入中.", "数据载入中..", "数据载入中...", "数据载入中"};
  const int state = loadingAnimationState_ >= 0 && loadingAnimationState_ <= 3 ? loadingAnimationState_ : 0;
  loadingText_ = kTexts[state];
  loadingAnimationState_ = (state + 1) % 4;
  loadingLabel_->setText(loadingText_);
}

void PXHomeViewController::newsListButtonClicked() {
  if (!navigationController()) return;
  auto list = kit::ViewController::create<PXNewsListController>();
  // The home stack outlives the screens pushed on it, so the flag stays valid.
  list->setRefreshNews(&refreshNews_);
  navigationController()->pushViewController(std::move(list), /*animated=*/true);
}

void PXHomeViewController::latestNewsButtonClicked() {
  if (newsURLString_.empty() || !navigationController()) return;
  auto article = kit::ViewController::create<PXNewsContentViewController>();
  article->setUrlString(newsURLString_);
  article->setInfoDic(newsDic_);
  // The strip may have moved on to a newer article while this one was open:
  // only the article the strip still shows takes the changed copy.
  article->onInfoDicChanged = [weak = weakFactory_.weakPtr()](const kit::Value& item) {
    PXHomeViewController* self = weak.get();
    if (!self) return;
    const auto same = [&](const char* key) {
      return stringValueForKey(item, key, "") == stringValueForKey(self->newsDic_, key, "");
    };
    if (same("news_id") && same("content")) self->newsDic_ = item;
  };
  navigationController()->pushViewController(std::move(article), /*animated=*/true);
}

void PXHomeViewController::requestBindingList() {
  bindingListRequest_ = PXGenericRequest::create(PXViolationRebinder::kCarListPath);
  bindingListRequest_->setDelegate(weakFactory_.weakPtr());
  bindingListRequest_->doGet();
}

void PXHomeViewController::handleCarList(const kit::Value& data) {
  if (!data.isArray()) return;
  for (const kit::Value& car : data.asArray()) {
    // A car without an integer "vio_id" has no violation binding.
    if (std::optional<int64_t> vioID = PXViolationRebinder::violationID(car)) {
      requestViolation(car, *vioID);
      return;
    }
  }
  // No car is bound now: a summary still on its way is of a car unbound since.
  rebinder_.cancel();
  rightRectView_->setHidden(true);
}

void PXHomeViewController::requestViolation(const kit::Value& car, int64_t vioID) {
  // Safe: the rebinder is a member and cancels its requests in its destructor.
  rebinder_.onViolation = [this](const PXViolationListItem& item) { handleViolation(item); };
  rebinder_.onViolationError = [this](int, const std::string&) { rightRectView_->setHidden(true); };
  rebinder_.onRebindsExhausted = [] { PXFastServiceAlertView::show(kUnboundText); };
  rebinder_.requestViolation(car, vioID);
}

void PXHomeViewController::handleViolation(const PXViolationListItem& item) {
  violationListItem_ = item;
  carNumberLabel_->setText(item.hphm);
  punishCountLabel_->setText(std::to_string(item.punish_count));
  punishMoneyLabel_->setText(item.punish_money);
  punishPointLabel_->setText(std::to_string(item.punish_point) + "分");
  rightRectView_->setHidden(false);
}

void PXHomeViewController::checkViolationButtonClicked() {
  // Without a summary the screen is opened for no car, as with a nil item.
  const kit::Value item = violationListItem_ ? violationListItem_->toDictionary() : kit::Value();
  pushRegistered("PXVehicleDetailViewController", kit::Value{{"violationItem", item}, {"page_source", 1}});
}

void PXHomeViewController::checkBindingCarButtonClicked() { pushRegistered("PXCarBindingListViewController"); }

void PXHomeViewController::carBindButtonClicked() { pushRegistered("PXCarBindingViewController"); }

void PXHomeViewController::pushRegistered(const std::string& name, const kit::Value& options) {
  if (!navigationController()) return;
  // app/ fills the registry; home never includes a feature's headers.
  std::unique_ptr<kit::ViewController> screen =
      PXViewControllerScreen::controllerOf(PXScreenRegistry::sharedInstance().create(name, options));
  if (screen) navigationController()->pushViewController(std::move(screen), /*animated=*/true);
}

void PXHomeViewController::upgradeAlertViewWillShow(const kit::Value& userInfo) {
  if (upgradeAlertView_) return;
  const kit::Value* version = userInfo.isDictionary() ? userInfo.asDictionary().find("version") : nullptr;
  if (!version || !version->isDictionary()) return;
  const kit::Value* force = userInfo.asDictionary().find("force_upgrade");
  std::vector<std::string> others;
  if (!(force && force->boolValue())) others.push_back("不再提示");
  // Said of the app's own accord over whatever screen is up: it gives way to the alarm.
  auto alert = std::make_unique<PXAlarmYieldingAlertView>("升级提示", stringValueForKey(*version, "features", ""),
                                                          "前往更新", std::move(others));
  alert->onClick = [weak = weakFactory_.weakPtr()](int index) {
    if (PXHomeViewController* self = weak.get()) self->upgradeAlertViewClickedButtonAtIndex(index);
  };
  upgradeAlertViewContext_ = *version;
  upgradeAlertView_ = static_cast<kit::AlertView*>(kit::SystemSheet::show(std::move(alert)));
}

void PXHomeViewController::upgradeAlertViewClickedButtonAtIndex(int index) {
  const kit::Value version = upgradeAlertViewContext_;
  upgradeAlertView_ = nullptr;
  upgradeAlertViewContext_ = kit::Value();
  if (index == 0) {
    const std::string url = stringValueForKey(version, "url", "");
    if (!url.empty()) kit::Application::shared().openURL(url);
  } else if (index == 1) {
    if (auto latest = PXDictionaryText(version, "latest")) {
      PXLiteStorage::sharedInstance().setIgnore_upgrade_version(*latest);
      PXLiteStorage::sharedInstance().synchronize();
    }
  }
}

void PXHomeViewController::confirmButtonClicked() { kit::UserDefaults::standard().setBool(kTipsKey, true); }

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
    hotDescriptionLabel_->setText(stringValueForKey(hot->front(), "desc", ""));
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

bool PXHomeViewController::isAlarmEntrance(const kit::View& view) const {
  const PXHomeModule* alarm = PXHomeModule::withName("快速报警");
  for (const kit::View* v = &view; v && v != viewIfLoaded(); v = v->superview()) {
    const bool feature = v == hotButton_ || std::find(buttons_.begin(), buttons_.end(), v) != buttons_.end();
    if (feature) return alarm && static_cast<const kit::Button*>(v)->tag() == alarm->tag;
  }
  return false;
}

void PXHomeViewController::menuListButtonClicked(int tag) {
  const PXHomeModule* module = PXHomeModule::withTag(tag);
  if (!module) return;
  pushRegistered(module->screen, tag == 107 ? kit::Value{{"isFromHomePage", true}} : kit::Value());
}

void PXHomeViewController::leftBarButtonItemPressed(kit::Control& /*sender*/) {
  pushRegistered("PXModifyUserInfoViewController");
}

void PXHomeViewController::rightBarButtonItemPressed(kit::Control& /*sender*/) {
  pushRegistered("PXMessageBoxViewController");
}

void PXHomeViewController::kicked2LoginVC() { PXFastLaunchService::sharedInstance().initLoginPage(); }

void PXHomeViewController::startLocation() { PXLocationService::sharedInstance().startLocationOnForeground(); }

void PXHomeViewController::showMessageHint() {
  PXMessageHandler* store = &PXMessageHandler::sharedInstance();
  // The worker threads answer in any order: only the count asked last is shown.
  const uint64_t asked = ++unreadCountsAsked_;
  auto apply = kit::bindToMainQueue(weakFactory_.weakPtr(), [this, asked](int64_t count) {
    // Safe: bindToMainQueue runs this only while the screen lives.
    if (asked != unreadCountsAsked_) return;
    if (kit::View* dot = menuDotView()) dot->setHidden(count < 1);
  });
  kit::WorkerQueue::post([store, apply] { apply(store->queryUnreadMessageCount()); });
}

void PXHomeViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  showClearNavigationBar();
  if (kit::View* dot = menuDotView()) dot->setFrame({dotX(), kDotY, 6, 6});
  if (refreshNews_) {
    refreshNews_ = false;
    beginLoadNews();
  }
}

void PXHomeViewController::viewDidAppear(bool animated) {
  PXBaseViewController::viewDidAppear(animated);
  if (!kit::UserDefaults::standard().boolForKey(kTipsKey)) {
    tipsAlertView_ = std::make_unique<PXHomeTipsAlertView>();
    tipsAlertView_->delegate = weakFactory_.weakPtr();
    tipsAlertView_->show();
  }
  requestBindingList();
}

void PXHomeViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  if (kit::View* dot = menuDotView()) dot->setFrame({dotX(), -kDotY, 6, 6});
}

void PXHomeViewController::handleMemoryWarning() {
  upgradeAlertView_ = nullptr;
  dropMenuDot();
}
