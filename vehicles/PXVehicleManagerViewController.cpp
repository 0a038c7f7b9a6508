#include "vehicles/PXVehicleManagerViewController.h"

#include <algorithm>
#include <utility>

#include "core/PXNotification.h"
#include "core/kit/PXColor.h"
#include "core/net/PXRequestKeeper.h"
#include "kit/base/NotificationCenter.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "vehicles/PXAddCarViewController.h"
#include "vehicles/PXMyCarPaths.h"

namespace {

constexpr uint32_t kGreyText = 0xFFA1A1A1;
constexpr uint32_t kBarColor = 0xFFF8F8F8;
constexpr uint32_t kLineColor = 0xFFE2E2E2;
constexpr double kTabBarHeight = 34;
constexpr double kPanelPadding = 81;  // the panel is as high as the tip plus this

kit::Value carCount(const std::vector<PXVehicleItem>& cars) {
  return kit::Value(static_cast<int64_t>(cars.size()));
}

}  // namespace

PXVehicleManagerViewController::PXVehicleManagerViewController() = default;

PXVehicleManagerViewController::~PXVehicleManagerViewController() {
  for (kit::TableView* table : {tableView_, bindRecordView_}) {
    if (!table) continue;
    table->setDataSource(nullptr);
    table->setTableDelegate(nullptr);
  }
  // An unbinding is not taken back by leaving; its answer reaches this screen weakly.
  PXRequestKeeper::keep(std::move(deleteRequest_));
}

void PXVehicleManagerViewController::registerNotifications() {
  observe(PXNotification::kCarVerifyResult, [this](const kit::Notification& notice) { refreshData(notice.object); });
}

void PXVehicleManagerViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  view()->setBackgroundColor(PXColor::colorWithHex(kBarColor));
  const double w = kit::Screen::main().bounds().width;
  if (!whiteView_) {
    auto panel = std::make_unique<kit::View>(kit::Rect{0, 0, w, 117});
    panel->setBackgroundColor(kit::Color::white());
    whiteView_ = baseView()->addSubview(std::move(panel));
    auto tip = std::make_unique<kit::Label>(kit::Rect{15, 15, w - 30, 35});
    tip->setTextColor(PXColor::colorWithHex(kGreyText));
    tip->setFont(kit::Font::system(13));
    tip->setNumberOfLines(0);
    tip->setLineSpacing(3);
    tip->setVerticalAlignment(kit::VerticalAlignment::kTop);
    tipLabel_ = whiteView_->addSubview(std::move(tip));
    auto add = std::make_unique<kit::Button>(kit::Rect{(w - 240) / 2, 57, 240, 35});
    add->setBackgroundColor(kit::Color::clear());
    add->setTitle("+添加车辆", kit::ControlState::kNormal);
    add->setTitleColor(PXColor::colorWithHex(0xFF5897D5), kit::ControlState::kNormal);
    add->titleLabel()->setFont(kit::Font::system(15));
    add->layer()->setCornerRadius(17);
    add->layer()->setBorderWidth(1 / kit::Screen::main().scale());
    add->layer()->setBorderColor(PXColor::colorWithHex(0xFFC6C6C6));
    add->setName("addCarButton");
    addCarButton_ = whiteView_->addSubview(std::move(add));
    // Safe: the button belongs to this screen's view tree.
    addCarButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { addCarButtonClicked(); });
  }
  if (!tableView_) {
    // Built again after a memory warning: the cars are asked for anew, and
    // the tab chosen meanwhile (a car added shows the records) comes back.
    const bool myCars = isShowMyCar_;
    buildTabsAndTables();
    isShowMyCar_ = true;
    getInfo();
    showTab(myCars);
  }
}

void PXVehicleManagerViewController::buildTabsAndTables() {
  const double w = kit::Screen::main().bounds().width;
  auto bar = std::make_unique<kit::View>(kit::Rect{0, whiteView_->frame().maxY(), w, kTabBarHeight});
  bar->setBackgroundColor(PXColor::colorWithHex(kBarColor));
  PXBaseViewController::addBorder(*bar, PXColor::colorWithHex(kLineColor), 1, 0, 1, 0);
  typeView_ = baseView()->addSubview(std::move(bar));
  auto tab = [&](const char* title, double x, double width) {
    auto button = std::make_unique<kit::Button>(kit::Rect{x, 0, width, kTabBarHeight});
    button->setBackgroundColor(kit::Color::clear());
    button->setTitle(title, kit::ControlState::kNormal);
    button->setTitleColor(PXColor::colorWithHex(kGreyText), kit::ControlState::kNormal);
    button->titleLabel()->setFont(kit::Font::named("STHeitiSC-Light", 13));
    return typeView_->addSubview(std::move(button));
  };
  currentBindButton_ = tab("我的绑定车辆", 0, 100);
  currentBindButton_->setName("currentBindButton");
  bindRecordButton_ = tab("绑定记录", 110, 72);
  bindRecordButton_->setName("bindRecordButton");
  // Safe: the buttons belong to this screen's view tree.
  currentBindButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { currentBindButtonClicked(); });
  bindRecordButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { bindRecordButtonClicked(); });
  auto underline = std::make_unique<kit::View>(kit::Rect{10, 25, 80, 1});
  underline->setBackgroundColor(PXColor::colorWithHex(0xFFA8A8A8));
  currentIdicatorView_ = typeView_->addSubview(std::move(underline));

  auto table = [&](const char* name) {
    auto made = std::make_unique<kit::TableView>(kit::Rect{0, 0, w, 0}, kit::TableView::Style::kPlain);
    made->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
    made->setBackgroundColor(kit::Color::clear());
    made->setDataSource(this);
    made->setTableDelegate(this);
    made->setName(name);
    return baseView()->addSubview(std::move(made));
  };
  tableView_ = table("tableView");
  bindRecordView_ = table("bindRecordView");
  bindRecordView_->setHidden(true);
  refreshViewLayout();
}

void PXVehicleManagerViewController::handleMemoryWarning() {
  for (kit::TableView** table : {&tableView_, &bindRecordView_}) {
    if (!*table) continue;
    (*table)->setDataSource(nullptr);
    (*table)->setTableDelegate(nullptr);
    (*table)->removeFromSuperview();
    *table = nullptr;
  }
  if (typeView_) typeView_->removeFromSuperview();
  typeView_ = nullptr;
  // The tab buttons and the underline went with the tab bar.
  currentBindButton_ = nullptr;
  bindRecordButton_ = nullptr;
  currentIdicatorView_ = nullptr;
  vehicleRecordArray_.clear();
  bindRecordArray_.clear();
  isEverLoadMyCar_ = false;
  isEverLoadRecord_ = false;
}

void PXVehicleManagerViewController::setTip(const char* tip) {
  tipLabel_->setText(tip);
  refreshViewLayout();
}

void PXVehicleManagerViewController::refreshViewLayout() {
  const double w = kit::Screen::main().bounds().width;
  const double h = tipLabel_->text().empty() ? 35 : tipLabel_->sizeThatFits({w - 30, 10000}).height;
  tipLabel_->setFrame({15, 15, w - 30, h});
  addCarButton_->setFrame({(w - 240) / 2, h + 21, 240, 35});
  whiteView_->setFrame({0, 0, w, h + kPanelPadding});
  if (!typeView_) return;
  typeView_->setFrame({0, whiteView_->frame().maxY(), w, kTabBarHeight});
  const double top = typeView_->frame().maxY();
  const double height = std::max(0.0, baseView()->bounds().height - top);
  tableView_->setFrame({0, top, w, height});
  bindRecordView_->setFrame({0, top, w, height});
}

void PXVehicleManagerViewController::getInfo() {
  if (isEverLoadMyCar_) return;
  isEverLoadMyCar_ = true;
  showProgressHud();
  // Replacing the request destroys the previous one, which cancels it.
  request_ = PXGenericRequest::create("car/mycars", std::nullopt, weakFactory_.weakPtr(), PXVehicleItem::recordClass());
  request_->doGet();
}

void PXVehicleManagerViewController::getBindRecordInfo() {
  if (isEverLoadRecord_) return;
  isEverLoadRecord_ = true;
  showProgressHud();
  bindRecordRequest_ =
      PXGenericRequest::create("car/myattests", std::nullopt, weakFactory_.weakPtr(), PXVehicleItem::recordClass());
  bindRecordRequest_->doGet();
}

void PXVehicleManagerViewController::merge(std::vector<PXVehicleItem>& into, const std::vector<PXVehicleItem>& reply) {
  std::vector<std::string> known;
  for (const PXVehicleItem& item : into) known.push_back(item.car_id);
  for (const PXVehicleItem& item : reply) {
    if (std::find(known.begin(), known.end(), item.car_id) == known.end()) into.push_back(item);
  }
}

void PXVehicleManagerViewController::requestOnSuccess(PXGenericRequest& request, const PXResult& result) {
  if (&request != request_.get() && &request != bindRecordRequest_.get()) return;
  hideProgressHud(0);
  std::vector<PXVehicleItem> reply;
  for (const PXVehicleItem* item : result.recordsAs<PXVehicleItem>()) {
    if (item) reply.push_back(*item);
  }
  if (&request == request_.get()) {
    merge(vehicleRecordArray_, reply);
    setTip(vehicleRecordArray_.empty() ? kInvitationTip : kCongratulationTip);
    if (tableView_) tableView_->reloadData();
  } else {
    merge(bindRecordArray_, reply);
    if (bindRecordView_) bindRecordView_->reloadData();
  }
}

void PXVehicleManagerViewController::requestOnError(PXGenericRequest& request, int /*err_no*/,
                                                    const std::string& /*msg*/) {
  if (&request == request_.get() || &request == bindRecordRequest_.get()) hideProgressHud(0);
}

void PXVehicleManagerViewController::showTab(bool myCars) {
  if (isShowMyCar_ == myCars) return;
  isShowMyCar_ = myCars;
  // Without its tables the screen shows this tab when it is built again.
  if (!tableView_) return;
  currentIdicatorView_->setFrame(myCars ? kit::Rect{10, 25, 80, 1} : kit::Rect{118, 25, 55, 1});
  tableView_->setHidden(!myCars);
  bindRecordView_->setHidden(myCars);
  if (myCars) {
    getInfo();
    tableView_->reloadData();
  } else {
    getBindRecordInfo();
    bindRecordView_->reloadData();
  }
}

void PXVehicleManagerViewController::currentBindButtonClicked() { showTab(true); }

void PXVehicleManagerViewController::bindRecordButtonClicked() { showTab(false); }

void PXVehicleManagerViewController::addCarButtonClicked() {
  kit::NavigationController* navigation = navigationController();
  if (!navigation) return;
  auto form = kit::ViewController::create<PXAddCarViewController>();
  form->delegate = weakFactory_.weakPtr();
  form->setDraft(addCarDraft_);
  navigation->pushViewController(std::move(form), true);
}

void PXVehicleManagerViewController::successAddCar(const PXVehicleItem& item) {
  // The next form starts empty.
  *addCarDraft_ = {};
  bindRecordArray_.insert(bindRecordArray_.begin(), item);
  if (bindRecordView_) bindRecordView_->reloadData();
  kit::NotificationCenter::defaultCenter().post(PXNotification::kAddCarSuccess, kit::Value(),
                                                carCount(vehicleRecordArray_));
  showTab(false);
}

void PXVehicleManagerViewController::vehicleManagerCellDidClickDelete(PXVehicleManageViewCell& /*cell*/,
                                                                      const std::string& carID) {
  // A car without an id cannot be named in the unbind path.
  if (carID.empty()) return;
  deleteItemID_ = carID;
  deleteAlertView_ = PXMaskAlertView::show(std::make_unique<PXMaskAlertView>(
      "", "", "要解绑该车辆吗？", weakFactory_.weakPtr(), "取消", std::vector<std::string>{"解绑"}));
}

void PXVehicleManagerViewController::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& /*alert*/, long index) {
  if (index != 1 || !isShowMyCar_) return;
  deleteRequest_ = PXGenericRequest::create(PXMyCarPaths::unbind(deleteItemID_));
  deleteRequest_->onSuccess = [weak = weakFactory_.weakPtr()](const PXResult&) {
    if (PXVehicleManagerViewController* self = weak.get()) self->unbindSucceeded();
  };
  deleteRequest_->onError = [weak = weakFactory_.weakPtr()](int, const std::string&) {
    PXVehicleManagerViewController* self = weak.get();
    if (!self) return;
    self->hideProgressHud(0);
    PXFastServiceAlertView::show("解绑失败");
  };
  // Shown before the send: without a network the send fails inside it and must find the overlay up.
  showProgressHud();
  deleteRequest_->doGet();
}

void PXVehicleManagerViewController::unbindSucceeded() {
  hideProgressHud(0);
  auto it = std::find_if(vehicleRecordArray_.begin(), vehicleRecordArray_.end(),
                         [this](const PXVehicleItem& car) { return car.car_id == deleteItemID_; });
  if (it != vehicleRecordArray_.end()) vehicleRecordArray_.erase(it);
  kit::NotificationCenter::defaultCenter().post(PXNotification::kRemoveCarSuccess, kit::Value(),
                                                carCount(vehicleRecordArray_));
  if (vehicleRecordArray_.empty()) setTip(kInvitationTip);
  if (tableView_) tableView_->reloadData();
}

void PXVehicleManagerViewController::refreshData(const kit::Value& status) {
  vehicleRecordArray_.clear();
  bindRecordArray_.clear();
  isEverLoadMyCar_ = false;
  isEverLoadRecord_ = false;
  if (isViewLoaded() && tableView_) {
    if (isShowMyCar_) {
      getInfo();
    } else {
      getBindRecordInfo();
    }
  }
  if (status.intValue() == 1 && tipLabel_) setTip(kCongratulationTip);
}

int PXVehicleManagerViewController::numberOfRows(kit::TableView& tableView, int /*section*/) {
  if (&tableView == tableView_) return vehicleRecordArray_.empty() ? 1 : static_cast<int>(vehicleRecordArray_.size());
  if (!bindRecordArray_.empty()) return static_cast<int>(bindRecordArray_.size());
  return isEverLoadRecord_ ? 1 : 0;
}

std::unique_ptr<kit::TableViewCell> PXVehicleManagerViewController::cellForRow(kit::TableView& tableView,
                                                                               kit::IndexPath indexPath) {
  const bool cars = &tableView == tableView_;
  const std::vector<PXVehicleItem>& items = cars ? vehicleRecordArray_ : bindRecordArray_;
  if (items.empty()) return std::make_unique<PXVehicleManageNodataCell>();
  std::unique_ptr<kit::TableViewCell> reused = tableView.dequeueReusableCell(PXVehicleManageViewCell::kReuseIdentifier);
  std::unique_ptr<PXVehicleManageViewCell> cell(dynamic_cast<PXVehicleManageViewCell*>(reused.get()));
  if (cell) {
    reused.release();
  } else {
    cell = std::make_unique<PXVehicleManageViewCell>();
  }
  cell->delegate = weakFactory_.weakPtr();
  const auto row = static_cast<size_t>(indexPath.row);
  cell->setData(row < items.size() ? &items[row] : nullptr,
                cars ? PXVehicleManageViewCell::kCarType : PXVehicleManageViewCell::kRecordType);
  return cell;
}

std::optional<double> PXVehicleManagerViewController::heightForRow(kit::TableView& tableView,
                                                                   kit::IndexPath /*indexPath*/) {
  const bool empty = &tableView == tableView_ ? vehicleRecordArray_.empty() : bindRecordArray_.empty();
  return empty ? tableView.bounds().height : PXVehicleManageViewCell::kHeight;
}
