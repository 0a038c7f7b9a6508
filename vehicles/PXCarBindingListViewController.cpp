#include "vehicles/PXCarBindingListViewController.h"

#include <algorithm>
#include <utility>

#include "core/kit/PXColor.h"
#include "core/net/PXRequestKeeper.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/gui/TextInput.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "core/kit/PXDictionaryText.h"
#include "vehicles/PXCarBindingEmbed.h"
#include "vehicles/PXCarBindingViewController.h"
#include "vehicles/PXMyCarPaths.h"
#include "vehicles/PXVehicleDetailViewController.h"

namespace {

// Byte offset after the first `n` characters of UTF-8 `text` (its size when shorter).
size_t offsetAfterCharacters(const std::string& text, size_t n) {
  size_t offset = 0;
  for (size_t i = 0; i < n && offset < text.size(); ++i) {
    offset +=
        std::max<size_t>(1, kit::utf8CharacterLength(static_cast<unsigned char>(text[offset])));
  }
  return std::min(offset, text.size());
}

}  // namespace

PXCarBindingListViewController::PXCarBindingListViewController() {
  // Safe: the rebinder is a member and cancels its requests in its destructor.
  rebinder_.onViolation = [this](const PXViolationListItem& item) {
    hideOverlay();
    violationListItem_ = item;
    auto screen = kit::ViewController::create<PXVehicleDetailViewController>(item);
    screen->setPage_source(1);
    if (kit::NavigationController* navigation = navigationController()) {
      navigation->pushViewController(std::move(screen), true);
    }
  };
  auto failed = [this](int /*err_no*/, const std::string& msg) {
    hideOverlay();
    PXFastServiceAlertView::show(msg);
  };
  // A summary without a record opens nothing, but the wait is over.
  rebinder_.onViolationWithoutRecord = [this] { hideOverlay(); };
  rebinder_.onViolationError = failed;
  rebinder_.onRebindError = failed;
  rebinder_.onRebindsExhausted = [this] { rebindFailed(); };
  rebinder_.onRebindStopped = [this] { rebindFailed(); };
}

PXCarBindingListViewController::~PXCarBindingListViewController() {
  if (PXBarSpinner* spinner = indicatorView_.get()) spinner->removeFromSuperview();
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setTableDelegate(nullptr);
  }
  // An unbinding the user confirmed still reaches the server; its answer
  // reaches this screen only through its weak delegate.
  PXRequestKeeper::keep(std::move(unbindCarRequest_));
}

std::string PXCarBindingListViewController::displayPlate(const std::string& carNo) {
  const size_t split = offsetAfterCharacters(carNo, 2);
  // A plate of two characters or fewer has nothing to split off.
  if (split >= carNo.size()) return carNo;
  return carNo.substr(0, split) + "•" + carNo.substr(split);
}

void PXCarBindingListViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  view()->setBackgroundColor(PXColor::colorWithHex(0xFFFAFAFA));
  if (tableView_) return;
  baseView()->setHidden(true);
  auto table = std::make_unique<kit::TableView>(baseView()->frame(), kit::TableView::Style::kPlain);
  table->setBackgroundColor(kit::Color::clear());
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setDataSource(this);
  table->setTableDelegate(this);
  auto header = std::make_unique<kit::View>(kit::Rect{0, 0, baseView()->bounds().width, 10});
  header->setBackgroundColor(PXColor::colorWithHex(0xFFFAFAFA));
  table->setTableHeaderView(std::move(header));
  table->setName("tableView");
  tableView_ = view()->addSubview(std::move(table));
  tableView_->setTableFooterView(getTableFooterView());
  // Back after a memory warning: the form embedded before goes over the table again.
  if (embeddedForm_) PXReattachChildScreen(*this, *embeddedForm_);
}

void PXCarBindingListViewController::handleMemoryWarning() {
  tableView_ = nullptr;
  footerButton_ = nullptr;
  footerFrame_ = nullptr;
}

std::unique_ptr<kit::View> PXCarBindingListViewController::getTableFooterView() {
  const double w = kit::Screen::main().bounds().width;
  auto footer = std::make_unique<kit::View>(kit::Rect{0, 0, w, kFooterHeight});
  footer->setBackgroundColor(kit::Color::clear());
  auto button = std::make_unique<kit::Button>(kit::Rect{15, 0, w - 30, kFooterHeight});
  button->setBackgroundColor(kit::Color::white());
  button->setTitle("+继续绑定车辆", kit::ControlState::kNormal);
  button->setTitleColor(PXColor::colorWithHex(0xFF5B98D3), kit::ControlState::kNormal);
  button->setName("footerButton");
  auto frame = std::make_unique<kit::ShapeLayer>();
  frame->setStrokeColor(PXColor::colorWithHex(0xFFD4D4D4));
  frame->setFillColor(kit::Color::clear());
  frame->setPath(kit::Path::rect(button->bounds()));
  frame->setLineWidth(1);
  frame->setLineCap(kit::LineCap::kSquare);
  frame->setLineDashPattern({4, 2});
  footerFrame_ = button->layer()->addSublayer(std::move(frame));
  footerButton_ = footer->addSubview(std::move(button));
  // Safe: the button belongs to this screen's view tree.
  footerButton_->addAction(kit::ControlEvent::kTouchUpInside,
                           [this](kit::Control&) { goToBinding(); });
  return footer;
}

void PXCarBindingListViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  if (embeddedForm_) return;
  if (tableView_) tableView_->reloadData();
  if (!bindingList_ && !indicatorView_) indicatorView_ = PXBarSpinner::start(*this);
  requestBindingList();
}

void PXCarBindingListViewController::requestBindingList() {
  // Replacing the request destroys the old one, which cancels it.
  bindingListRequest_ =
      PXGenericRequest::create(PXViolationRebinder::kCarListPath, std::nullopt, weakFactory_.weakPtr(), std::nullopt);
  bindingListRequest_->doGet();
}

void PXCarBindingListViewController::embedForm() {
  if (embeddedForm_) return;
  auto form = kit::ViewController::create<PXCarBindingViewController>();
  form->setIfAddListView(true);
  embeddedForm_ = PXEmbedChildScreen(*this, std::move(form));
}

void PXCarBindingListViewController::goToBinding() {
  if (kit::NavigationController* navigation = navigationController()) {
    navigation->pushViewController(kit::ViewController::create<PXCarBindingViewController>(), true);
  }
}

void PXCarBindingListViewController::carBindingCellModifyCar(PXCarBindingListCell& /*cell*/,
                                                             const Car& car) {
  kit::NavigationController* navigation = navigationController();
  if (!navigation) return;
  auto form = kit::ViewController::create<PXCarBindingViewController>();
  form->setModifyMode(true);
  form->setCarInfo(car);
  navigation->pushViewController(std::move(form), true);
}

void PXCarBindingListViewController::carBindingCellUnbindCar(PXCarBindingListCell& /*cell*/,
                                                             const Car& car) {
  carID_ = (*car)["car_id"].stringValue();
  unbindAlertView_ = PXMaskAlertView::show(std::make_unique<PXMaskAlertView>(
      "", "", kUnbindQuestion, weakFactory_.weakPtr(), "取消", std::vector<std::string>{"解绑"}));
}

void PXCarBindingListViewController::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& /*alert*/,
                                                                       long index) {
  if (index != 1 || carID_.empty()) return;
  showProgressHudOverContent(kUnbindingText);
  unbindCarRequest_ = PXGenericRequest::create(PXMyCarPaths::unbind(carID_), std::nullopt,
                                               weakFactory_.weakPtr(), std::nullopt);
  unbindCarRequest_->doPost();
}

void PXCarBindingListViewController::requestViolation() {
  if (!vioID_ || !bindingListItemDic_) return;
  showProgressHudOverContent(kLoadingText);
  rebinder_.requestViolation(*bindingListItemDic_, *vioID_);
}

void PXCarBindingListViewController::rebindFailed() {
  hideOverlay();
  PXFastServiceAlertView::show(kRebindText);
}

void PXCarBindingListViewController::requestOnSuccess(PXGenericRequest& request,
                                                      const PXResult& result) {
  const kit::Value& answer = result.value();
  if (&request == bindingListRequest_.get()) {
    if (PXBarSpinner* spinner = indicatorView_.get()) spinner->stopAnimating();
    if (!answer.isArray()) return;
    if (answer.asArray().empty()) {
      embedForm();
      return;
    }
    std::vector<Car> cars;
    for (const kit::Value& car : answer.asArray())
      cars.push_back(std::make_shared<kit::Value>(car));
    bindingList_ = std::move(cars);
    if (tableView_) tableView_->reloadData();
  } else if (&request == unbindCarRequest_.get()) {
    hideOverlay();
    if (bindingList_) {
      auto it = std::find_if(bindingList_->begin(), bindingList_->end(), [this](const Car& car) {
        return (*car)["car_id"].stringValue() == carID_;
      });
      if (it != bindingList_->end()) bindingList_->erase(it);
    }
    if (bindingList_ && !bindingList_->empty()) {
      tableView_->reloadData();
    } else {
      embedForm();
    }
  }
}

void PXCarBindingListViewController::requestOnError(PXGenericRequest& request, int /*err_no*/,
                                                    const std::string& msg) {
  if (&request == bindingListRequest_.get()) {
    if (PXBarSpinner* spinner = indicatorView_.get()) spinner->stopAnimating();
    hideOverlay();
    PXFastServiceAlertView::show(msg);
  } else if (&request == unbindCarRequest_.get()) {
    hideOverlay();
    PXFastServiceAlertView::show(msg);
  }
}

int PXCarBindingListViewController::numberOfSections(kit::TableView& /*tableView*/) {
  return bindingList_ ? static_cast<int>(bindingList_->size()) : 0;
}

int PXCarBindingListViewController::numberOfRows(kit::TableView& /*tableView*/, int /*section*/) {
  return 1;
}

std::unique_ptr<kit::TableViewCell> PXCarBindingListViewController::cellForRow(
    kit::TableView& /*tableView*/, kit::IndexPath indexPath) {
  auto cell = std::make_unique<PXCarBindingListCell>();
  const Car& car = bindingList_->at(static_cast<size_t>(indexPath.section));
  cell->carNumberLabel()->setText(displayPlate((*car)["car_no"].stringValue()));
  cell->setCarInfo(car);
  cell->delegate = weakFactory_.weakPtr();
  cell->ownerImageView()->setHidden(PXDictionaryInteger(*car, "is_owner").value_or(0) != 1);
  return cell;
}

std::optional<double> PXCarBindingListViewController::heightForRow(kit::TableView& /*tableView*/,
                                                                   kit::IndexPath /*indexPath*/) {
  return PXCarBindingListCell::kHeight;
}

std::optional<double> PXCarBindingListViewController::heightForFooter(kit::TableView& /*tableView*/,
                                                                      int /*section*/) {
  return 10;
}

std::unique_ptr<kit::View> PXCarBindingListViewController::viewForFooter(
    kit::TableView& /*tableView*/, int /*section*/) {
  auto gap = std::make_unique<kit::View>(kit::Rect{0, 0, kit::Screen::main().bounds().width, 10});
  gap->setBackgroundColor(kit::Color::clear());
  return gap;
}

void PXCarBindingListViewController::didSelectRow(kit::TableView& tableView,
                                                  kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, true);
  if (!bindingList_ || static_cast<size_t>(indexPath.section) >= bindingList_->size()) return;
  bindingListItemDic_ = bindingList_->at(static_cast<size_t>(indexPath.section));
  vioID_ = PXViolationRebinder::violationID(*bindingListItemDic_);
  requestViolation();
}
