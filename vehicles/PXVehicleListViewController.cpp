#include "vehicles/PXVehicleListViewController.h"

#include <algorithm>
#include <utility>

#include "core/PXBuildConstants.h"
#include "core/PXNotification.h"
#include "core/kit/PXColor.h"
#include "core/net/PXRequestKeeper.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "vehicles/PXGreenButton.h"
#include "vehicles/PXVehicleDetailViewController.h"
#include "vehicles/PXVehicleListTableViewCell.h"
#include "vehicles/PXVehicleQueryViewController.h"

namespace {

// The spinner lives in the navigation controller's view; the screen keeps it weakly.
class Spinner : public kit::ActivityIndicatorView {
 public:
  Spinner() : kit::ActivityIndicatorView(Style::kWhite) {}
  kit::WeakPtr<Spinner> weakPtr() { return weakFactory_.weakPtr(); }

 private:
  kit::WeakPtrFactory<Spinner> weakFactory_{this};  // Last member.
};

PXVehicleShare::Texts shareTexts() {
  return {
      "Tollan违章查询，看得见的快、准、稳",
      "来自官方，用身份证后四位就能查，跟车架号说拜拜吧",
      kPXDownloadURL,
      "base_share_icon",
      PXVehicleShare::appWeiboText(),
      "weibo_share.jpg",
  };
}

}  // namespace

PXVehicleListViewController::PXVehicleListViewController() : share_(shareTexts()) {}

PXVehicleListViewController::~PXVehicleListViewController() {
  dropSpinner();
  // A removal the user confirmed still reaches the server; its answer
  // reaches this screen only through its weak delegate.
  PXRequestKeeper::keep(std::move(deleteRequest_));
}

void PXVehicleListViewController::registerNotifications() {
  // For the whole life of the screen, so that the list is current when the user comes back.
  observe(PXNotification::kVehicleListRefresh, [this](const kit::Notification&) { refreshView(); });
}

void PXVehicleListViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  setRightBarShareButton();
  view()->setBackgroundColor(PXColor::colorWithHex(0xFFFAFAFA));

  if (!tableView_) {
    auto table = std::make_unique<kit::TableView>(baseView()->bounds(), kit::TableView::Style::kPlain);
    table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
    table->setBackgroundColor(kit::Color::clear());
    table->setAutoresizingMask(kit::kFlexibleHeight);
    table->setRowHeight(PXVehicleListTableViewCell::kHeight);
    table->setDataSource(this);
    table->setTableDelegate(this);
    auto header = std::make_unique<kit::View>(kit::Rect{0, 0, baseView()->bounds().width, kHeaderHeight});
    header->setBackgroundColor(PXColor::colorWithHex(0xFFFAFAFA));
    table->setTableHeaderView(std::move(header));
    tableView_ = baseView()->addSubview(std::move(table));
  }
  if (kit::NavigationController* navigation = navigationController(); navigation && !indicatorView_) {
    auto spinner = std::make_unique<Spinner>();
    spinner->setFrame({kit::Screen::main().bounds().width - 50, 20, 40, 40});
    spinner->setName("indicatorView");
    indicatorView_ = navigation->view()->addSubview(std::move(spinner))->weakPtr();
  }
  getInfo(true);
}

void PXVehicleListViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  if (tableView_) tableView_->setEditing(false);
}

void PXVehicleListViewController::handleMemoryWarning() { dropSpinner(); }

void PXVehicleListViewController::dropSpinner() {
  if (kit::ActivityIndicatorView* spinner = indicatorView_.get()) spinner->removeFromSuperview();
}

kit::ActivityIndicatorView* PXVehicleListViewController::indicatorView() const { return indicatorView_.get(); }

bool PXVehicleListViewController::isIdle() const {
  for (const auto* request : {&request_, &deleteRequest_}) {
    if (*request && !(*request)->isFinished()) return false;
  }
  return true;
}

void PXVehicleListViewController::getInfo(bool showSpinner) {
  if (noVehicleView_) noVehicleView_->setHidden(true);
  if (showSpinner && indicatorView_) indicatorView_->startAnimating();
  // Replacing the request destroys the old one, which cancels it.
  request_ = PXGenericRequest::create("violation/user/status", std::nullopt, weakFactory_.weakPtr(),
                                      PXViolationStatusList::recordClass());
  request_->doGet();
}

void PXVehicleListViewController::requestOnSuccess(PXGenericRequest& request, const PXResult& result) {
  if (&request == request_.get()) {
    if (indicatorView_) indicatorView_->stopAnimating();
    const auto* answer = result.recordAs<PXViolationStatusList>();
    dataModel_ = answer ? std::optional(*answer) : std::nullopt;
    if (carCount() > 0) {
      showCars();
    } else {
      // The rows follow the answer too, so that no row stands for a car that is gone.
      if (tableView_) tableView_->reloadData();
      showNoVehicleView();
    }
  } else if (&request == deleteRequest_.get()) {
    hideProgressHud(0.2);
    // The car that was sent goes, wherever a reload has put it meanwhile; no
    // list request follows.
    if (dataModel_) {
      std::erase_if(dataModel_->vios,
                    [this](const PXViolationListItem& car) { return car.vio_id == deletingVioId_; });
    }
    if (tableView_) tableView_->reloadData();
    if (carCount() == 0) showNoVehicleView();
  }
}

void PXVehicleListViewController::requestOnError(PXGenericRequest& request, int /*err_no*/, const std::string& msg) {
  if (&request == request_.get()) {
    if (indicatorView_) indicatorView_->stopAnimating();
    if (carCount() == 0) showNoVehicleView();
    PXFastServiceAlertView::show(msg);
  } else if (&request == deleteRequest_.get()) {
    hideProgressHud(0.2);
    PXFastServiceAlertView::show(msg);
  }
}

void PXVehicleListViewController::showCars() {
  if (!tableView_) return;
  tableView_->reloadData();
  if (!footView_) createTableFootView();
}

void PXVehicleListViewController::showNoVehicleView() {
  if (!noVehicleView_) createNoDataView();
  noVehicleView_->setHidden(false);
  baseView()->bringSubviewToFront(noVehicleView_);
}

void PXVehicleListViewController::createNoDataView() {
  const kit::Rect bounds = baseView()->bounds();
  const double w = bounds.width;
  auto empty = std::make_unique<kit::View>(bounds);
  empty->setBackgroundColor(kit::Color::white());
  empty->setAutoresizingMask(kit::kFlexibleHeight);
  empty->setName("noVehicleView");
  auto picture = std::make_unique<kit::ImageView>(kit::Image::named("vehicle_list_none"));
  picture->setFrame({(w - 136) / 2, 95, 136, 102});
  empty->addSubview(std::move(picture));
  auto addLine = [&](double y, const char* text, uint32_t color) {
    auto label = std::make_unique<kit::Label>(kit::Rect{0, y, w, 15});
    label->setText(text);
    label->setFont(kit::Font::named("STHeitiSC-Light", 15));
    label->setTextColor(PXColor::colorWithHex(color));
    label->setTextAlignment(kit::TextAlign::kCenter);
    empty->addSubview(std::move(label));
  };
  addLine(212, "您还没有任何查询记录", 0xFF5C5C5E);
  addLine(232, "快来添加要查询的车辆吧", 0xFFA1A1A1);
  noVehicleAddButton_ = empty->addSubview(PXMakeGreenButton({(w - 240) / 2, 267, 240, 40}, "+添加查询车辆"));
  // Safe: the buttons belong to this screen's view tree.
  noVehicleAddButton_->addAction(kit::ControlEvent::kTouchUpInside,
                                 [this](kit::Control&) { addVehicleButtonClicked(); });
  noVehicleView_ = baseView()->addSubview(std::move(empty));
}

void PXVehicleListViewController::createTableFootView() {
  const double w = baseView()->bounds().width;
  auto foot = std::make_unique<kit::View>(kit::Rect{0, 0, w, kFooterHeight});
  foot->setBackgroundColor(kit::Color::white());
  auto add = std::make_unique<kit::Button>(kit::Rect{0, 0, w, kFooterHeight});
  add->setBackgroundColor(kit::Color::white());
  add->setTitle("+继续添加查询车辆", kit::ControlState::kNormal);
  add->setTitleColor(PXColor::colorWithHex(0xFF5897D5), kit::ControlState::kNormal);
  add->titleLabel()->setFont(kit::Font::system(19));
  footAddButton_ = foot->addSubview(std::move(add));
  footAddButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { addVehicleButtonClicked(); });
  const double hairline = 1 / kit::Screen::main().scale();
  auto line = std::make_unique<kit::View>(kit::Rect{0, kFooterHeight - hairline, w, hairline});
  line->setBackgroundColor(PXColor::colorWithHex(0xFFDCDCDC));
  foot->addSubview(std::move(line));
  footView_ = foot.get();
  tableView_->setTableFooterView(std::move(foot));
}

void PXVehicleListViewController::addVehicleButtonClicked() {
  if (!navigationController()) return;
  auto form = kit::ViewController::create<PXVehicleQueryViewController>();
  if (dataModel_) form->setDesc(dataModel_->desc);
  navigationController()->pushViewController(std::move(form), /*animated=*/true);
}

void PXVehicleListViewController::rightBarButtonItemPressed(kit::Control& /*sender*/) { share_.showSharePanel(); }

int PXVehicleListViewController::numberOfRows(kit::TableView& /*tableView*/, int /*section*/) {
  return static_cast<int>(carCount());
}

std::unique_ptr<kit::TableViewCell> PXVehicleListViewController::cellForRow(kit::TableView& tableView,
                                                                           kit::IndexPath indexPath) {
  std::unique_ptr<kit::TableViewCell> reused = tableView.dequeueReusableCell(PXVehicleListTableViewCell::kIdentifier);
  std::unique_ptr<PXVehicleListTableViewCell> cell(dynamic_cast<PXVehicleListTableViewCell*>(reused.release()));
  if (!cell) cell = std::make_unique<PXVehicleListTableViewCell>();
  if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < carCount()) {
    cell->setData(dataModel_->vios[static_cast<size_t>(indexPath.row)], indexPath.row == 0);
  }
  return cell;
}

void PXVehicleListViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, true);
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= carCount() || !navigationController()) return;
  auto screen = kit::ViewController::create<PXVehicleDetailViewController>(
      dataModel_->vios[static_cast<size_t>(indexPath.row)]);
  screen->setPage_source(1);
  navigationController()->pushViewController(std::move(screen), /*animated=*/true);
}

bool PXVehicleListViewController::canEditRow(kit::TableView& /*tableView*/, kit::IndexPath /*indexPath*/) {
  return carCount() > 0;
}

std::string PXVehicleListViewController::titleForDeleteConfirmationButton(kit::TableView& /*tableView*/,
                                                                          kit::IndexPath /*indexPath*/) {
  return "删除";
}

void PXVehicleListViewController::commitEditingStyle(kit::TableView& /*tableView*/,
                                                     kit::TableViewCellEditingStyle style, kit::IndexPath indexPath) {
  if (style != kit::TableViewCellEditingStyle::kDelete) return;
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= carCount()) return;
  // The car is remembered, not its row: a reload may move the rows while the question is up.
  confirmingVioId_ = dataModel_->vios[static_cast<size_t>(indexPath.row)].vio_id;
  deleteAlertView_ = PXMaskAlertView::show(std::make_unique<PXMaskAlertView>(
      "", "", kDeleteConfirmText, weakFactory_.weakPtr(), "取消", std::vector<std::string>{"确定"}));
}

void PXVehicleListViewController::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& /*alert*/, long index) {
  if (index == 0) return;
  requestDeleteVehicle(confirmingVioId_);
}

void PXVehicleListViewController::requestDeleteVehicle(const std::string& vioId) {
  if (vioId.empty()) return;
  showProgressHud();
  deletingVioId_ = vioId;
  deleteRequest_ = PXGenericRequest::create("violation/user/unbind", PXParams{{"vio_id", vioId}},
                                            weakFactory_.weakPtr(), std::nullopt);
  deleteRequest_->doPost();
}
