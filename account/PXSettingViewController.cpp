#include "account/PXSettingViewController.h"

#include "account/PXCacheCleaner.h"
#include "core/PXBuildConstants.h"
#include "core/launch/PXFastLaunchService.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXRequestKeeper.h"
#include "core/social/PXSNSOpenHandle.h"
#include "core/social/PXTencentOpenHandle.h"
#include "core/social/PXWechatOpenHandle.h"
#include "core/social/PXWeiboOpenHandle.h"
#include "core/storage/PXLiteStorage.h"
#include "core/system/PXOwedAlarms.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/Application.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/base/PXViewControllerScreen.h"
#include "ui/share/PXAppShare.h"

namespace {

constexpr uint32_t kPageColor = 0xFFF8F8F8;
constexpr uint32_t kTextColor = 0xFF5C5C5E;
constexpr uint32_t kLineColor = 0xFFDADADA;
constexpr double kRowHeight = 50;
constexpr char kCellIdentifier[] = "SettingViewCell";
constexpr const char* kRowTitles[] = {"手机号修改", "清理缓存", "关于我们", "去评分", "推荐好友"};

bool isScale3() { return kit::Screen::main().scale() == 3; }
double logoutBarHeight() { return isScale3() ? 50 : 40; }
double onePixel() { return 1 / kit::Screen::main().scale(); }

void addLine(kit::View& parent, kit::Rect frame) {
  auto line = std::make_unique<kit::View>(frame);
  line->setBackgroundColor(kit::Color::fromARGB(kLineColor));
  parent.addSubview(std::move(line));
}

bool isSocialPlatformUsable() {
  return PXWechatOpenHandle::sharedInstance().isWechatAvaliable() ||
         PXTencentOpenHandle::sharedInstance().isQQAvaliable() ||
         PXWeiboOpenHandle::sharedInstance().isWeiboAvaliable();
}

}  // namespace

PXSettingViewController::PXSettingViewController() = default;

PXSettingViewController::~PXSettingViewController() {
  if (progressHud_) {
    progressHud_->onWasHidden = nullptr;
    progressHud_->removeFromSuperview();
  }
}

void PXSettingViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  kit::View& base = *baseView();
  base.setBackgroundColor(kit::Color::fromARGB(kPageColor));

  const double W = kit::Screen::main().bounds().width;
  const double H = base.bounds().height;
  const double B = logoutBarHeight();
  const double P = onePixel();

  auto table = std::make_unique<kit::TableView>(kit::Rect{0, 15, W, H - 30 - B}, kit::TableView::Style::kPlain);
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setBackgroundColor(kit::Color::clear());
  table->setScrollEnabled(false);
  table->setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleHeight);
  table->setDataSource(this);
  table->setTableDelegate(this);
  tableView_ = base.addSubview(std::move(table));

  const double lineY = H - 15 - B;
  addLine(base, {0, lineY, W, P});
  auto logout = std::make_unique<kit::Button>(kit::Rect{0, lineY + P, W, B});
  logout->setBackgroundColor(kit::Color::white());
  logout->setTitle("退出当前账号", kit::ControlState::kNormal);
  logout->setTitleColor(kit::Color::fromARGB(kTextColor), kit::ControlState::kNormal);
  logout->titleLabel()->setFont(kit::Font::named("STHeitiSC-Light", isScale3() ? 18 : 16));
  logout->setName("logoutButton");
  // Safe: the button belongs to this screen's view tree.
  logout->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { logoutButtonClicked(); });
  logoutButton_ = base.addSubview(std::move(logout));
  addLine(base, {0, logoutButton_->frame().maxY(), W, P});

  // The handles sign in lazily; prepare them so a share can start at once.
  if (!PXTencentOpenHandle::sharedInstance().isQQAuth()) PXTencentOpenHandle::sharedInstance().tencentOauth();
  if (!PXWeiboOpenHandle::sharedInstance().isWeiboAuth()) PXWeiboOpenHandle::sharedInstance().weiboAuth();
}

void PXSettingViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  if (kit::NavigationController* navigation = navigationController()) navigation->setNavigationBarHidden(false);
  setDefaultNavigationBar();
}

void PXSettingViewController::viewDidAppear(bool animated) {
  PXBaseViewController::viewDidAppear(animated);
  const double W = kit::Screen::main().bounds().width;
  const double limit = baseView()->bounds().height - logoutBarHeight() - 30;
  if (tableView_->contentSize().height > limit) {
    tableView_->setScrollEnabled(true);
    tableView_->setFrame({0, 0, W, limit});
  }
}

int PXSettingViewController::numberOfRows(kit::TableView&, int) {
  cellCount_ = isSocialPlatformUsable() ? 5 : 4;
  return static_cast<int>(cellCount_);
}

std::optional<double> PXSettingViewController::heightForRow(kit::TableView&, kit::IndexPath) { return kRowHeight; }

std::unique_ptr<kit::TableViewCell> PXSettingViewController::cellForRow(kit::TableView& tableView,
                                                                        kit::IndexPath indexPath) {
  const double W = kit::Screen::main().bounds().width;
  const double P = onePixel();
  auto cell = std::make_unique<kit::TableViewCell>(kit::TableViewCellStyle::kValue1, kCellIdentifier);
  cell->setFrame({0, 0, W, kRowHeight});
  cell->setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  cell->setBackgroundColor(kit::Color::white());
  cell->textLabel()->setText(kRowTitles[indexPath.row]);
  cell->textLabel()->setTextColor(kit::Color::fromARGB(kTextColor));
  cell->textLabel()->setFont(kit::Font::named("STHeitiSC-Light", 16));
  cell->detailTextLabel()->setTextColor(kit::Color::fromARGB(kTextColor));
  cell->detailTextLabel()->setFont(kit::Font::system(16));
  cell->detailTextLabel()->setText("");
  auto arrow = std::make_unique<kit::ImageView>(kit::Image::named("home_icon_arrow_normal"));
  arrow->setFrame({0, 0, 8, 14});
  arrow->setBackgroundColor(kit::Color::clear());
  cell->setAccessoryView(std::move(arrow));
  const bool last = indexPath.row == tableView.numberOfRows(0) - 1 || indexPath.row + 1 == cellCount_;
  const double lineX = last ? 0 : 15;
  addLine(*cell, {lineX, kRowHeight - P, W - lineX, P});
  if (indexPath.row == 0) addLine(*cell, {0, 0, W, P});
  if (indexPath.row == 1) {
    cacheSizeLabel_ = cell->detailTextLabel();
    cacheSizeLabel_->setText("0M");
    cacheSizeLabel_->setHidden(true);
    // After the current table update, on the main thread.
    kit::MainQueue::post(weakFactory_.bind(&PXSettingViewController::updateCacheSize));
  }
  return cell;
}

void PXSettingViewController::updateCacheSize() {
  if (!cacheSizeLabel_ || !tableView_->cellForRow({0, 1})) return;
  cacheSizeLabel_ = tableView_->cellForRow({0, 1})->detailTextLabel();
  cacheSizeLabel_->setText(PXCacheCleaner::sizeText(PXCacheCleaner().cacheSize()));
  cacheSizeLabel_->setHidden(false);
}

void PXSettingViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  kit::NavigationController* navigation = navigationController();
  switch (indexPath.row) {
    case 0:
    case 2:
      if (navigation) {
        const char* name = indexPath.row == 0 ? "PXChangePhoneNumberViewController" : "PXAboutUSViewController";
        std::unique_ptr<kit::ViewController> screen =
            PXViewControllerScreen::controllerOf(PXScreenRegistry::sharedInstance().create(name));
        if (screen) navigation->pushViewController(std::move(screen), true);
      }
      break;
    case 1: showSheet("确定要清除缓存吗？", "清除缓存", kClearCacheSheetTag); break;
    case 3: kit::Application::shared().openURL(kPXAppStoreURL); break;
    case 4:
      shareAlertView_ = std::make_unique<PXSettingShareAlertView>();
      shareAlertView_->setDelegate(weakFactory_.weakPtr());
      shareAlertView_->show();
      break;
    default: break;
  }
}

void PXSettingViewController::logoutButtonClicked() {
  // The warning asks the same question: one of the two is shown.
  if (alarmOwed()) {
    showAlarmOwedAlert();
    return;
  }
  showSheet("确定要退出当前账号？", "退出登录", kLogoutSheetTag);
}

bool PXSettingViewController::alarmOwed() {
  return PXOwedAlarms::sharedInstance().anyOf(
      PXLiteStorage::sharedInstance().user_id().value_or(""));
}

void PXSettingViewController::showAlarmOwedAlert() {
  auto alert = std::make_unique<kit::AlertView>(kAlarmOwedTitle, kAlarmOwedMessage, kAlarmOwedStay,
                                                std::vector<std::string>{kAlarmOwedSignOut});
  // The alert may outlive this screen.
  alert->onDismiss = [weak = weakFactory_.weakPtr(),
                      cancel = alert->cancelButtonIndex()](int index) {
    if (weak && index != cancel) weak->signOut();
  };
  kit::SystemSheet::show(std::move(alert));
}

void PXSettingViewController::showSheet(const std::string& title, const std::string& destructive, int tag) {
  auto sheet = std::make_unique<kit::ActionSheet>(title, "取消", destructive, std::vector<std::string>{});
  sheet->tag = tag;
  kit::ActionSheet* raw = sheet.get();
  // The sheet may outlive this screen.
  sheet->onDismiss = [weak = weakFactory_.weakPtr(), tag, raw](int index) {
    if (weak) weak->sheetDismissed(tag, index, raw->cancelButtonIndex());
  };
  kit::SystemSheet::show(std::move(sheet));
}

void PXSettingViewController::sheetDismissed(int tag, int buttonIndex, int cancelIndex) {
  if (buttonIndex == cancelIndex) return;
  if (tag == kClearCacheSheetTag) {
    clearCache();
    return;
  }
  // An alarm owed since the sheet was shown (one an earlier run left, taken up).
  if (alarmOwed()) {
    showAlarmOwedAlert();
    return;
  }
  signOut();
}

void PXSettingViewController::signOut() {
  // Local sign-out happens at once; the server hears of it on its own time.
  // The request is built now, so it still carries the stored user id and token.
  PXRequestKeeper::sendGet(PXGenericRequest::create("user/logout"));
  // A trip of this person's ends with the sign-in, told to the server as them.
  PXMoveContext::sharedInstance().willSignOut();
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  store.setIs_user_kicked(true);
  store.setToken(std::nullopt);
  store.setUser_id(std::nullopt);
  PXFastLaunchService::sharedInstance().initLoginPage();
}

void PXSettingViewController::clearCache() {
  if (!progressHud_) {
    auto hud = std::make_unique<PXProgressOverlay>(*baseView(), 0, 0, 0, 0, std::vector<kit::View*>{});
    hud->setLabelText("缓存清除中...");
    progressHud_ = baseView()->addSubview(std::move(hud));
  }
  progressHud_->setMode(PXProgressOverlay::Mode::kIndeterminate);
  progressHud_->setLabelText("缓存清除中...");
  progressHud_->show(true);
  baseView()->bringSubviewToFront(progressHud_);

  PXCacheCleaner().clearCache();

  progressHud_->setMode(PXProgressOverlay::Mode::kText);
  progressHud_->setLabelText("缓存清除成功！");
  progressHud_->show(true);
  baseView()->bringSubviewToFront(progressHud_);
  tableView_->reloadData();
  progressHud_->hide(true, 1.5);
}

void PXSettingViewController::shareWithType(unsigned type) {
  PXAppShare::Texts texts;
  texts.title = std::string(kPXPublisherName) + "推出Tollan，挪车、驾照查分、查违章、身份验证样样行";
  texts.description = "用Tollan，不留电话也能挪车哦！更有身份验证、违章查询、驾照查分等功能，非常好用！";
  texts.qqTitle = std::string(kPXPublisherShortName) + "Tollan";
  texts.qqDescription = "挪车,身份验证,查违章,驾照查分,好用!";
  PXAppShare::shareWithType(type, texts, weakFactory_.weakPtr());
}

void PXSettingViewController::loginSuccess(PXSNSOpenHandle&) { PXAppShare::postWeiboIfSharing(); }
